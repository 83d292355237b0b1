#pragma once

// How a measured child process reports its run to the benchmark: its own time, its peak memory and, when it
// took one, the peak before the measured work. Shared by the benchmark's children and by the separate reference
// programs, which must not link the program's libraries.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdio>
#include <unistd.h>

namespace bench {

// The peak memory of this process image in KiB (VmHWM).
inline long peakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The peak before the measured work began, when a child took it (see markBase).
inline long& basePeakKib() {
    static long base = -1;
    return base;
}

// Notes the peak memory before the measured work: the child then also reports what the work added to it.
inline void markBase() {
    basePeakKib() = peakKib();
}

// A child's report of its measured run, then the end of the child.
[[noreturn]] inline void reportAndExit(double ms) {
    if (basePeakKib() > 0)
        std::printf("ms=%.3f peak_kib=%ld base_kib=%ld\n", ms, peakKib(), basePeakKib());
    else
        std::printf("ms=%.3f peak_kib=%ld\n", ms, peakKib());
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace bench
