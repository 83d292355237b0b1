#include "platform/Sound.h"

#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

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

// Longest time an effect is kept when it never reports its end (no device, a stuck backend).
constexpr int kEffectLifetimeMs = 60000;

} // namespace

void Sound::play(const QString& filePath) {
    SoundState& s = state();
    if (s.recording) {
        s.played.append(filePath);
        return;
    }
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile() || !QCoreApplication::instance())
        return;

    // The effect lives until it has played (or failed to load); it belongs to the application so that nothing
    // is left behind at exit.
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QTimer::singleShot(kEffectLifetimeMs, effect, [effect] { effect->deleteLater(); });
    effect->setSource(QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()));
    effect->play();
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
