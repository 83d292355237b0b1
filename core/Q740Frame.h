#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Frames of the coin counting machine: STX, 32 header characters, a body in which every coin count stands as
// the seven characters right before its key, ETX. No checksum and no time limit.
namespace q740 {

inline constexpr QChar kStx = QChar(0x02);
inline constexpr QChar kEtx = QChar(0x03);
// STX plus the header, dropped before decoding.
inline constexpr int kFrameHeadLength = 33;
inline constexpr int kCountLength = 7;
// The most characters the gathering ever holds, from the STX on. A machine frame has 127 and no real one comes
// near this; a frame that would grow past it is noise (a loose cable, a wrong speed) and is dropped, so that an
// endless frame cannot eat memory.
inline constexpr int kMaxFrameLength = 1024;
// The most frames that wait while a count runs. Only frames that decode wait (noise is counted and dropped at
// once), and a room never counts this many booths during one count; any more are dropped and told.
inline constexpr int kMaxHeldFrames = 16;

// What one character did to the gathering.
enum class Gathered {
    Nothing, // taken in (or dropped with other characters outside a frame)
    Frame,   // an ETX completed a frame
    TooLong, // the open frame reached kMaxFrameLength: it and this character are dropped
};

// Takes one received character into the frame being gathered (inFrame, frame: kept between receive events).
// An STX restarts the frame at itself; an ETX ends it: when a frame was open its body is put into *body and
// Frame returned. Either way the ETX leaves inFrame off and frame empty. Any other character is appended; when
// the open frame already holds kMaxFrameLength characters it is dropped instead (inFrame off, frame empty,
// TooLong), and the characters up to the next STX are outside a frame. Outside a frame the gathered characters
// are never used; once they reach kMaxFrameLength they are dropped and gathering starts again.
Gathered gatherChar(bool& inFrame, QString& frame, QChar c, QString* body);

// gatherChar, true when a frame was completed.
bool gatherFrameChar(bool& inFrame, QString& frame, QChar c, QString* body);

// One outcome of a receive event: a completed frame's body, or a frame dropped for its length.
struct GatherEvent {
    bool tooLong = false;
    QString body; // empty when tooLong
};

// Every frame completed or dropped by the characters of one receive event, in order.
QList<GatherEvent> gatherEvents(bool& inFrame, QString& frame, const QString& received);

// The bodies of every frame completed by the characters of one receive event, in order.
QStringList gatherFrames(bool& inFrame, QString& frame, const QString& received);

// The gathered frame (from its STX to its ETX) without its first 33 characters.
QString frameBody(const QString& frame);

// What one key found in a frame body.
struct CoinMatch {
    QString countText; // the seven characters before the key, trimmed; empty when not found
    bool found = false;
};

// The count text before the first occurrence of key in body; an empty key never matches. A key that begins
// within the first seven characters takes the first seven characters of the body.
CoinMatch findCount(const QString& body, const QString& key);

// findCount for each key, in order.
QList<CoinMatch> decodeBody(const QString& body, const QStringList& keys);

struct CoinCounts {
    int coin1 = 0;
    int coin2 = 0;
    int coin5 = 0;
    int coin10 = 0;
};

// Converts the count texts of items 1 to 4 in order (a missing item reads as an empty text). Raises
// plat::EConvertError at the first text that is no whole number.
CoinCounts convertCounts(const QStringList& countTexts);

// Why a frame body does not decode with the keys of the coin items (at most the first five count): the
// conversion error that decoding it would raise, or an empty text when it decodes.
QString decodeError(const QString& body, const QStringList& keys);

} // namespace q740
