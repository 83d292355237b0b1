/*
 * Checks the count summary text and the main window's counters. It covers the digit-grouping and
 * blank helpers, the seventeen summary lines built from a booth ID and nine count texts, and the
 * conversion error on a count that is no number. It also covers the total, route, bag and row
 * labels, the memo and the port status panes of the main window. Tests that need a database build
 * an Installation into m_inst before making the window. Cleanup then ends the job state, drops the
 * installation and uninstalls the message hook after each test function.
 */
#include "core/CountSummary.h"
#include "core/TextFormat.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// Qt Test class: each private slot is run by the test framework, and a slot ending in _data
// supplies the rows for the slot of the same name without it.
class TstSummary : public QObject {
    Q_OBJECT

private slots:
    void fillComma_data();
    void fillComma();
    void makeSp_data();
    void makeSp();

    void boothExampleLines_data();
    void boothExampleLines();
    void quantityKeptAsStored();
    void longTextsWidenTheLine();
    void countThatIsNoNumber_data();
    void countThatIsNoNumber();

    void grandTotalCounter_data();
    void grandTotalCounter();
    void routeCountersFollowTheReceipt();
    void memoShowsLastRowAndKeepsTextOnBadRow();
    void portPaneFollowsLink();

    // Runs after each test function, so no installation or job state carries over into the next
    // test.
    void cleanup();

private:
    // Main window and data module over a prepared installation, as start-up makes them (without the sign-in).
    void makeWindow();
    // Installation of the current test; only the tests that touch the database create it, and
    // cleanup resets it whether or not it was made.
    std::unique_ptr<Installation> m_inst;
};

namespace {

// Count texts of the example booth in summary order: the four coin counts for 1, 2, 5 and 10 baht,
// then the five note counts for 20, 50, 100, 500 and 1000.
const QStringList kBoothExample{"12", "3", "0", "7", "1", "0", "2", "0", "1"};

// countSummaryInput parses the texts as it builds the input, so a text that is no whole number
// throws here, before any line is made.
CountSummaryInput boothExample() {
    return countSummaryInput(QStringLiteral("1234"), kBoothExample);
}

// Blank run of n characters, used to spell out the expected padding of each column.
QString sp(int n) {
    return QString(n, QLatin1Char(' '));
}

} // namespace

void TstSummary::cleanup() {
    endJobState();
    m_inst.reset();
    plat::MessageHook::uninstall();
}

void TstSummary::makeWindow() {
    makeMainWindowAndDataModule();
}

// ---- Pure text helpers ----

void TstSummary::fillComma_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one digit") << "0"
                               << "0";
    QTest::newRow("three digits stay") << "999"
                                       << "999";
    QTest::newRow("four digits") << "1350"
                                 << "1,350";
    QTest::newRow("six digits") << "100000"
                                << "100,000";
    QTest::newRow("seven digits") << "1234567"
                                  << "1,234,567";
    // There is no length limit: a comma goes before every third digit counted from the right.
    QTest::newRow("any length") << "12345678901234"
                                << "12,345,678,901,234";
    // The leading minus is kept in front and does not take a place in the first group of three.
    QTest::newRow("sign kept in front") << "-1234"
                                        << "-1,234";
}

void TstSummary::fillComma() {
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    QCOMPARE(FillComma(digits), expected);
}

void TstSummary::makeSp_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // A negative count gives an empty string rather than failing.
    QTest::newRow("negative") << -4 << "";
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("five") << 5 << "     ";
}

void TstSummary::makeSp() {
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(MakeSp(n), expected);
}

// ---- The 17 lines ----

void TstSummary::boothExampleLines_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    // Rule of 35 dashes that opens the summary and separates the booth ID and the coin block from
    // the next part.
    const QString rule(35, QLatin1Char('-'));
    QTest::newRow("1 rule") << 1 << rule;
    QTest::newRow("2 booth") << 2 << " ID = 1234";
    QTest::newRow("3 rule") << 3 << rule;
    QTest::newRow("4 coin heading") << 4 << " Coin" + sp(5) + "Quantity" + sp(5) + "Value";
    // Value lines are 30 characters: the face value takes 7, the quantity ends at column 15 and
    // the value ends at column 30. Here 7 + 6 blanks + "12" reaches 15, and 10 blanks + "12.00"
    // reach 30.
    QTest::newRow("5 one baht") << 5 << "   1.00" + sp(6) + "12" + sp(10) + "12.00";
    QTest::newRow("6 two baht") << 6 << "   2.00" + sp(7) + "3" + sp(11) + "6.00";
    QTest::newRow("7 five baht") << 7 << "   5.00" + sp(7) + "0" + sp(11) + "0.00";
    QTest::newRow("8 ten baht") << 8 << "  10.00" + sp(7) + "7" + sp(10) + "70.00";
    // Coin total is 12×1 + 3×2 + 0×5 + 7×10 = 88; the 20-character label, 5 blanks and "88.00"
    // again make 30.
    QTest::newRow("9 coin total") << 9 << "Total value of coins" + sp(5) + "88.00";
    QTest::newRow("10 rule") << 10 << rule;
    QTest::newRow("11 note heading") << 11 << "Banknote" + sp(2) + "Quantity" + sp(5) + "Value";
    QTest::newRow("12 twenty") << 12 << "  20.00" + sp(7) + "1" + sp(10) + "20.00";
    QTest::newRow("13 fifty") << 13 << "  50.00" + sp(7) + "0" + sp(11) + "0.00";
    QTest::newRow("14 hundred") << 14 << " 100.00" + sp(7) + "2" + sp(9) + "200.00";
    QTest::newRow("15 five hundred") << 15 << " 500.00" + sp(7) + "0" + sp(11) + "0.00";
    // The widest value, "1000.00", leaves 8 blanks after the quantity: 15 + 8 + 7 = 30.
    QTest::newRow("16 thousand") << 16 << "1000.00" + sp(7) + "1" + sp(8) + "1000.00";
    // Note total is 1×20 + 0×50 + 2×100 + 0×500 + 1×1000 = 1220; the label is 19 characters, so 4
    // blanks bring it to 30.
    QTest::newRow("17 note total") << 17 << "Total value of Note" + sp(4) + "1220.00";
}

void TstSummary::boothExampleLines() {
    QFETCH(int, line);
    QFETCH(QString, expected);
    // The lines are rebuilt for every row: only that row's line is compared, but the count of 17
    // and the trailing line break are checked each time.
    const QStringList lines = countSummaryLines(boothExample());
    QCOMPARE(lines.size(), 17);
    QCOMPARE(lines.at(line - 1), expected);
    // Only the value and total lines are held to 30 characters; rules, ID and headings have their
    // own widths.
    if ((line >= 5 && line <= 9) || line >= 12)
        QCOMPARE(lines.at(line - 1).size(), 30);
    // The memo gets every line with a line break, so an empty 18th line shows.
    QVERIFY(countSummaryText(boothExample()).endsWith(QStringLiteral("1220.00\r\n")));
}

// The quantity is shown as typed, leading zeros and all, while its value comes from the number.
// "007" takes 3 characters, so 5 blanks still end it at column 15, and the value is 7.00. The coin
// total becomes 7 + 6 + 0 + 70 = 83.
void TstSummary::quantityKeptAsStored() {
    QStringList texts = kBoothExample;
    texts[0] = QStringLiteral("007");
    const QStringList lines = countSummaryLines(countSummaryInput(QStringLiteral("1234"), texts));
    QCOMPARE(lines.at(4), "   1.00" + sp(5) + "007" + sp(11) + "7.00");
    QCOMPARE(lines.at(8), "Total value of coins" + sp(5) + "83.00");
}

void TstSummary::longTextsWidenTheLine() {
    QStringList texts = kBoothExample;
    // With nine characters the quantity runs past column 15, straight after the face value. The
    // value "123456789.00" follows after 3 blanks, making a 31-character line rather than cutting
    // either text.
    texts[0] = QStringLiteral("123456789"); // nine characters: no room left, nothing is cut
    const QStringList lines = countSummaryLines(countSummaryInput(QStringLiteral("1234"), texts));
    QCOMPARE(lines.at(4), "   1.00123456789" + sp(3) + "123456789.00");
    // Coin total is 123456789 + 6 + 0 + 70 = 123456865; label and value together exceed 30, so no
    // blank is put between them.
    QCOMPARE(lines.at(8), QStringLiteral("Total value of coins123456865.00"));
}

void TstSummary::countThatIsNoNumber_data() {
    QTest::addColumn<QString>("c10");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "'' is not a valid integer value";
    QTest::newRow("letters") << "7a"
                             << "'7a' is not a valid integer value";
}

void TstSummary::countThatIsNoNumber() {
    QFETCH(QString, c10);
    QFETCH(QString, message);
    QStringList texts = kBoothExample;
    // Fourth text, the ten-baht count in summary order; every other count keeps its example value.
    texts[3] = c10;
    try {
        countSummaryInput(QStringLiteral("1234"), texts);
        // Reached only if countSummaryInput returned instead of throwing plat::EConvertError.
        QFAIL("no conversion error");
    } catch (const plat::EConvertError& e) {
        QCOMPARE(e.message(), message);
    }
}

// ---- Counters and memo of the main window ----

void TstSummary::grandTotalCounter_data() {
    QTest::addColumn<QList<int>>("totals");
    QTest::addColumn<QString>("expected");
    // With no count rows the total reads 0, and the route, bag and row labels show "-", "0" and
    // "0".
    QTest::newRow("no rows") << QList<int>{} << "0";
    QTest::newRow("150 and 1200") << QList<int>{150, 1200} << "1,350";
    QTest::newRow("1234567") << QList<int>{1234000, 567} << "1,234,567";
    QTest::newRow("under a thousand") << QList<int>{999} << "999";
}

void TstSummary::grandTotalCounter() {
    QFETCH(QList<int>, totals);
    QFETCH(QString, expected);
    // Each data row builds a fresh installation, so rows from an earlier data row never add to the
    // sum.
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    for (int i = 0; i < totals.size(); ++i) {
        // Booth names B1, B2 and so on keep the rows distinct. The Total field is then
        // overwritten, so the counter sums exactly the listed values, grouped as FillComma groups
        // them.
        QVariantMap row = Installation::countRow(i + 1, QStringLiteral("B%1").arg(i + 1), QStringLiteral("R01"),
                                                 QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"));
        row[QStringLiteral("Total")] = totals.at(i);
        m_inst->addCountRow(row);
    }
    // The counters are filled as the window is made, so every row must be in place first.
    makeWindow();
    QCOMPARE(frmMain->Label9->text(), expected);
    if (totals.isEmpty()) {
        QCOMPARE(frmMain->Label4->text(), QStringLiteral("-"));
        QCOMPARE(frmMain->Label5->text(), QStringLiteral("0"));
        QCOMPARE(frmMain->Label7->text(), QStringLiteral("0"));
    }
}

void TstSummary::routeCountersFollowTheReceipt() {
    m_inst = std::make_unique<Installation>();
    QVERIFY(m_inst->isValid());
    // Two receipts; only "r01" matches the rows' route R01 when letter case is ignored, so its 12
    // bags must show and the 5 of R02 must not.
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 5);
    m_inst->addBagReceipt(QStringLiteral("r01"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 12);
    // Three rows on route R01, each counting ten one-baht coins, giving 3 rows and a total of 30.
    for (int i = 1; i <= 3; ++i)
        m_inst->addCountRow(Installation::countRow(i, QString::number(1000 + i), QStringLiteral("R01"),
                                                   QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 10));
    makeWindow();
    // The receipt is found without regard to letter case and shown as stored.
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("r01"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("12"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("3"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("30"));

    // A last row of a route without a receipt leaves route and bag counters as they were.
    frmMain->Label4->setText(QStringLiteral("X"));
    frmMain->Label5->setText(QStringLiteral("Y"));
    frmMain->Label7->setText(QStringLiteral("Z"));
    // Row 4 is on route R09, which has no receipt, and holds two thousand-baht notes: 30 + 2000
    // gives the 2,030 checked below.
    m_inst->addCountRow(Installation::countRow(4, QStringLiteral("2000"), QStringLiteral("R09"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 0, 0, 0, 0,
                                               0, 0, 0, 0, 2));
    // The count query is refreshed before current_grantotal so that it sees the new row. The
    // window is not rebuilt, so the X, Y and Z texts survive unless current_grantotal writes over
    // them.
    DmQ740->QrCount->refresh();
    DmQ740->current_grantotal();
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("X"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("Y"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("Z"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("2,030"));
}

void TstSummary::memoShowsLastRowAndKeepsTextOnBadRow() {
    m_inst = std::make_unique<Installation>();
    QVERIFY(m_inst->isValid());
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 1));
    // This row holds the nine example counts, so the memo must equal the example booth's lines.
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("1234"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 12, 3, 0, 7,
                                               1, 0, 2, 0, 1));
    makeWindow();
    // show_updatedata writes the summary of the last count row into the memo.
    DmQ740->show_updatedata();
    const QString shown = frmMain->Memo1->toPlainText();
    // The memo shows each line break as "\n", so the text ends with one after the note total.
    QCOMPARE(shown, countSummaryLines(boothExample()).join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // A row whose count field holds no value: the conversion error, and the memo keeps its text.
    QVariantMap bad = Installation::countRow(3, QStringLiteral("3333"), QStringLiteral("R01"),
                                             QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"));
    // With Coin5 removed, the row gives an empty text for that count, and conversion fails on "".
    bad.remove(QStringLiteral("Coin5"));
    m_inst->addCountRow(bad);
    try {
        DmQ740->show_updatedata();
        QFAIL("no conversion error");
    } catch (const plat::EConvertError& e) {
        QCOMPARE(e.message(), QStringLiteral("'' is not a valid integer value"));
    }
    // The error is thrown before the memo is written, so it still holds the previous summary.
    QCOMPARE(frmMain->Memo1->toPlainText(), shown);

    // An empty count table leaves the memo alone.
    m_inst->exec(QStringLiteral("delete from Tbcount"));
    // With no rows there is no summary to show, and no error is thrown.
    DmQ740->show_updatedata();
    QCOMPARE(frmMain->Memo1->toPlainText(), shown);
}

void TstSummary::portPaneFollowsLink() {
    m_inst = std::make_unique<Installation>();
    QVERIFY(m_inst->isValid());
    Pty pty;
    QVERIFY(pty.isValid());
    {
        // Maps COM7 to the pseudo-terminal in the installation folder's ovex.ini, so port number 7
        // opens a device that exists.
        QFile ini(m_inst->folder() + QStringLiteral("/ovex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Ports]\nCOM7=" + pty.devicePath().toUtf8() + "\n");
    }
    // Loaded before the window is made, so the data module's links see the port mapping.
    plat::PlatformSettings::load(m_inst->folder());
    makeWindow();
    // With no link open, all three panes start red with glyph 1.
    for (GlyphStatusPane* pane : {frmMain->s_m1, frmMain->s_m2, frmMain->s_m3}) {
        QCOMPARE(pane->color(), QColor(Qt::red));
        QCOMPARE(pane->glyphIndex(), 1);
    }

    DmQ740->VaComm2->setPortNumber(7);
    QVERIFY(DmQ740->VaComm2->open());
    frmMain->show_KEYPADconnect_status();
    // Once VaComm2 is open, s_m2 turns green with glyph 0.
    QCOMPARE(frmMain->s_m2->color(), QColor(0, 255, 0));
    QCOMPARE(frmMain->s_m2->glyphIndex(), 0);
    QCOMPARE(frmMain->s_m1->glyphIndex(), 1); // the other panes stay as they were

    DmQ740->VaComm2->close();
    frmMain->show_KEYPADconnect_status();
    // The closed link brings s_m2 back to pure red, which equals the Qt::red it started with.
    QCOMPARE(frmMain->s_m2->color(), QColor(255, 0, 0));
    QCOMPARE(frmMain->s_m2->glyphIndex(), 1);
}

OVEX_APP_TEST_MAIN(TstSummary)
#include "tst_summary.moc"
