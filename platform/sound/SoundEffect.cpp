// The sound module: the one piece of the program that uses the audio stack (Qt Multimedia and, through it, the
// sound server's and the codecs' libraries). It is loaded at the first sound, so the program starts without it.
#include <QCoreApplication>
#include <QSoundEffect>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace {

// Longest time an effect is kept when it never reports its end (no device, a stuck backend).
constexpr int kEffectLifetimeMs = 60000;

} // namespace

// Plays a WAV file in the background. The effect lives until it has played (or failed to load); it belongs to the
// application so that nothing is left behind at exit.
extern "C" Q_DECL_EXPORT void ovexPlaySoundEffect(const QString& absolutePath) {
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
    effect->setSource(QUrl::fromLocalFile(absolutePath));
    effect->play();
}
