// Replays the fuzz corpus through the fuzz entry points without libFuzzer, as an ordinary test:
//   ovex_fuzz_replay frames DIR [keypad DIR workbook DIR ...]
// Every file of each folder is one input. A finding aborts (and names the file first); otherwise it prints how
// many inputs ran and returns 0. An empty or missing folder is a failure: the corpus must be there.
#include "fuzz/FuzzTargets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s frames|keypad|workbook DIR [frames|keypad|workbook DIR ...]\n", argv[0]);
        return 2;
    }
    int total = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString target = QString::fromLocal8Bit(argv[i]);
        void (*entry)(const uint8_t*, size_t) = nullptr;
        if (target == QLatin1String("frames"))
            entry = ovexfuzz::frames;
        else if (target == QLatin1String("keypad"))
            entry = ovexfuzz::keypad;
        else if (target == QLatin1String("workbook"))
            entry = ovexfuzz::workbook;
        if (!entry) {
            std::fprintf(stderr, "unknown target %s\n", argv[i]);
            return 2;
        }
        const QDir dir(QString::fromLocal8Bit(argv[i + 1]));
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no corpus in %s\n", argv[i + 1]);
            return 1;
        }
        for (const QFileInfo& info : files) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "%s %s\n", argv[i], qPrintable(info.fileName()));
            entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++total;
        }
    }
    std::printf("%d inputs replayed\n", total);
    return 0;
}
