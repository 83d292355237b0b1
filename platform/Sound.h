#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// Sounds played asynchronously from .wav files. A missing file, or a machine without an audio device, plays
// nothing and raises nothing.
class Sound {
public:
    static void play(const QString& filePath);
    // The alarm and success sounds named in the platform settings ([Sounds] Alarm / Success).
    static void playAlarm();
    static void playSuccess();

    // Test hook: while recording nothing is played; every requested path is kept, missing or not.
    static void setRecording(bool on);
    static bool recording();
    static QStringList played();
    static void clearPlayed();
};

} // namespace plat
