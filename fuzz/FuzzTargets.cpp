#include "fuzz/FuzzTargets.h"

#include "core/KeypadMessage.h"
#include "core/Q740Frame.h"
#include "platform/Codepage.h"
#include "platform/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>


namespace ovexfuzz {

namespace {

QString text(const uint8_t* data, size_t size) {
    return plat::fromCp874(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

// Outcomes of a gathering as one comparable list: "T" a frame dropped for its length, else the body.
QStringList outcomes(const QList<q740::GatherEvent>& events) {
    QStringList list;
    for (const q740::GatherEvent& e : events)
        list.append(e.tooLong ? QStringLiteral("T") : QStringLiteral("F") + e.body);
    return list;
}

void decode(const QString& body, const QStringList& keys) {
    const QList<q740::CoinMatch> matches = q740::decodeBody(body, keys);
    check(matches.size() == keys.size(), "one match per key");
    QStringList texts;
    for (const q740::CoinMatch& m : matches) {
        check(m.countText.size() <= q740::kCountLength, "a count text has at most seven characters");
        check(m.found || m.countText.isEmpty(), "a key not found leaves an empty text");
        texts.append(m.countText);
    }
    // The check made before a frame may wait behind a count agrees with the decoding itself.
    const bool refused = !q740::decodeError(body, keys).isEmpty();
    try {
        const q740::CoinCounts counts = q740::convertCounts(texts.mid(0, 4));
        // Seven characters hold at most 9999999, or -999999 with the sign.
        for (const int count : {counts.coin1, counts.coin2, counts.coin5, counts.coin10})
            check(count >= -999999 && count <= 9999999, "a count fits in seven characters");
        check(!refused, "a frame that decodes is not refused");
    } catch (const plat::EConvertError&) {
        // The decoding's ordinary failure: shown in the error box, nothing counted.
        check(refused, "a frame that does not decode is refused");
    }
}

} // namespace

void frames(const uint8_t* data, size_t size) {
    const QString received = text(data, size);
    const QStringList machineKeys = {QStringLiteral("02."), QStringLiteral("05."), QStringLiteral("10."),
                                     QStringLiteral("00.")};

    // Whole, as one receive event.
    bool inFrame = false;
    QString frame;
    const QList<q740::GatherEvent> whole = q740::gatherEvents(inFrame, frame, received);
    check(frame.size() <= q740::kMaxFrameLength, "the gathered frame stays within its limit");
    check(!inFrame || frame.startsWith(q740::kStx), "an open frame starts with its STX");

    // In pieces whose lengths come from the input itself: the same outcomes, the limit held at every step.
    bool inPieces = false;
    QString piecesFrame;
    QList<q740::GatherEvent> pieces;
    qsizetype at = 0;
    size_t step = 0;
    while (at < received.size()) {
        const qsizetype len = 1 + (size > 0 ? data[step++ % size] % 97 : 0);
        pieces += q740::gatherEvents(inPieces, piecesFrame, received.mid(at, len));
        check(piecesFrame.size() <= q740::kMaxFrameLength, "the gathered frame stays within its limit");
        at += len;
    }
    check(outcomes(pieces) == outcomes(whole), "pieces and whole give the same frames");
    check(inPieces == inFrame && piecesFrame == frame, "pieces and whole leave the same state");
    check(q740::gatherFrames(inPieces, piecesFrame, QString()).isEmpty(), "nothing received, nothing completed");

    for (const q740::GatherEvent& e : whole) {
        if (e.tooLong) {
            check(e.body.isEmpty(), "a dropped frame has no body");
            continue;
        }
        // A frame shorter than STX and header leaves an empty body.
        check(e.body.isEmpty() || e.body.endsWith(q740::kEtx), "a body keeps its ETX");
        check(e.body.size() <= q740::kMaxFrameLength - q740::kFrameHeadLength + 1, "a body stays within the limit");
        decode(e.body, machineKeys);
        // Keys of an installation are data too: take some from the body itself, an empty one included.
        decode(e.body, {e.body.left(2), e.body.mid(3, 1), QString(), e.body.right(3), e.body});
    }
    // The decoder also meets whatever the test input leaves, frame or not.
    decode(received, machineKeys);
}

void keypad(const uint8_t* data, size_t size) {
    const QString message = text(data, size);

    const keypad::KeypadFields fields = keypad::splitMessage(message);
    check(fields.hasId == message.contains(QStringLiteral("ID:")), "an ID is found where \"ID:\" occurs");
    check(fields.countTexts.isEmpty() || (fields.hasId && fields.countTexts.size() == 5),
          "five count texts after an ID, or none when nothing follows it");
    check(!fields.boothId.contains(QLatin1Char('|')), "a booth ID never holds the separator");

    const keypad::KeypadParse parse = keypad::parseMessage(message);
    check(parse.hasId == fields.hasId && parse.boothId == fields.boothId, "the parse splits as splitMessage does");
    check(parse.failedField >= -1 && parse.failedField < 5, "a failed field is one of the five");
    check((parse.failedField >= 0) == !parse.error.isEmpty(), "a failed field comes with its error");
    for (int i = (parse.failedField >= 0 ? parse.failedField : 5); i < 5; ++i)
        check(parse.counts[i] == 0, "counts from the failed one on stay 0");

    // The field takers on their own, as the data module calls them one after the other.
    QString rest = message;
    keypad::takeIdField(rest);
    keypad::dropTypeField(rest);
    for (const QString& name : keypad::countFieldNames()) {
        const qsizetype before = rest.size();
        keypad::takeCountField(rest, name);
        check(rest.size() <= before, "taking a field never grows the rest");
    }
}

} // namespace ovexfuzz
