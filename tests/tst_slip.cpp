// Count slip text, thousands separators, booth-type categories and the test input's frame.
#include "core/CountSlip.h"
#include "core/TextFormat.h"
#include "records/BagReceiptFile.h"

#include <QObject>
#include <QStringList>
#include <QtTest>

// Qt Test runs each private slot as one test. A slot ending in _data fills the table that QFETCH
// reads in the slot of the same name, once per row, so each row is reported under its own name.
class TestSlip : public QObject {
    Q_OBJECT
private slots:
    void wholeSlipWithoutNotes();
    void slipLines_data();
    void slipLines();
    void noteBlockOnlyWithNotes_data();
    void noteBlockOnlyWithNotes();
    void oversizedValuesAreNotCut();
    void dateAndTimeLine_data();
    void dateAndTimeLine();
    void extremeCounts_data();
    void extremeCounts();
    void fillComma_data();
    void fillComma();
    void makeSp_data();
    void makeSp();
    void boothTypeCategory_data();
    void boothTypeCategory();
    void testFrame_data();
    void testFrame();
    void dataControlsPrintAsBlanks_data();
    void dataControlsPrintAsBlanks();

private:
    static CountSlipValues base();
    static QStringList lines(const QString& slip);
};

// Gives header values shared by the slip tests, so each row changes only what it checks. The date
// and time have single-digit parts so that the slip's leading zeros show, and the operator value
// keeps its leading blank.
CountSlipValues TestSlip::base() {
    CountSlipValues v;
    v.operatorId = QStringLiteral(" 007");
    v.routeName = QStringLiteral("R01");
    v.boothId = QStringLiteral("1234");
    v.boothTypeName = QStringLiteral("ตู้กระป๋อง");
    v.date = QDate(2024, 1, 5);
    v.time = QTime(9, 5, 7);
    return v;
}

// Splits on CR LF only; a lone LF or CR inside a line would show up as a wrong line.
QStringList TestSlip::lines(const QString& slip) {
    // Every slip ends with CR LF, so the split also yields one empty string at the end; the line
    // counts below include it.
    return slip.split(QStringLiteral("\r\n"));
}

void TestSlip::wholeSlipWithoutNotes() {
    CountSlipValues v = base();
    v.counts.n[ovex::kCoin1] = 25;
    // The layout by line: 0 is the heading, 1 the date and time, 2 to 5 the four header values
    // from column 23, 6 is empty, 7 the coin heading, 8 to 11 the coin rows, 12 the coin total, 13
    // a rule, 14 the grand total and 15 the closing rule, followed by six empty feed lines; with
    // no notes the banknote block is absent.
    const QString expected = QStringLiteral("               MEMORY\r\n"
                                            "Date   05-01-24        Time  09-05-07\r\n"
                                            "OperatorID:             007\r\n"
                                            "Route Name:            R01\r\n"
                                            "Booth ID  :            1234\r\n"
                                            "Booth Type:            ตู้กระป๋อง\r\n"
                                            "\r\n"
                                            " Coin     Quantity     Value\r\n"
                                            "   1.00      25          25.00\r\n"
                                            "   2.00       0           0.00\r\n"
                                            "   5.00       0           0.00\r\n"
                                            "  10.00       0           0.00\r\n"
                                            "Total value of coins     25.00\r\n"
                                            "-----------------------------------\r\n"
                                            "Total                   25.00\r\n"
                                            "-----------------------------------\r\n"
                                            "\r\n\r\n\r\n\r\n\r\n\r\n");
    QCOMPARE(countSlipText(v), expected);
}

void TestSlip::slipLines_data() {
    QTest::addColumn<QList<int>>("counts"); // coin1, coin2, coin5, coin10, bn20, bn50, bn100, bn500, bn1000
    QTest::addColumn<int>("line");          // 0-based line of the slip
    QTest::addColumn<QString>("text");

    const QList<int> c25 = {25, 0, 0, 0, 0, 0, 0, 0, 0};
    const QList<int> c10x3 = {0, 0, 0, 3, 0, 0, 0, 0, 0};
    const QList<int> n1000 = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    // A coin row is a seven-character denomination, then the quantity right-aligned in eight
    // characters, then the value right-aligned in fifteen; here that is 6 blanks plus "25" and 10
    // blanks plus "25.00".
    QTest::newRow("25 one-baht coins: coin row")
        << c25 << 8 << ("   1.00" + QString(6, ' ') + "25" + QString(10, ' ') + "25.00");
    QTest::newRow("3 ten-baht coins: coin row")
        << c10x3 << 11 << ("  10.00" + QString(7, ' ') + "3" + QString(10, ' ') + "30.00");
    // The coin total right-aligns its value in ten characters after the 20-character label, so
    // three 10 coins give 5 blanks plus "30.00".
    QTest::newRow("3 ten-baht coins: coin total")
        << c10x3 << 12 << ("Total value of coins" + QString(5, ' ') + "30.00");
    // The grand-total label is 18 characters and its value is right-aligned in eleven, so "30.00"
    // gets 6 blanks and "1000.00" gets 4.
    QTest::newRow("3 ten-baht coins: grand total") << c10x3 << 14 << ("Total             " + QString(6, ' ') + "30.00");
    // When a note is present, the banknote block goes in after the coin total's rule: the heading
    // at 14, rows for 20, 50, 100, 500 and 1000 at 15 to 19, the note total at 20, a rule, the
    // grand total at 22 and the closing rule at 23.
    QTest::newRow("1000-baht note: coin rows stay zero")
        << n1000 << 9 << QStringLiteral("   2.00       0           0.00");
    QTest::newRow("1000-baht note: coin total") << n1000 << 12 << QStringLiteral("Total value of coins      0.00");
    QTest::newRow("1000-baht note: rule") << n1000 << 13 << QString(35, '-');
    QTest::newRow("1000-baht note: heading") << n1000 << 14 << QStringLiteral("Banknote  Quantity     Value");
    QTest::newRow("1000-baht note: 20 row") << n1000 << 15 << QStringLiteral("  20.00       0           0.00");
    QTest::newRow("1000-baht note: 1000 row") << n1000 << 19 << QStringLiteral("1000.00       1        1000.00");
    // The note-total label is 19 characters, and its value is right-aligned in eleven.
    QTest::newRow("1000-baht note: note total") << n1000 << 20 << ("Total value of Note" + QString(4, ' ') + "1000.00");
    QTest::newRow("1000-baht note: rule before total") << n1000 << 21 << QString(35, '-');
    QTest::newRow("1000-baht note: grand total") << n1000 << 22 << ("Total             " + QString(4, ' ') + "1000.00");
    QTest::newRow("1000-baht note: closing rule") << n1000 << 23 << QString(35, '-');
    // For counts 3, 2, 1 and 4 coins plus one 100 note, the coins give 3 + 4 + 5 + 40 = 52, the
    // note gives 100 and the grand total is 152.
    QTest::newRow("mixed: 5 and 100 rows")
        << QList<int>{3, 2, 1, 4, 0, 0, 1, 0, 0} << 10 << QStringLiteral("   5.00       1           5.00");
    QTest::newRow("mixed: coin total 52")
        << QList<int>{3, 2, 1, 4, 0, 0, 1, 0, 0} << 12 << QStringLiteral("Total value of coins     52.00");
    QTest::newRow("mixed: 100 row") << QList<int>{3, 2, 1, 4, 0, 0, 1, 0, 0} << 17
                                    << QStringLiteral(" 100.00       1         100.00");
    QTest::newRow("mixed: grand total 152")
        << QList<int>{3, 2, 1, 4, 0, 0, 1, 0, 0} << 22 << QStringLiteral("Total                  152.00");
}

void TestSlip::slipLines() {
    QFETCH(QList<int>, counts);
    QFETCH(int, line);
    QFETCH(QString, text);
    CountSlipValues v = base();
    // Each row lists one count per kind in the order of the column comment, and they are copied
    // into the array index by index.
    for (int i = 0; i < ovex::kCountKinds; ++i)
        v.counts.n[i] = counts[i];
    const QStringList l = lines(countSlipText(v));
    // Guards the index so that a short slip fails the test instead of reading past the list.
    QVERIFY(line < l.size());
    QCOMPARE(l[line], text);
    // A CR or LF left inside a split line would mean a line break other than CR LF.
    for (const QString& s : l)
        QVERIFY2(!s.contains('\r') && !s.contains('\n'), "every line ends with CR LF");
}

void TestSlip::noteBlockOnlyWithNotes_data() {
    QTest::addColumn<int>("noteKind");  // -1: no notes; else index 0..4 of the note given one piece
    QTest::addColumn<int>("lineCount"); // lines of the slip, the six empty feed lines and the final split included
    // Without notes there are 16 slip lines, six empty feed lines and the empty string after the
    // last CR LF, which makes 23; the banknote block adds eight lines, giving 31.
    QTest::newRow("no notes") << -1 << 23;
    QTest::newRow("one 20") << 0 << 31;
    QTest::newRow("one 50") << 1 << 31;
    QTest::newRow("one 100") << 2 << 31;
    QTest::newRow("one 500") << 3 << 31;
    QTest::newRow("one 1000") << 4 << 31;
}

void TestSlip::noteBlockOnlyWithNotes() {
    QFETCH(int, noteKind);
    QFETCH(int, lineCount);
    CountSlipValues v = base();
    // Two 5 coins keep the coin block nonzero in every row, so only the note count decides whether
    // the banknote block appears.
    v.counts.n[ovex::kCoin5] = 2;
    if (noteKind >= 0)
        v.counts.n[ovex::kBN20 + noteKind] = 1;
    const QString slip = countSlipText(v);
    const QStringList l = lines(slip);
    QCOMPARE(l.size(), lineCount);
    // The slip ends with the closing rule and six empty lines.
    QVERIFY(slip.endsWith(QString(35, '-') + QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\n\r\n")));
    // The heading "Banknote" appears exactly when a note count is given.
    QCOMPARE(slip.contains(QStringLiteral("Banknote")), noteKind >= 0);
}

void TestSlip::oversizedValuesAreNotCut() {
    CountSlipValues v = base();
    v.counts.n[ovex::kCoin1] = 123456789; // 9 digits: no separating blank before the quantity
    const QStringList l = lines(countSlipText(v));
    // The widths are minimums: the nine-digit quantity runs past its eight places, and
    // "123456789.00" (12 characters) still gets 3 blanks to reach fifteen.
    QCOMPARE(l[8], QStringLiteral("   1.00123456789") + QString(3, ' ') + QStringLiteral("123456789.00"));
    // The twelve-character total is longer than its ten places, so it follows the label with no
    // blank.
    QCOMPARE(l[12], QStringLiteral("Total value of coins123456789.00"));
}

void TestSlip::dateAndTimeLine_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("line");
    // The date prints as dd-MM-yy and the time as hh-mm-ss. Only the last two digits of the year
    // show, so 2109 prints "09" and 2000 prints "00", and milliseconds are dropped.
    QTest::newRow("leading zeros") << QDate(2024, 1, 5) << QTime(9, 5, 7)
                                   << QStringLiteral("Date   05-01-24        Time  09-05-07");
    QTest::newRow("year 2000, midnight") << QDate(2000, 12, 31) << QTime(0, 0, 0)
                                         << QStringLiteral("Date   31-12-00        Time  00-00-00");
    QTest::newRow("afternoon on 24 hours")
        << QDate(2109, 10, 10) << QTime(23, 59, 59, 999) << QStringLiteral("Date   10-10-09        Time  23-59-59");
    QTest::newRow("year below 100") << QDate(7, 2, 28) << QTime(12, 0, 1)
                                    << QStringLiteral("Date   28-02-07        Time  12-00-01");
    // The expected line takes its date part from QDate::toString with the same format, so the row
    // holds whatever Qt prints for a negative year.
    QTest::newRow("year before the common era")
        << QDate(-5, 3, 1) << QTime(1, 2, 3)
        << ("Date   " + QDate(-5, 3, 1).toString(QStringLiteral("dd-MM-yy")) + "        Time  01-02-03");
    // An invalid QDate and QTime leave their fields empty, while the fixed labels and blanks stay.
    QTest::newRow("no date, no time") << QDate() << QTime() << QStringLiteral("Date           Time  ");
}

void TestSlip::dateAndTimeLine() {
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, line);
    CountSlipValues v = base();
    v.date = date;
    v.time = time;
    // value() returns an empty string when the slip has fewer than two lines, so the compare fails
    // rather than crashing.
    QCOMPARE(lines(countSlipText(v)).value(1), line);
}

void TestSlip::extremeCounts_data() {
    // Counts as the slip gets them (coin1, coin2, coin5, coin10, bn20, bn50, bn100, bn500, bn1000), a line number
    // and that line: minus signs, the widest ints and values past 32 bits print whole, totals add up over 64 bits.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    const QList<int> negative{-5, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("negative coin row") << negative << 8 << QStringLiteral("   1.00      -5          -5.00");
    QTest::newRow("negative coin total") << negative << 12 << QStringLiteral("Total value of coins     -5.00");
    QTest::newRow("negative grand total") << negative << 14 << QStringLiteral("Total                   -5.00");
    // 2147483647 tens make 21474836470, which is past 32 bits, and -2147483648 thousands make
    // -2147483648000. Their sum, -2126008811530, is the grand total, so the products and sums must
    // be kept in 64 bits.
    const QList<int> widest{0, 0, 0, 2147483647, 0, 0, 0, 0, -2147483647 - 1};
    // Ten quantity digits overflow the eight places, and the 14-character value gets one blank to
    // reach fifteen.
    QTest::newRow("widest int coin row") << widest << 11 << QStringLiteral("  10.002147483647 21474836470.00");
    QTest::newRow("widest int coin total") << widest << 12 << QStringLiteral("Total value of coins21474836470.00");
    QTest::newRow("most negative int note row")
        << widest << 19 << QStringLiteral("1000.00-2147483648-2147483648000.00");
    QTest::newRow("most negative note total") << widest << 20 << QStringLiteral("Total value of Note-2147483648000.00");
    QTest::newRow("total over 64 bits") << widest << 22 << QStringLiteral("Total             -2126008811530.00");
    const QList<int> cancel{0, 0, 0, -100, 0, 0, 0, 0, 1};
    // -100 tens and one 1000 note cancel to 0, which prints as "0.00" after 7 blanks.
    QTest::newRow("totals that cancel out") << cancel << 22 << ("Total             " + QString(7, ' ') + "0.00");
    // A seven-digit quantity still fits with one blank, and 1000000000.00 is 13 characters, so it
    // gets 2 blanks.
    QTest::newRow("ten digits of value") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1000000} << 19
                                         << QStringLiteral("1000.00 1000000  1000000000.00");
}

void TestSlip::extremeCounts() {
    QFETCH(QList<int>, counts);
    QFETCH(int, line);
    QFETCH(QString, text);
    CountSlipValues v = base();
    for (int i = 0; i < ovex::kCountKinds; ++i)
        v.counts.n[i] = counts.at(i);
    const QStringList l = lines(countSlipText(v));
    // value() gives an empty string past the end, so a missing line fails the compare.
    QCOMPARE(l.value(line), text);
}

void TestSlip::fillComma_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    // A comma goes in every three digits counted from the right; three digits or fewer, and the
    // empty string, come back unchanged.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("0") << "0"
                       << "0";
    QTest::newRow("999") << "999"
                         << "999";
    QTest::newRow("1000") << "1000"
                          << "1,000";
    QTest::newRow("12345") << "12345"
                           << "12,345";
    QTest::newRow("123456") << "123456"
                            << "123,456";
    QTest::newRow("1234567") << "1234567"
                             << "1,234,567";
    QTest::newRow("12345678") << "12345678"
                              << "12,345,678";
    QTest::newRow("1234567890") << "1234567890"
                                << "1,234,567,890";
}

void TestSlip::fillComma() {
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    // The input is plain digits; no row has a sign or a decimal point.
    QCOMPARE(FillComma(digits), expected);
}

void TestSlip::makeSp_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Zero or a negative count gives an empty string rather than failing.
    QTest::newRow("negative") << -3 << "";
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("five") << 5 << "     ";
}

void TestSlip::makeSp() {
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(MakeSp(n), expected);
}

void TestSlip::boothTypeCategory_data() {
    QTest::addColumn<QString>("boothType");
    QTest::addColumn<QString>("expected");
    // Matching looks for key words in the booth type. A match returns a fixed category, and no
    // match returns the input as it is, as the "PACK", "can" and empty rows show.
    QTest::newRow("CAN") << "ตู้ CAN 24"
                         << "CAN";
    QTest::newRow("CAN and PACK") << "CAN/PACK"
                                  << "CAN&PACK";
    QTest::newRow("PACK alone is no key word") << "PACK"
                                               << "PACK";
    // Matching is case-sensitive, so lower-case "can" is not found.
    QTest::newRow("lower-case can is no key word") << "can"
                                                   << "can";
    QTest::newRow("hot") << "ตู้ร้อนเย็น"
                         << "HOT&COOL";
    QTest::newRow("cup noodle") << "ตู้บะหมี่ถ้วย"
                                << "CUP NOODDLE";
    QTest::newRow("milk") << "ตู้นมเย็น"
                          << "MILK";
    // When a value holds key words of several categories, the test made later decides: this row
    // gives the milk category, and the hot-and-snack row gives the snack one.
    QTest::newRow("CAN and milk: the later test wins") << "CAN นม"
                                                       << "MILK";
    QTest::newRow("snack") << "ของคบเคี้ยว"
                           << "SNACK";
    QTest::newRow("hot and snack") << "ร้อน ของคบเคี้ยว"
                                   << "SNACK";
    QTest::newRow("no key word") << "ตู้น้ำ"
                                 << "ตู้น้ำ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSlip::boothTypeCategory() {
    QFETCH(QString, boothType);
    QFETCH(QString, expected);
    // The global qualifier reaches the free function, which the slot of the same name would
    // otherwise hide.
    QCOMPARE(::boothTypeCategory(boothType), expected);
}

void TestSlip::testFrame_data() {
    // typed is what was entered for the four coin fields, parts is the text each becomes in the
    // frame, length is the frame's length and keptAfter holds the caller's four strings after the
    // call.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("keptAfter");
    // A value of up to eight characters is left-padded with '0' to nine, and the caller's string
    // stays as typed; an empty field gives nine zeros.
    QTest::newRow("12 0 3 150") << QStringList{"12", "0", "3", "150"}
                                << QStringList{"000000012", "000000000", "000000003", "000000150"} << 127
                                << QStringList{"12", "0", "3", "150"};
    QTest::newRow("empty fields") << QStringList{"", "", "", ""}
                                  << QStringList{"000000000", "000000000", "000000000", "000000000"} << 127
                                  << QStringList{"", "", "", ""};
    QTest::newRow("eight digits") << QStringList{"12345678", "0", "0", "0"}
                                  << QStringList{"012345678", "000000000", "000000000", "000000000"} << 127
                                  << QStringList{"12345678", "0", "0", "0"};
    // A value of nine or more characters becomes eight zeros in both the frame and the caller's
    // string, so the frame is one character shorter, 126.
    QTest::newRow("ten digits") << QStringList{"1234567890", "0", "0", "0"}
                                << QStringList{"00000000", "000000000", "000000000", "000000000"} << 126
                                << QStringList{"00000000", "0", "0", "0"};
    QTest::newRow("nine characters") << QStringList{"0", "0", "0", "123456789"}
                                     << QStringList{"000000000", "000000000", "000000000", "00000000"} << 126
                                     << QStringList{"0", "0", "0", "00000000"};
    // Characters are not checked, so "1a" is padded just as digits are.
    QTest::newRow("letters go as typed") << QStringList{"1a", "0", "0", "0"}
                                         << QStringList{"00000001a", "000000000", "000000000", "000000000"} << 127
                                         << QStringList{"1a", "0", "0", "0"};
}

void TestSlip::testFrame() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, parts);
    QFETCH(int, length);
    QFETCH(QStringList, keptAfter);
    // These are non-const copies because buildTestFrame can rewrite the fields it is given, and
    // the last compare checks them after the call.
    QString c1 = typed[0], c2 = typed[1], c5 = typed[2], c10 = typed[3];
    const QString frame = buildTestFrame(c1, c2, c5, c10);
    // The frame opens with control characters 0x02 and 0x18 around "1" and ends with 0x03. Between
    // them is fixed text, with the four parts in order for the 1, 2, 5 and 10 coin fields, each
    // after its own fixed label.
    const QString expected = QChar(0x02) + QStringLiteral("1") + QChar(0x18) +
                             QStringLiteral("116000.2500000000.5000000001.") + parts[0] + "02." + parts[1] + "05." +
                             parts[2] + "10." + parts[3] + "00.0000000000.0000" + "000000.000000000004201005041604" +
                             QChar(0x03);
    QCOMPARE(frame, expected);
    QCOMPARE(frame.length(), length);
    QCOMPARE((QStringList{c1, c2, c5, c10}), keptAfter);
}

// Values from the data go onto the slips as text: a control character in them (a printer command such as the
// cash-drawer kick ESC p or the reset ESC @, a line break, DEL) prints as a blank in every field of both slips,
// and the slips' own lines stay as they are.
void TestSlip::dataControlsPrintAsBlanks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("printed");

    // Each control character, here ESC, NUL, 0x19 and DEL, becomes one blank, so the value keeps
    // its length.
    QTest::newRow("cash-drawer kick") << QStringLiteral("R01\x1bp\x00\x19\x7f") << QStringLiteral("R01 p   ");
    QTest::newRow("printer reset") << QStringLiteral("\x1b@สายเหนือ") << QStringLiteral(" @สายเหนือ");
    // CR, LF and tab count as control characters too, so CR LF becomes two blanks.
    QTest::newRow("line break and tab") << QStringLiteral("R01\r\nR02\tR03") << QStringLiteral("R01  R02 R03");
    QTest::newRow("plain text is kept") << QStringLiteral("ตู้ 12/A ~") << QStringLiteral("ตู้ 12/A ~");
}

void TestSlip::dataControlsPrintAsBlanks() {
    QFETCH(QString, value);
    QFETCH(QString, printed);
    // Removes the CR LF pairs that end the slip's own lines; any character below 0x20, or DEL,
    // that is left over came from a value.
    const auto onlyLineEnds = [](const QString& slip) {
        QString rest = slip;
        rest.remove(QStringLiteral("\r\n"));
        for (const QChar c : rest)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
        return true;
    };

    const CountSlipValues plain = base();
    // Takes the line count of the slip with plain values; a line break from a value that reached
    // the slip would change it.
    const int countLines = int(lines(countSlipText(plain)).size());
    for (int field = 0; field < 4; ++field) {
        CountSlipValues v = plain;
        QString* const target[] = {&v.operatorId, &v.routeName, &v.boothId, &v.boothTypeName};
        *target[field] = value;
        const QString slip = countSlipText(v);
        QVERIFY2(onlyLineEnds(slip), qPrintable(QString::number(field)));
        const QStringList got = lines(slip);
        QCOMPARE(got.size(), countLines);
        // The values start at column 23, so mid(23) takes the printed value alone.
        QCOMPARE(got.at(2 + field).mid(23), printed);
    }

    const QDate day(2024, 1, 5);
    const int bagLines = int(lines(bagReceiptSlipText(day, day, QStringLiteral("R01"), QStringLiteral("3"))).size());
    for (int field = 0; field < 2; ++field) {
        const QString slip = field == 0 ? bagReceiptSlipText(day, day, value, QStringLiteral("3"))
                                        : bagReceiptSlipText(day, day, QStringLiteral("R01"), value);
        QVERIFY(onlyLineEnds(slip));
        const QStringList got = lines(slip);
        QCOMPARE(got.size(), bagLines);
        QCOMPARE(got.at(3 + field).mid(23), printed);
    }
}

// Builds main() without a QApplication, since these tests use no event loop.
QTEST_APPLESS_MAIN(TestSlip)
#include "tst_slip.moc"
