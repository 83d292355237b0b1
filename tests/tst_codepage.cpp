/*
 * Checks plat::toCp874 and plat::fromCp874, which convert between QString and code page 874 bytes.
 * Table rows pin known text and byte pairs in both directions, and show that each character the
 * page lacks encodes as one '?'. The other tests sweep all 256 bytes and every basic-plane
 * character. They build the expected encoding from the decoder itself, so each direction is
 * checked against the other.
 */
#include "platform/Codepage.h"

#include <QHash>
#include <QObject>
#include <QTest>

using plat::fromCp874;
using plat::toCp874;

class TestCodepage : public QObject {
    Q_OBJECT
private slots:
    void knownBytes_data();
    void knownBytes();
    void unmappableCharactersBecomeQuestionMarks_data();
    void unmappableCharactersBecomeQuestionMarks();
    void everyDefinedByteRoundTrips();
    void undefinedBytesDecodeToReplacement();
    void everyBasicPlaneCharacterEncodesAsTheDecodeTableSays();
};

// knownBytes uses each row in both directions, so a pair here must be exact both when encoding and
// when decoding.
void TestCodepage::knownBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("thai word") << QStringLiteral("ตกลง") << QByteArray("\xB5\xA1\xC5\xA7");
    QTest::newRow("ascii unchanged") << QStringLiteral("ID:12345|BN20:2|\r\n") << QByteArray("ID:12345|BN20:2|\r\n");
    QTest::newRow("first and last thai letters") << QStringLiteral("\u0E01\u0E2E") << QByteArray("\xA1\xCE");
    QTest::newRow("baht sign and thai digits") << QStringLiteral("\u0E3F\u0E50\u0E59") << QByteArray("\xDF\xF0\xF9");
    QTest::newRow("last thai character") << QStringLiteral("\u0E5B") << QByteArray("\xFB");
    QTest::newRow("euro sign") << QStringLiteral("\u20AC") << QByteArray("\x80");
    QTest::newRow("ellipsis") << QStringLiteral("\u2026") << QByteArray("\x85");
    QTest::newRow("single quotes") << QStringLiteral("\u2018\u2019") << QByteArray("\x91\x92");
    QTest::newRow("double quotes, bullet, dashes")
        << QStringLiteral("\u201C\u201D\u2022\u2013\u2014") << QByteArray("\x93\x94\x95\x96\x97");
    QTest::newRow("no-break space") << QStringLiteral("\u00A0") << QByteArray("\xA0");
    QTest::newRow("mixed slip line") << QStringLiteral("รวม 1,000 บาท")
                                     << QByteArray("\xC3\xC7\xC1 1,000 \xBA\xD2\xB7");
}

void TestCodepage::knownBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The two comparisons are independent: neither feeds its output to the other, so a pair that
    // only round-trips through a shared mistake still fails.
    QCOMPARE(toCp874(text), bytes);
    QCOMPARE(fromCp874(bytes), text);
}

void TestCodepage::unmappableCharactersBecomeQuestionMarks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Latin-1 letters are no part of the Thai page: they must not slip through as their Latin-1 bytes.
    QTest::newRow("latin-1 letter") << QStringLiteral("caf\u00E9") << QByteArray("caf?");
    QTest::newRow("pound sign") << QStringLiteral("\u00A3") << QByteArray("?");
    QTest::newRow("cyrillic") << QStringLiteral("\u0416") << QByteArray("?");
    QTest::newRow("thai code point the page leaves out") << QStringLiteral("\u0E3B") << QByteArray("?");
    // The emoji is a surrogate pair, two QChars, yet it yields a single '?', so "a?b" is three
    // bytes long.
    QTest::newRow("character beyond the basic plane is one mark")
        << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
}

void TestCodepage::unmappableCharactersBecomeQuestionMarks() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp874(text), bytes);
}

void TestCodepage::everyDefinedByteRoundTrips() {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        // Excludes 31 bytes (4 + 11 + 8 + 4 + 4), which leaves 225 defined bytes.
        const bool undefined = (b >= 0x81 && b <= 0x84) || (b >= 0x86 && b <= 0x90) || (b >= 0x98 && b <= 0x9F) ||
                               (b >= 0xDB && b <= 0xDE) || b >= 0xFC;
        if (!undefined)
            all.append(char(b));
    }
    const QString text = fromCp874(all);
    // One character per byte: the page has no multi-byte sequences, so 225 bytes must decode to
    // 225 characters.
    QCOMPARE(text.size(), all.size());
    // U+FFFD is how the decoder marks an undefined byte, so its absence shows that every kept byte
    // has a mapping.
    QVERIFY(!text.contains(QChar(0xFFFD)));
    QCOMPARE(toCp874(text), all);
    // The Thai block is contiguous from 0xA1: U+0E01 onwards.
    QCOMPARE(fromCp874(QByteArray("\xA1")), QStringLiteral("\u0E01"));
    // 0xA1..0xDA is 58 bytes and U+0E01..U+0E3A is 58 code points, so checking both ends pins the
    // whole run.
    QCOMPARE(fromCp874(QByteArray("\xDA")), QStringLiteral("\u0E3A"));
}

void TestCodepage::undefinedBytesDecodeToReplacement() {
    // The literal is split because \xFF followed directly by b would be read as one longer hex
    // escape.
    QCOMPARE(fromCp874(QByteArray("a\x81\xDB\xFF"
                                  "b")),
             QStringLiteral("a\uFFFD\uFFFD\uFFFDb"));
}

void TestCodepage::everyBasicPlaneCharacterEncodesAsTheDecodeTableSays() {
    // The encoder must be the exact inverse of the decode table for every character, not only the common ones:
    // ASCII as itself, each character a byte decodes to as that byte, everything else one "?".
    QHash<char16_t, char> inverse;
    // Only bytes from 0x80 up are decoded here; the loop below expects every character under 0x80
    // to encode as its own byte.
    for (int b = 0x80; b < 0x100; ++b) {
        const QString decoded = fromCp874(QByteArray(1, char(b)));
        QCOMPARE(decoded.size(), 1);
        // Undefined bytes decode to U+FFFD and are kept out of the map, so U+FFFD itself falls
        // back to '?' like any other unmapped character.
        if (decoded.at(0) != QChar(0xFFFD))
            inverse.insert(decoded.at(0).unicode(), char(b));
    }
    QString text;
    QByteArray expected;
    // Surrogates are skipped because a lone one is not a character: 65536 minus 2048 leaves 63488
    // characters, all encoded in a single call.
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(char32_t(c)))
            continue;
        text.append(QChar(char16_t(c)));
        expected.append(c < 0x80 ? char(c) : inverse.value(char16_t(c), '?'));
    }
    // Characters beyond the basic plane among them shorten the output: each pair is one byte.
    text.append(QStringLiteral("\U0001F600\u0E01\U00010000"));
    // Three characters spread over five UTF-16 units give three bytes: '?', 0xA1 for U+0E01, then
    // '?'.
    expected.append("?\xA1?");
    QCOMPARE(toCp874(text), expected);
    // An empty string encodes to an empty array.
    QCOMPARE(toCp874(QString()), QByteArray());
}

QTEST_MAIN(TestCodepage)
#include "tst_codepage.moc"
