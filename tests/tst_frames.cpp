// Counting-machine frames and keypad messages as byte strings: gathering, decoding and parsing.
#include "core/KeypadMessage.h"
#include "core/Q740Frame.h"
#include "platform/Errors.h"

#include <QObject>
#include <QStringList>
#include <QTest>

namespace {

// Single-character strings, so that they can be concatenated directly with other QStrings.
const QString STX = QString(QChar(0x02));
const QString ETX = QString(QChar(0x03));

// A frame as the machine sends it: every count nine digits, zero-padded, right before the mark of the next coin.
// The first character of the 1-baht count still belongs to the 32-character header.
QString machineFrame(const QString& c1, const QString& c2, const QString& c5, const QString& c10) {
    // Left-pads each count to nine characters with zeros; for example, "12" becomes "000000012".
    const auto pad = [](const QString& s) { return s.rightJustified(9, QLatin1Char('0')); };
    // STX, "1", the 0x18 character and the fixed 29-character run make up the 32 characters that
    // come before the first count.
    QString frame = STX + QStringLiteral("1") + QChar(0x18) + QStringLiteral("116000.2500000000.5000000001.");
    // Each count is followed by the mark of the next item ("02.", "05.", "10.", "00."), and these
    // marks are what the decoder looks up as keys. Length: 32 + 3 × (9 + 3) + 9 + 18 + 31 + ETX =
    // 127.
    frame += pad(c1) + QStringLiteral("02.") + pad(c2) + QStringLiteral("05.") + pad(c5) + QStringLiteral("10.") +
             pad(c10) + QStringLiteral("00.0000000000.0000") + QStringLiteral("000000.000000000004201005041604") + ETX;
    return frame;
}

// The marks that follow the counts of items 1 to 4, in coin order; decodeBody takes the seven
// characters before each of them.
const QStringList kMachineKeys = {QStringLiteral("02."), QStringLiteral("05."), QStringLiteral("10."),
                                  QStringLiteral("00.")};

// Bodies of one event as "count:body|body", so that an empty body differs from no body.
QString result(const QStringList& bodies) {
    // For example, bodies {"a", ""} give "2:a|" and no bodies give "0:", so a missing body and an
    // empty one never compare equal.
    return QString::number(bodies.size()) + QLatin1Char(':') + bodies.join(QLatin1Char('|'));
}

QString visible(QString s) {
    // Replaces the STX and ETX control characters with readable markers, so that a failed
    // comparison prints something a reader can follow.
    return s.replace(STX, QStringLiteral("<STX>")).replace(ETX, QStringLiteral("<ETX>"));
}

} // namespace

class TstFrames : public QObject {
    Q_OBJECT
private slots:
    void machineFrameShape();
    void gathering_data();
    void gathering();
    void gatheringLimit_data();
    void gatheringLimit();
    void decoding_data();
    void decoding();
    void conversion_data();
    void conversion();
    void keypadParse_data();
    void keypadParse();
    void keypadFieldTaking_data();
    void keypadFieldTaking();
};

// Guards the fixture itself: the frame must have the machine's length and its counts must sit in the body.
void TstFrames::machineFrameShape() {
    const QString frame =
        machineFrame(QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("150"));
    // 127 characters is the machine's frame length, as worked out in machineFrame.
    QCOMPARE(frame.size(), 127);
    // The body drops the first 33 characters, so the padded "000000012" loses one zero. The body
    // therefore starts "00000012" and "02.", followed by the zero-padded 2-baht count.
    QVERIFY(q740::frameBody(frame).startsWith(QStringLiteral("0000001202.0000000000")));
}

// Each row: the characters of successive receive events; per event the bodies completed by it ("count:bodies");
// the state left behind.
void TstFrames::gathering_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("bodiesPerEvent");
    QTest::addColumn<bool>("inFrameAfter");
    QTest::addColumn<QString>("frameAfter");

    const QString f1 =
        machineFrame(QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("150"));
    const QString f2 =
        machineFrame(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"));
    // The expected bodies come from frameBody itself, so these rows test only the splitting into
    // frames, not where a body starts.
    const QString b1 = q740::frameBody(f1);
    const QString b2 = q740::frameBody(f2);

    // A whole frame in one event yields its body at once and leaves no frame open.
    QTest::newRow("one frame in one event") << QStringList{f1} << QStringList{"1:" + b1} << false << QString();
    // Partial events yield nothing ("0:"); the text gathered so far survives between calls only
    // through the inFrame and frame arguments.
    QTest::newRow("one frame over three events") << QStringList{f1.left(10), f1.mid(10, 60), f1.mid(70)}
                                                 << QStringList{"0:", "0:", "1:" + b1} << false << QString();
    // One event can complete several frames, and their bodies come back in arrival order.
    QTest::newRow("two frames in one event")
        << QStringList{f1 + f2} << QStringList{"2:" + b1 + "|" + b2} << false << QString();
    // The first event of a frame is split at 50 characters and the second at 20, so the middle
    // event both finishes f1 and starts f2. The start of f2 is carried into the third event.
    QTest::newRow("end of one frame and start of the next in one event")
        << QStringList{f1.left(50), f1.mid(50) + f2.left(20), f2.mid(20)} << QStringList{"0:", "1:" + b1, "1:" + b2}
        << false << QString();
    // An STX while a frame is open throws away what was gathered and starts a new frame, so the
    // unfinished text never turns into a body.
    QTest::newRow("second STX restarts the frame")
        << QStringList{STX + QStringLiteral("half a frame that never ends"), f1} << QStringList{"0:", "1:" + b1}
        << false << QString();
    // The same restart happens within a single event: the "lost" text before the second STX is
    // discarded.
    QTest::newRow("second STX inside one event")
        << QStringList{STX + QStringLiteral("lost") + f1} << QStringList{"1:" + b1} << false << QString();
    // An ETX outside any frame completes nothing, and the text before it is dropped rather than
    // kept.
    QTest::newRow("ETX without STX is ignored with what came before it")
        << QStringList{QStringLiteral("noise") + ETX, f1} << QStringList{"0:", "1:" + b1} << false << QString();
    // Text after an ETX and before the next STX lies outside any frame and is never gathered.
    QTest::newRow("characters outside a frame are dropped at the next STX")
        << QStringList{f1 + QStringLiteral("trailing"), f2} << QStringList{"1:" + b1, "1:" + b2} << false << QString();
    // The five characters of f2, its STX included, stay in `frame` with inFrame set, which shows
    // that the gathered text keeps its STX.
    QTest::newRow("unfinished frame is kept for the next event")
        << QStringList{f1 + f2.left(5)} << QStringList{"1:" + b1} << true << f2.left(5);
    // A frame of nine characters, shorter than the 33 that frameBody cuts off, still counts as one
    // frame but yields an empty body.
    QTest::newRow("short frame gives an empty body") << QStringList{STX + QStringLiteral("0000012") + ETX}
                                                     << QStringList{QStringLiteral("1:")} << false << QString();
}

void TstFrames::gathering() {
    QFETCH(QStringList, events);
    QFETCH(QStringList, bodiesPerEvent);
    QFETCH(bool, inFrameAfter);
    QFETCH(QString, frameAfter);

    // The state starts closed and empty and is passed to every call, just as a receiver keeps it
    // between its receive events.
    bool inFrame = false;
    QString frame;
    // Guards the data rows: each event needs exactly one expected result.
    QCOMPARE(events.size(), bodiesPerEvent.size());
    for (int i = 0; i < events.size(); ++i) {
        const QStringList bodies = q740::gatherFrames(inFrame, frame, events.at(i));
        // Both sides go through visible() so that control characters show up readably in a failure
        // message.
        QCOMPARE(visible(result(bodies)), visible(bodiesPerEvent.at(i)));
    }
    QCOMPARE(inFrame, inFrameAfter);
    QCOMPARE(visible(frame), visible(frameAfter));
}

// Each row: the characters received; the outcomes in order ("T" a frame dropped for its length, "F<n>" a frame
// whose body has n characters); whether a frame is open afterwards. The gathered text never passes the limit.
void TstFrames::gatheringLimit_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<bool>("inFrameAfter");

    // All lengths in these rows are built from the limit, so the rows keep working if the limit
    // changes.
    const int max = q740::kMaxFrameLength;
    const QString good =
        machineFrame(QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("150"));
    // The good frame's body is 127 − 33 = 94 characters, so this outcome reads "F94".
    const QString goodBody = QStringLiteral("F") + QString::number(q740::frameBody(good).size());
    // The filler character '7' is neither STX nor ETX, so it can only lengthen a frame or be
    // ignored outside one.
    const auto filler = [](int n) { return QString(n, QLatin1Char('7')); };

    // The body keeps its ETX.
    QTest::newRow("longest frame still taken")
        << (STX + filler(max - 1) + ETX) << QStringList{QStringLiteral("F") + QString::number(max - 33 + 1)} << false;
    // STX plus max − 1 fillers reaches exactly the limit and is still taken when the ETX arrives;
    // its body, ETX included, has max + 1 − 33 characters. With max fillers, the next character
    // passes the limit, the frame is dropped as "T", the lone ETX that follows is ignored, and the
    // good frame after it is taken.
    QTest::newRow("one character more drops it, the next frame is taken")
        << (STX + filler(max) + ETX + good) << QStringList{QStringLiteral("T"), goodBody} << false;
    // A dropped frame leaves the frame state, so the remaining fillers lie outside any frame and
    // yield no further outcome.
    QTest::newRow("an endless frame is dropped once")
        << (STX + filler(50 * max)) << QStringList{QStringLiteral("T")} << false;
    // After the drop, a new STX still opens a frame, and that frame is left open at the end.
    QTest::newRow("a frame that starts after the dropped one is kept open")
        << (STX + filler(2 * max) + STX + filler(10)) << QStringList{QStringLiteral("T")} << true;
    // Characters outside a frame are never stored, so even 50 times the limit of them changes
    // nothing for the good frame that follows.
    QTest::newRow("endless characters outside a frame cost nothing")
        << (filler(50 * max) + good) << QStringList{goodBody} << false;
}

void TstFrames::gatheringLimit() {
    QFETCH(QString, received);
    QFETCH(QStringList, outcomes);
    QFETCH(bool, inFrameAfter);

    bool inFrame = false;
    QString frame;
    QStringList seen;
    // Feeds one character at a time; `body` is only meaningful when the call returns
    // Gathered::Frame.
    for (const QChar c : received) {
        QString body;
        switch (q740::gatherChar(inFrame, frame, c, &body)) {
        case q740::Gathered::Frame:
            seen.append(QStringLiteral("F") + QString::number(body.size()));
            break;
        case q740::Gathered::TooLong:
            seen.append(QStringLiteral("T"));
            break;
        case q740::Gathered::Nothing:
            break;
        }
        // Checked after every character, so the gathered text stays within the limit at every
        // moment, not just at the end.
        QVERIFY2(frame.size() <= q740::kMaxFrameLength, qPrintable(QString::number(frame.size())));
    }
    QCOMPARE(seen, outcomes);
    QCOMPARE(inFrame, inFrameAfter);

    // The same received in one piece gives the same outcomes.
    bool inFrame2 = false;
    QString frame2;
    QStringList events;
    // Each event is either a dropped frame (tooLong) or a completed body, and is encoded the same
    // way as the per-character outcomes for the comparison below.
    for (const q740::GatherEvent& e : q740::gatherEvents(inFrame2, frame2, received))
        events.append(e.tooLong ? QStringLiteral("T") : QStringLiteral("F") + QString::number(e.body.size()));
    QCOMPARE(events, outcomes);
}

void TstFrames::decoding_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("countTexts");
    QTest::addColumn<QList<bool>>("found");

    // The body starts one digit into the first count, and decodeBody takes the seven characters
    // before each key, so "123456789" gives "3456789".
    QTest::newRow("machine frame, nine-digit counts give their last seven digits")
        << q740::frameBody(machineFrame(QStringLiteral("123456789"), QStringLiteral("000000000"), QStringLiteral("3"),
                                        QStringLiteral("987654321")))
        << kMachineKeys
        << QStringList{QStringLiteral("3456789"), QStringLiteral("0000000"), QStringLiteral("0000003"),
                       QStringLiteral("7654321")}
        << QList<bool>{true, true, true, true};
    // Only the first occurrence of a key is used; the later "0000022" is ignored.
    QTest::newRow("key occurring twice takes the count before the first")
        << QStringLiteral("xx0000011A.yy0000022A.") << QStringList{QStringLiteral("A.")}
        << QStringList{QStringLiteral("0000011")} << QList<bool>{true};
    // A key that is absent yields found = false and a null text, not an error.
    QTest::newRow("missing key leaves an empty text")
        << QStringLiteral("abc0000005K1.") << QStringList{QStringLiteral("K1."), QStringLiteral("K2.")}
        << QStringList{QStringLiteral("0000005"), QString()} << QList<bool>{true, false};
    // An empty key is reported as not found, even though an empty string occurs in any body.
    QTest::newRow("empty key never matches")
        << QStringLiteral("0000005K1.") << QStringList{QString()} << QStringList{QString()} << QList<bool>{false};
    // With only two characters before "K.", the text is the body's first seven characters and
    // includes the key itself.
    QTest::newRow("key within the first seven characters takes the first seven")
        << QStringLiteral("12K.4567890") << QStringList{QStringLiteral("K.")} << QStringList{QStringLiteral("12K.456")}
        << QList<bool>{true};
    // The seven characters before "K." are " 12", the 0x01 character and three blanks; trimming
    // leaves "12".
    QTest::newRow("blanks and control characters trimmed")
        << (QStringLiteral("99 12") + QChar(0x01) + QStringLiteral("   K.")) << QStringList{QStringLiteral("K.")}
        << QStringList{QStringLiteral("12")} << QList<bool>{true};
    // "5000000001." occurs only in the 32-character header, which frameBody has already cut away,
    // so the fifth key is not found.
    QTest::newRow("fifth coin item is decoded too")
        << q740::frameBody(
               machineFrame(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")))
        << (kMachineKeys + QStringList{QStringLiteral("5000000001.")})
        << QStringList{QStringLiteral("0000001"), QStringLiteral("0000002"), QStringLiteral("0000003"),
                       QStringLiteral("0000004"), QString()}
        << QList<bool>{true, true, true, true, false};
    QTest::newRow("fifth item found in the body")
        << QStringLiteral("0000001A.0000002B.0000003C.0000004D.0000005E.")
        << QStringList{QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."), QStringLiteral("D."),
                       QStringLiteral("E.")}
        << QStringList{QStringLiteral("0000001"), QStringLiteral("0000002"), QStringLiteral("0000003"),
                       QStringLiteral("0000004"), QStringLiteral("0000005")}
        << QList<bool>{true, true, true, true, true};
    // An empty body, as a short frame gives, matches no key but still yields one match per key.
    QTest::newRow("empty body of a short frame")
        << QString() << kMachineKeys << QStringList{QString(), QString(), QString(), QString()}
        << QList<bool>{false, false, false, false};
}

void TstFrames::decoding() {
    QFETCH(QString, body);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, countTexts);
    QFETCH(QList<bool>, found);

    const QList<q740::CoinMatch> matches = q740::decodeBody(body, keys);
    // decodeBody returns exactly one match per key, in key order, whether or not the key was
    // found.
    QCOMPARE(matches.size(), keys.size());
    for (int i = 0; i < matches.size(); ++i) {
        QCOMPARE(matches.at(i).countText, countTexts.at(i));
        QCOMPARE(matches.at(i).found, found.at(i));
    }
}

// Counts of items 1 to 4 into the four coin counts; anything that is no whole number stops with the
// conversion error.
void TstFrames::conversion_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QString>("error");

    QTest::newRow("machine frame 12 0 3 150")
        << q740::frameBody(
               machineFrame(QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("150")))
        << kMachineKeys << QList<int>{12, 0, 3, 150} << QString();
    // Only the last seven digits reach the conversion: "110000001" gives "0000001", which is 1,
    // and "999999999" gives 9999999.
    QTest::newRow("nine-digit counts lose their first two digits")
        << q740::frameBody(machineFrame(QStringLiteral("110000001"), QStringLiteral("9"), QStringLiteral("0"),
                                        QStringLiteral("999999999")))
        << kMachineKeys << QList<int>{1, 9, 0, 9999999} << QString();
    // The fifth text "xxxxxxx" would fail if it were converted; the expected success shows that
    // only the first four texts are read.
    QTest::newRow("fifth item does not change the four counts")
        << QStringLiteral("0000001A.0000002B.0000003C.0000004D.xxxxxxxE.")
        << QStringList{QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."), QStringLiteral("D."),
                       QStringLiteral("E.")}
        << QList<int>{1, 2, 3, 4} << QString();
    // The missing "C." key leaves an empty text, so the conversion stops with an error quoting ''.
    QTest::newRow("missing key") << QStringLiteral("0000001A.0000002B.0000004D.")
                                 << QStringList{QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."),
                                                QStringLiteral("D.")}
                                 << QList<int>{} << QStringLiteral("'' is not a valid integer value");
    // With only three texts, the fourth count is treated as empty and fails the same way.
    QTest::newRow("fewer than four coin items")
        << QStringLiteral("0000001A.0000002B.0000003C.")
        << QStringList{QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C.")} << QList<int>{}
        << QStringLiteral("'' is not a valid integer value");
    // The error quotes the text exactly as it was decoded, before any conversion.
    QTest::newRow("count that is not a number")
        << QStringLiteral("0000001A.00x0002B.0000003C.0000004D.")
        << QStringList{QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."), QStringLiteral("D.")}
        << QList<int>{} << QStringLiteral("'00x0002' is not a valid integer value");
    // An empty body leaves all four texts empty, and the first of them stops the conversion.
    QTest::newRow("short frame") << QString() << kMachineKeys << QList<int>{}
                                 << QStringLiteral("'' is not a valid integer value");
}

void TstFrames::conversion() {
    QFETCH(QString, body);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, counts);
    QFETCH(QString, error);

    QStringList texts;
    for (const q740::CoinMatch& m : q740::decodeBody(body, keys))
        texts.append(m.countText);
    try {
        // On success no error may have been expected. On an EConvertError, its message must equal
        // the expected one, so an unexpected throw also fails, because its message differs from
        // the empty text.
        const q740::CoinCounts c = q740::convertCounts(texts);
        QVERIFY2(error.isEmpty(), "expected a conversion error");
        QCOMPARE((QList<int>{c.coin1, c.coin2, c.coin5, c.coin10}), counts);
    } catch (const plat::EConvertError& e) {
        QCOMPARE(e.message(), error);
    }
}

// Each row: the pieces in which the message arrived (they are joined before the parse, as the 500 ms gathering
// does), then the parse result.
void TstFrames::keypadParse_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("hasId");
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<int>("failedField");
    QTest::addColumn<QString>("error");

    // The TYPE field is optional; both messages carry the same five counts.
    const QString withType = QStringLiteral("ID:12345|TYPE:1|BN20:2|BN50:2|BN100:00|BN500:00|BN1000:00|");
    const QString withoutType = QStringLiteral("ID:12345|BN20:2|BN50:2|BN100:00|BN500:00|BN1000:00|");
    QTest::newRow("with type") << QStringList{withType} << true << QStringLiteral("12345")
                               << QList<qint64>{2, 2, 0, 0, 0} << -1 << QString();
    QTest::newRow("without type") << QStringList{withoutType} << true << QStringLiteral("12345")
                                  << QList<qint64>{2, 2, 0, 0, 0} << -1 << QString();
    // The pieces split the message inside fields; since they are joined before the parse, where
    // the splits fall has no effect.
    QTest::newRow("in three pieces") << QStringList{withType.left(7), withType.mid(7, 20), withType.mid(27)} << true
                                     << QStringLiteral("12345") << QList<qint64>{2, 2, 0, 0, 0} << -1 << QString();
    // The second message starts right after the first one's last bar; only the five counts that
    // follow the ID are read, and everything after them is ignored.
    QTest::newRow("joined messages: the second is discarded")
        << QStringList{QStringLiteral("ID:777|TYPE:2|BN20:1|BN50:0|BN100:3|BN500:0|BN1000:1|"), withType} << true
        << QStringLiteral("777") << QList<qint64>{1, 0, 3, 0, 1} << -1 << QString();
    // Without its own TYPE, the first message's fields are shifted by the TYPE of the second, so
    // the first count read is "BN50:0". That count fails at field 0, and every count stays zero.
    QTest::newRow("joined without type: the type of the second shifts the first's counts")
        << QStringList{QStringLiteral("ID:777|BN20:1|BN50:0|BN100:3|BN500:0|BN1000:1|"), withType} << true
        << QStringLiteral("777") << QList<qint64>{0, 0, 0, 0, 0} << 0
        << QStringLiteral("'BN50:0' is not a valid integer value");
    QTest::newRow("every count field used")
        << QStringList{QStringLiteral("ID:A-01|TYPE:S|BN20:11|BN50:22|BN100:33|BN500:44|BN1000:55|")} << true
        << QStringLiteral("A-01") << QList<qint64>{11, 22, 33, 44, 55} << -1 << QString();
    // A leading sign, "-" or "+", is accepted on a count.
    QTest::newRow("signed count") << QStringList{QStringLiteral("ID:9|BN20:-1|BN50:+2|BN100:0|BN500:0|BN1000:0|")}
                                  << true << QStringLiteral("9") << QList<qint64>{-1, 2, 0, 0, 0} << -1 << QString();
    // The booth ID alone selects the booth; its notes are asked in the dialog.
    QTest::newRow("booth ID without bar takes the rest, no counts")
        << QStringList{QStringLiteral("ID:12345")} << true << QStringLiteral("12345") << QList<qint64>{0, 0, 0, 0, 0}
        << -1 << QString();
    // Nothing after the ID means no counts are asked for, so the counts stay zero and no error is
    // reported.
    QTest::newRow("booth ID alone") << QStringList{QStringLiteral("ID:12345|")} << true << QStringLiteral("12345")
                                    << QList<qint64>{0, 0, 0, 0, 0} << -1 << QString();
    // Likewise when only the TYPE field follows the ID.
    QTest::newRow("booth ID and type alone")
        << QStringList{QStringLiteral("ID:12345|TYPE:1|")} << true << QStringLiteral("12345")
        << QList<qint64>{0, 0, 0, 0, 0} << -1 << QString();
    // failedField is the zero-based index of the failing count (BN50 here). The count before it
    // keeps its value, and the ones after it stay zero.
    QTest::newRow("count that is not a number keeps the earlier counts")
        << QStringList{QStringLiteral("ID:55|BN20:4|BN50:x1|BN100:7|BN500:0|BN1000:0|")} << true << QStringLiteral("55")
        << QList<qint64>{4, 0, 0, 0, 0} << 1 << QStringLiteral("'x1' is not a valid integer value");
    // Once counts have started, a missing third count is read as empty text and fails at field 2.
    QTest::newRow("message cut after two counts")
        << QStringList{QStringLiteral("ID:55|BN20:4|BN50:5|")} << true << QStringLiteral("55")
        << QList<qint64>{4, 5, 0, 0, 0} << 2 << QStringLiteral("'' is not a valid integer value");
    // Without "ID:" nothing is parsed: hasId is false, the ID is empty and no error is reported.
    QTest::newRow("no ID: nothing but zero counts") << QStringList{QStringLiteral("BN20:4|BN50:5|")} << false
                                                    << QString() << QList<qint64>{0, 0, 0, 0, 0} << -1 << QString();
    // "ID:" followed directly by a bar still counts as an ID; the booth ID is simply empty.
    QTest::newRow("empty booth ID") << QStringList{QStringLiteral("ID:|BN20:1|BN50:0|BN100:0|BN500:0|BN1000:0|")}
                                    << true << QString() << QList<qint64>{1, 0, 0, 0, 0} << -1 << QString();
    // A count is read whole, as every entry reads one; whether it can be real is the count limits' to say.
    QTest::newRow("count beyond 32 bits is read whole")
        << QStringList{QStringLiteral("ID:7|BN20:0|BN50:0|BN100:0|BN500:0|BN1000:2147483648|")} << true
        << QStringLiteral("7") << QList<qint64>{0, 0, 0, 0, 2147483648LL} << -1 << QString();
    // 9223372036854775808 is one more than the largest qint64, so it is reported as not a number
    // at field 1, while the earlier count of 3 is kept.
    QTest::newRow("count beyond 64 bits is no number")
        << QStringList{QStringLiteral("ID:7|BN20:3|BN50:9223372036854775808|BN100:0|BN500:0|BN1000:0|")} << true
        << QStringLiteral("7") << QList<qint64>{3, 0, 0, 0, 0} << 1
        << QStringLiteral("'9223372036854775808' is not a valid integer value");
}

void TstFrames::keypadParse() {
    QFETCH(QStringList, pieces);
    QFETCH(bool, hasId);
    QFETCH(QString, boothId);
    QFETCH(QList<qint64>, counts);
    QFETCH(int, failedField);
    QFETCH(QString, error);

    // The pieces are joined first, as the receiver gathers them, so the parse always sees one
    // whole message.
    const keypad::KeypadParse p = keypad::parseMessage(pieces.join(QString()));
    QCOMPARE(p.hasId, hasId);
    QCOMPARE(p.boothId, boothId);
    // The five counts in field order: BN20, BN50, BN100, BN500, BN1000.
    QCOMPARE((QList<qint64>{p.counts[0], p.counts[1], p.counts[2], p.counts[3], p.counts[4]}), counts);
    // failedField is -1 when no count failed.
    QCOMPARE(p.failedField, failedField);
    QCOMPARE(p.error, error);
}

// The field routines consume the message from its front; what remains is what the next field sees.
void TstFrames::keypadFieldTaking_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field"); // empty: the booth ID; "TYPE": drop the type field
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("rest");

    // The ID is taken up to the first bar, and the bar is removed together with it.
    QTest::newRow("ID") << QStringLiteral("12|BN20:1|") << QString() << QStringLiteral("12")
                        << QStringLiteral("BN20:1|");
    // Without a bar, the whole rest of the message is taken as the ID.
    QTest::newRow("ID without bar") << QStringLiteral("12BN20") << QString() << QStringLiteral("12BN20") << QString();
    QTest::newRow("BN20") << QStringLiteral("BN20:3|BN50:4|") << QStringLiteral("BN20") << QStringLiteral("3")
                          << QStringLiteral("BN50:4|");
    // The field name is never compared: its length plus the colon, five characters here, is simply
    // skipped.
    QTest::newRow("name not compared, only its length")
        << QStringLiteral("XXXX:3|rest") << QStringLiteral("BN50") << QStringLiteral("3") << QStringLiteral("rest");
    // "BN1000" plus the colon makes seven characters skipped before the count.
    QTest::newRow("BN1000 skips seven") << QStringLiteral("BN1000:12|tail") << QStringLiteral("BN1000")
                                        << QStringLiteral("12") << QStringLiteral("tail");
    // Without a closing bar, the count runs to the end of the message.
    QTest::newRow("count without bar") << QStringLiteral("BN100:8") << QStringLiteral("BN100") << QStringLiteral("8")
                                       << QString();
    // A leading TYPE field is removed through its bar, and nothing is returned.
    QTest::newRow("TYPE dropped") << QStringLiteral("TYPE:1|BN20:2|") << QStringLiteral("TYPE") << QString()
                                  << QStringLiteral("BN20:2|");
    // A message that does not start with TYPE is left unchanged.
    QTest::newRow("no TYPE leaves the message")
        << QStringLiteral("BN20:2|") << QStringLiteral("TYPE") << QString() << QStringLiteral("BN20:2|");
}

void TstFrames::keypadFieldTaking() {
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QString, taken);
    QFETCH(QString, rest);

    // The routines change their argument in place, so they work on a copy, and the remainder is
    // compared afterwards.
    QString m = message;
    QString got;
    if (field.isEmpty())
        got = keypad::takeIdField(m);
    else if (field == QLatin1String("TYPE"))
        keypad::dropTypeField(m);
    else
        got = keypad::takeCountField(m, field);
    QCOMPARE(got, taken);
    QCOMPARE(m, rest);
}

QTEST_MAIN(TstFrames)
#include "tst_frames.moc"
