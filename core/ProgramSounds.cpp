#include "core/ProgramSounds.h"

#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace ovex {

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Samples from -1 to 1 as a WAV file: RIFF header, format chunk (PCM, mono, 16 bits), data chunk.
QByteArray wavFile(const std::vector<double>& samples) {
    QByteArray data;
    data.reserve(static_cast<qsizetype>(samples.size() * 2));
    for (double s : samples) {
        const double clipped = s > 1.0 ? 1.0 : s < -1.0 ? -1.0 : s;
        char bytes[2];
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(clipped * 32767.0)), bytes);
        data.append(bytes, 2);
    }
    const auto u32 = [](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        return QByteArray(b, 4);
    };
    const auto u16 = [](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        return QByteArray(b, 2);
    };
    QByteArray file;
    file += "RIFF" + u32(static_cast<quint32>(36 + data.size())) + "WAVE";
    file += "fmt " + u32(16) + u16(1) + u16(1) + u32(kRate) + u32(kRate * 2) + u16(2) + u16(16);
    file += "data" + u32(static_cast<quint32>(data.size())) + data;
    return file;
}

// A tone of a frequency with a share of its third harmonic (a rounder square), faded in and out over 5 ms so
// that it starts and stops without a click.
void addBeep(std::vector<double>* out, double frequency, double seconds, double amplitude) {
    const int n = static_cast<int>(seconds * kRate);
    const int fade = kRate / 200;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double edge = 1.0;
        if (i < fade)
            edge = double(i) / fade;
        else if (n - i < fade)
            edge = double(n - i) / fade;
        const double wave = std::sin(2 * kPi * frequency * t) + std::sin(2 * kPi * 3 * frequency * t) / 3.0;
        out->push_back(amplitude * edge * wave * 0.75);
    }
}

void addSilence(std::vector<double>* out, double seconds) {
    out->insert(out->end(), static_cast<size_t>(seconds * kRate), 0.0);
}

bool writeSound(const QString& path, const QByteArray& content, QString* error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("the folder of %1 could not be made").arg(path);
        return false;
    }
    // Written whole under another name first: an interrupted run leaves no half-written sound.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QByteArray alarmSound() {
    std::vector<double> samples;
    for (int beep = 0; beep < 4; ++beep) {
        addBeep(&samples, beep % 2 == 0 ? 988.0 : 740.0, 0.18, 0.6);
        addSilence(&samples, 0.07);
    }
    return wavFile(samples);
}

QByteArray successSound() {
    std::vector<double> samples;
    const int n = kRate / 2;
    const int attack = kRate / 200;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // A struck bell: a quick start, then a decay that has faded out by the end.
        const double envelope = (i < attack ? double(i) / attack : 1.0) * std::exp(-t / 0.11) * (1.0 - double(i) / n);
        const double wave = std::sin(2 * kPi * 1568.0 * t) + 0.4 * std::sin(2 * kPi * 3136.0 * t) +
                            0.15 * std::sin(2 * kPi * 4704.0 * t);
        samples.push_back(0.5 * envelope * wave);
    }
    return wavFile(samples);
}

bool writeMissingSounds(QStringList* written, QString* error) {
    const struct {
        const char* key;
        QByteArray (*make)();
    } sounds[] = {{"Alarm", alarmSound}, {"Success", successSound}};
    for (const auto& sound : sounds) {
        const QString path = plat::PlatformSettings::soundFile(QLatin1String(sound.key));
        // A file there, or a link (even one pointing nowhere), is the room's own choice.
        if (path.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (!writeSound(path, sound.make(), error))
            return false;
        written->append(path);
    }
    return true;
}

} // namespace ovex
