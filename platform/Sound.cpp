#include "platform/Sound.h"

#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace plat {

namespace {

struct SoundState {
    bool recording = false;
    QStringList played;
};

SoundState& state() {
    static SoundState s;
    return s;
}

using PlayEffect = void (*)(const QString& absolutePath);

// The sound module's player, loaded at the first sound: the audio stack it brings would otherwise be loaded, with
// its many libraries, before the program's first window. An installed program finds it in the library folder of
// its installation; in the build it lies in the modules folder beside the programs (the tests and the benchmark
// sit one folder lower). Without it no sound plays.
PlayEffect effectPlayer() {
    static const PlayEffect player = []() -> PlayEffect {
        const QDir programs(QCoreApplication::applicationDirPath());
        const QString name = QStringLiteral("libovex_sound.so");
        const QStringList candidates = {programs.filePath(QStringLiteral(OVEX_SOUND_MODULE_DIR "/") + name),
                                        programs.filePath(QStringLiteral("modules/") + name),
                                        programs.filePath(QStringLiteral("../modules/") + name)};
        for (const QString& candidate : candidates) {
            if (!QFileInfo(candidate).isFile())
                continue;
            void* module = ::dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                qWarning("no sound: %s", ::dlerror());
                return nullptr;
            }
            return reinterpret_cast<PlayEffect>(::dlsym(module, "ovexPlaySoundEffect"));
        }
        qWarning("no sound: the sound module libovex_sound.so is not installed");
        return nullptr;
    }();
    return player;
}

} // namespace

void Sound::play(const QString& filePath) {
    SoundState& s = state();
    if (s.recording) {
        s.played.append(filePath);
        return;
    }
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile() || !QCoreApplication::instance())
        return;
    if (const PlayEffect player = effectPlayer())
        player(QFileInfo(filePath).absoluteFilePath());
}

void Sound::playAlarm() {
    play(PlatformSettings::soundFile(QStringLiteral("Alarm")));
}

void Sound::playSuccess() {
    play(PlatformSettings::soundFile(QStringLiteral("Success")));
}

void Sound::setRecording(bool on) {
    state().recording = on;
}

bool Sound::recording() {
    return state().recording;
}

QStringList Sound::played() {
    return state().played;
}

void Sound::clearPlayed() {
    state().played.clear();
}

} // namespace plat
