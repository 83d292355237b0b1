/*
 * Gathers the coin machine's serial characters into frames and reads coin counts out of frame
 * bodies. gatherChar is the one step that gatherFrameChar, gatherEvents and gatherFrames all
 * drive, and the caller keeps inFrame and frame alive between receive events so that a frame split
 * over several reads still completes. A completed body goes to decodeBody, which finds each key's
 * count text, and convertCounts turns the first four texts into numbers; decodeError runs that
 * path and keeps only the conversion failure.
 */
#include "core/Q740Frame.h"

#include "platform/Errors.h"

namespace q740 {

namespace {

// Blanks and control characters come off both ends, as the machine pads its fields with either.
QString trimControls(const QString& text) {
    // Every code point up to 0x20 counts as padding (space, NUL, CR, LF and the other controls),
    // so " 0042\r" gives "0042".
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

Gathered gatherChar(bool& inFrame, QString& frame, QChar c, QString* body) {
    // An STX inside an open frame discards the partial frame and gives no event.
    if (c == kStx) {
        inFrame = true;
        frame = QString(kStx);
        return Gathered::Nothing;
    }
    if (c == kEtx) {
        const bool complete = inFrame;
        // The ETX is appended before the head is cut off, so the body ends with it.
        if (complete && body) {
            frame.append(kEtx);
            *body = frameBody(frame);
        }
        inFrame = false;
        frame.clear();
        return complete ? Gathered::Frame : Gathered::Nothing;
    }
    // Checked before appending, so an open frame holds at most 1024 characters before its ETX;
    // outside a frame the cleared run gives no event and the current character starts a new run.
    if (frame.size() >= kMaxFrameLength) {
        const bool wasFrame = inFrame;
        inFrame = false;
        frame.clear();
        if (wasFrame)
            return Gathered::TooLong;
    }
    frame.append(c);
    return Gathered::Nothing;
}

bool gatherFrameChar(bool& inFrame, QString& frame, QChar c, QString* body) {
    return gatherChar(inFrame, frame, c, body) == Gathered::Frame;
}

QList<GatherEvent> gatherEvents(bool& inFrame, QString& frame, const QString& received) {
    QList<GatherEvent> events;
    for (const QChar c : received) {
        QString body;
        switch (gatherChar(inFrame, frame, c, &body)) {
        case Gathered::Frame:
            events.append({false, body});
            break;
        case Gathered::TooLong:
            events.append({true, QString()});
            break;
        case Gathered::Nothing:
            break;
        }
    }
    return events;
}

QStringList gatherFrames(bool& inFrame, QString& frame, const QString& received) {
    QStringList bodies;
    for (const GatherEvent& e : gatherEvents(inFrame, frame, received))
        if (!e.tooLong)
            bodies.append(e.body);
    return bodies;
}

QString frameBody(const QString& frame) {
    return frame.mid(kFrameHeadLength);
}

CoinMatch findCount(const QString& body, const QString& key) {
    CoinMatch match;
    // Without this check, indexOf would find an empty key at position 0.
    if (key.isEmpty())
        return match;
    const int at = body.indexOf(key);
    if (at < 0)
        return match;
    match.found = true;
    // Example: a key at 10 takes characters 3 to 9; a key at 4 takes characters 0 to 6, which
    // include the key's own start.
    match.countText =
        trimControls(at < kCountLength ? body.left(kCountLength) : body.mid(at - kCountLength, kCountLength));
    return match;
}

QList<CoinMatch> decodeBody(const QString& body, const QStringList& keys) {
    QList<CoinMatch> matches;
    for (const QString& key : keys)
        matches.append(findCount(body, key));
    return matches;
}

CoinCounts convertCounts(const QStringList& countTexts) {
    const auto text = [&](int i) { return i < countTexts.size() ? countTexts.at(i) : QString(); };
    CoinCounts counts;
    counts.coin1 = plat::StrToInt(text(0));
    counts.coin2 = plat::StrToInt(text(1));
    counts.coin5 = plat::StrToInt(text(2));
    counts.coin10 = plat::StrToInt(text(3));
    return counts;
}

QString decodeError(const QString& body, const QStringList& keys) {
    // Only the texts of the first four matches are converted, and the counts are thrown away: all
    // that matters is whether the conversion raises. Other exceptions pass on to the caller.
    const QList<CoinMatch> matches = decodeBody(body, keys.mid(0, 5));
    QStringList texts;
    for (int i = 0; i < matches.size() && i < 4; ++i)
        texts.append(matches.at(i).countText);
    try {
        convertCounts(texts);
    } catch (const plat::EConvertError& e) {
        return e.message();
    }
    return QString();
}

} // namespace q740
