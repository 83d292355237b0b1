/*
 * Qt Test cases for reports::buildPayoutSlip and reports::buildAdvanceSlip, which turn lists of
 * row maps into a plat::ReportDocument whose pages hold text and line items placed in millimetres.
 * Helpers in the anonymous namespace build typical rows and find items by where their box starts,
 * so each check ties an expected value to one spot on the page. Each data-driven test pairs with
 * the _data slot of the same name through QFETCH. Later cases check that long comments and slip
 * numbers keep a slip on one page and inside its boxes, and that texts break into the same lines
 * at print resolution and at every screen zoom.
 */
#include "platform/Report.h"
#include "reports/PayoutSlips.h"
#include "support/ReportChecks.h"

#include <QTest>

namespace {

// Builds one payout row where amounts fill the nine denomination fields in order; QList::value
// gives 0 past the end, so payRow({}) is an all-zero slip and payRow({10}) sets only PayCoin1 to
// 10. The date, slip number and department are fixed so layout tests can look for known strings.
QVariantMap payRow(const QList<int>& amounts, const QString& comment = QString()) {
    // Index i of amounts lands in fields[i]: coins of 1, 2, 5 and 10, then notes of 20 up to 1000.
    static const QStringList fields = {
        QStringLiteral("PayCoin1"),  QStringLiteral("PayCoin2"), QStringLiteral("PayCoin5"),
        QStringLiteral("PayCoin10"), QStringLiteral("PayBN20"),  QStringLiteral("PayBN50"),
        QStringLiteral("PayBN100"),  QStringLiteral("PayBN500"), QStringLiteral("PayBN1000")};
    QVariantMap row;
    for (int i = 0; i < fields.size(); ++i)
        row.insert(fields.at(i), amounts.value(i));
    row.insert(QStringLiteral("PDate"), QStringLiteral("2024/03/05"));
    row.insert(QStringLiteral("PayNum"), QStringLiteral("ST/ACC"));
    // Left empty so the preparer's name box is drawn with no text, as payoutEmptyFields checks at
    // (52, 190).
    row.insert(QStringLiteral("Loginname"), QString());
    row.insert(QStringLiteral("Department"), QStringLiteral("ACC"));
    row.insert(QStringLiteral("Comment"), comment);
    return row;
}

// Advance row drawn from a source of 10000, with amount as the remainder; spend 1500 gives amount
// 8500.
QVariantMap advanceRow(int spend) {
    return {{QStringLiteral("source"), 10000},
            {QStringLiteral("spend"), spend},
            {QStringLiteral("amount"), 10000 - spend},
            {QStringLiteral("spend_date"), QStringLiteral("2024/03/05")},
            {QStringLiteral("spend_time"), QStringLiteral("09:15:30")},
            {QStringLiteral("spend_code"), QStringLiteral("ST-ACC-00012")},
            {QStringLiteral("receive_name"), QStringLiteral("สมชาย")},
            {QStringLiteral("comment"), QStringLiteral("ค่าน้ำมัน")}};
}

// Text items of a page whose box starts at (x, y) mm, rounded to whole millimetres.
QStringList textsAt(const plat::ReportPage& page, int x, int y) {
    QStringList out;
    for (const plat::ReportItem& item : page.items) {
        // qRound lets a box starting at 90.6 mm match x 91; line items at the same spot are
        // ignored, and every matching text is returned, so comparing against a one-element list
        // also proves nothing else starts there.
        if (item.kind == plat::ReportItem::Text && qRound(item.rect.x()) == x && qRound(item.rect.y()) == y)
            out << item.text;
    }
    return out;
}

// The text item of a page whose box starts at (x, y) mm, rounded to whole millimetres.
const plat::ReportItem* itemAt(const plat::ReportPage& page, int x, int y) {
    // Returns the first match or nullptr, so callers QVERIFY the pointer before using it.
    for (const plat::ReportItem& item : page.items) {
        if (item.kind == plat::ReportItem::Text && qRound(item.rect.x()) == x && qRound(item.rect.y()) == y)
            return &item;
    }
    return nullptr;
}

// A line item stores its end points as the rect's corners, so (30, 53, 250, 53) is a horizontal
// rule of zero height; each edge may be off by under 0.5 mm.
bool hasLine(const plat::ReportPage& page, double x1, double y1, double x2, double y2) {
    for (const plat::ReportItem& item : page.items) {
        if (item.kind == plat::ReportItem::Line && qAbs(item.rect.left() - x1) < 0.5 &&
            qAbs(item.rect.top() - y1) < 0.5 && qAbs(item.rect.right() - x2) < 0.5 &&
            qAbs(item.rect.bottom() - y2) < 0.5)
            return true;
    }
    return false;
}

} // namespace

// Qt runs each private slot as a test, calling a slot's _data companion first to feed its rows.
class TstPayoutSlips : public QObject {
    Q_OBJECT

private slots:
    void payoutAmounts_data();
    void payoutAmounts();
    void payoutPage();
    void payoutEmptyFields();
    void payoutRowsOnePageEach();
    void advanceAmount_data();
    void advanceAmount();
    void advancePage();
    void payoutSlipStaysOnePage_data();
    void payoutSlipStaysOnePage();
    void advanceCommentWraps_data();
    void advanceCommentWraps();
    void oneLineTextsFit();
    void previewShowsWhatPaperPrints_data();
    void previewShowsWhatPaperPrints();
};

void TstPayoutSlips::payoutAmounts_data() {
    QTest::addColumn<QList<int>>("amounts");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("shown");
    // 1500 sits in the 10-baht coin slot (index 3) and 2000 in the 100-baht note slot (index 6),
    // so the total row shows 3,500.00; payout amounts keep two decimals and thousands separators.
    const QList<int> mixed = {0, 0, 0, 1500, 0, 0, 2000, 0, 0};
    QTest::newRow("total of coins and notes") << mixed << 182 << 113 << "3,500.00";
    QTest::newRow("10-baht coins") << mixed << 74 << 91 << "1,500.00";
    QTest::newRow("100-baht notes") << mixed << 183 << 81 << "2,000.00";
    QTest::newRow("zero amount") << mixed << 74 << 68 << "0.00";
    QTest::newRow("500-baht notes sit a millimetre higher")
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 1500000, 0} << 183 << 88 << "1,500,000.00";
    QTest::newRow("1000-baht notes") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 7000} << 183 << 96 << "7,000.00";
    QTest::newRow("all zero total") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0} << 182 << 113 << "0.00";
    // 1+2+5+10+20+50+100+500+1000 = 1688, so every one of the nine fields must enter the total.
    QTest::newRow("sum of all nine") << QList<int>{1, 2, 5, 10, 20, 50, 100, 500, 1000} << 182 << 113 << "1,688.00";
}

void TstPayoutSlips::payoutAmounts() {
    QFETCH(QList<int>, amounts);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, shown);
    const plat::ReportDocument doc = reports::buildPayoutSlip({payRow(amounts)});
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(textsAt(doc.pages.at(0), x, y), QStringList{shown});
}

void TstPayoutSlips::payoutPage() {
    // Zero amounts with a Thai comment, to place the comment box and the fixed labels.
    const plat::ReportDocument doc = reports::buildPayoutSlip({payRow({}, QStringLiteral("เบิกเพื่อแลก"))});
    const plat::ReportPage& page = doc.pages.at(0);
    // A4 landscape in millimetres.
    QCOMPARE(page.sizeMm, QSizeF(297, 210));
    QCOMPARE(textsAt(page, 91, 15), QStringList{QStringLiteral("รายงานการเบิก")});
    QCOMPARE(textsAt(page, 72, 27), QStringList{QStringLiteral("2024/03/05")});
    QCOMPARE(textsAt(page, 72, 33), QStringList{QStringLiteral("ST/ACC")});
    QCOMPARE(textsAt(page, 34, 129), QStringList{QStringLiteral("เบิกเพื่อแลก")});
    QCOMPARE(textsAt(page, 202, 179), QStringList{QStringLiteral("ACC")});
    QCOMPARE(textsAt(page, 151, 112), QStringList{QStringLiteral("รวมเงินที่เบิก")});
    QCOMPARE(textsAt(page, 50, 91), QStringList{QStringLiteral("เหรียญ 10 บาท")});
    QCOMPARE(textsAt(page, 152, 96), QStringList{QStringLiteral("ธนบัตร 1000 บาท")});
    const plat::ReportItem* title = page.findText(QStringLiteral("รายงานการเบิก"));
    QVERIFY(title->bold);
    QCOMPARE(title->fontSize, 20.0);
    QCOMPARE(title->fontFamily, QStringLiteral("BrowalliaUPC"));
    const plat::ReportItem* footer = page.findText(QStringLiteral("Page 1"));
    QVERIFY(footer);
    QCOMPARE(footer->fontFamily, QStringLiteral("Arial"));
    // The footer must sit within the last 10 mm of the page; 0.01 allows for floating-point
    // rounding.
    QVERIFY(footer->rect.bottom() <= 210.01 && footer->rect.bottom() > 200);
    QVERIFY(hasLine(page, 30, 53, 250, 53));
    QVERIFY(hasLine(page, 30, 62, 250, 62));
    QVERIFY(hasLine(page, 131, 53, 131, 110));
    QVERIFY(hasLine(page, 249, 128, 249, 146));
    for (const plat::ReportItem& item : page.items)
        QVERIFY2(item.rect.bottom() <= 210.01, qPrintable(item.text));
}

void TstPayoutSlips::payoutEmptyFields() {
    // Copies the page, because the document is a temporary gone at the end of this statement; a
    // reference here would dangle.
    const plat::ReportPage page = reports::buildPayoutSlip({payRow({})}).pages.at(0);
    // The comment box and the preparer's name are there, empty.
    QCOMPARE(textsAt(page, 34, 129), QStringList{QString()});
    QCOMPARE(textsAt(page, 52, 190), QStringList{QString()});
    QCOMPARE(textsAt(page, 27, 190), QStringList{QStringLiteral("ผู้จัดทำ")});
    // The rules above and below the comment box are drawn even when the comment is empty.
    QVERIFY(hasLine(page, 30, 128, 250, 128));
    QVERIFY(hasLine(page, 30, 146, 250, 146));
}

void TstPayoutSlips::payoutRowsOnePageEach() {
    // An overlong comment on the first row must not spill over, so three rows give exactly three
    // pages.
    const QString longComment = QString(QStringLiteral("หมายเหตุยาว ")).repeated(80);
    const plat::ReportDocument doc = reports::buildPayoutSlip({payRow({10}, longComment), payRow({20}), payRow({30})});
    QCOMPARE(doc.pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        // Rows hold 10, 20 and 30 in PayCoin1, so page p shows (p + 1) * 10 as "10.00", "20.00",
        // "30.00".
        QCOMPARE(textsAt(doc.pages.at(p), 74, 68), QStringList{QStringLiteral("%1.00").arg((p + 1) * 10)});
        QCOMPARE(textsAt(doc.pages.at(p), 91, 15), QStringList{QStringLiteral("รายงานการเบิก")});
        QVERIFY(doc.pages.at(p).findText(QStringLiteral("Page %1").arg(p + 1)));
    }
}

void TstPayoutSlips::advanceAmount_data() {
    QTest::addColumn<int>("spend");
    QTest::addColumn<QString>("shown");
    // Advance amounts show whole numbers with separators and no decimals, unlike payout amounts.
    QTest::newRow("thousands, no decimals") << 1500 << "1,500";
    QTest::newRow("small") << 5 << "5";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("millions") << 1234567 << "1,234,567";
}

void TstPayoutSlips::advanceAmount() {
    QFETCH(int, spend);
    QFETCH(QString, shown);
    const plat::ReportDocument doc = reports::buildAdvanceSlip({advanceRow(spend)});
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(textsAt(doc.pages.at(0), 89, 59), QStringList{shown});
}

void TstPayoutSlips::advancePage() {
    const plat::ReportDocument doc = reports::buildAdvanceSlip({advanceRow(1500)});
    const plat::ReportPage& page = doc.pages.at(0);
    // The advance slip has its own 200 by 130 mm page.
    QCOMPARE(page.sizeMm, QSizeF(200, 130));
    QCOMPARE(textsAt(page, 59, 9), QStringList{QStringLiteral("ใบเบิกเงินสาขา")});
    QCOMPARE(textsAt(page, 118, 11), QStringList{QStringLiteral("เลขที่ ST-ACC-00012")});
    QCOMPARE(textsAt(page, 72, 22), QStringList{QStringLiteral("ค่าน้ำมัน")});
    QCOMPARE(textsAt(page, 27, 30), QStringList{QStringLiteral("วัที่รับเงิน")});
    QCOMPARE(textsAt(page, 72, 30), QStringList{QStringLiteral("2024/03/05")});
    QCOMPARE(textsAt(page, 136, 30), QStringList{QStringLiteral("09:15:30")});
    QCOMPARE(textsAt(page, 43, 114), QStringList{QStringLiteral("ห้องเหรียญ")});
    QVERIFY(hasLine(page, 17, 81, 94, 81));
    QVERIFY(hasLine(page, 115, 81, 192, 81));
    QVERIFY(hasLine(page, 141, 100, 192, 100));
    QVERIFY(hasLine(page, 17, 113, 94, 113));
    // No page footer on the advance slip.
    for (const QString& text : page.texts())
        QVERIFY(!text.startsWith(QStringLiteral("Page")));
    for (const plat::ReportItem& item : page.items)
        QVERIFY2(item.rect.bottom() <= 130.01, qPrintable(item.text));
}

// Each slip is one page whatever its comment and slip number: the comment shows every line within its box, a
// comment longer than the box holds is cut with a visible "...", a long slip number is drawn smaller on its line.
void TstPayoutSlips::payoutSlipStaysOnePage_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("slipNumber");
    QTest::addColumn<bool>("commentWhole");

    // Four stored lines joined by CRLF; the drawn text is expected with plain LF breaks.
    const QString fourLines = QStringLiteral("ค่าน้ำมันรถขนเหรียญ เส้นทาง R01 ถึง R05\r\nค่าทางด่วน ขาไปและขากลับ\r\n"
                                             "ค่าจอดรถที่ตลาด\r\nเบิกโดยหัวหน้าสาขา ตามใบสั่งที่ 12");
    // A 33-character number, to check it is drawn smaller rather than overflowing its line at (72,
    // 33).
    const QString slip33 = QStringLiteral("BANGKOK-CENTRAL/ACCOUNTING-DEPT-1");
    QTest::newRow("four-line comment") << fourLines << "ST/ACC" << true;
    QTest::newRow("33-character slip number") << "" << slip33 << true;
    QTest::newRow("both") << fourLines << slip33 << true;
    QTest::newRow("comment longer than the box holds")
        << QString(QStringLiteral("หมายเหตุยาว ")).repeated(80) << "ST/ACC" << false;
}

void TstPayoutSlips::payoutSlipStaysOnePage() {
    QFETCH(QString, comment);
    QFETCH(QString, slipNumber);
    QFETCH(bool, commentWhole);
    QVariantMap row = payRow({10, 0, 0, 0, 0, 0, 100}, comment);
    row.insert(QStringLiteral("PayNum"), slipNumber);
    const plat::ReportDocument doc = reports::buildPayoutSlip({row});
    QCOMPARE(doc.pages.size(), 1);
    const plat::ReportPage& page = doc.pages.first();
    for (const plat::ReportItem& item : page.items)
        QVERIFY2(item.rect.bottom() <= 210.01, qPrintable(item.text));

    const plat::ReportItem* shown = itemAt(page, 34, 129);
    QVERIFY(shown);
    // The height the text needs at its font must fit its box, or some lines would be cut off.
    QVERIFY2(plat::ReportBuilder::textHeight(*shown) <= shown->rect.height(), "the comment is clipped");
    QString expected = comment;
    // The builder shows CRLF as LF, so the expectation is normalised the same way.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (commentWhole) {
        QCOMPARE(shown->text, expected);
    } else {
        QVERIFY(shown->text.endsWith(QStringLiteral("...")));
        // Dropping the three dots must leave a prefix of the stored comment, so only the tail is
        // cut.
        QVERIFY(expected.startsWith(shown->text.chopped(3)));
        QVERIFY(shown->text.size() > 100); // cut at the end of the box, not at its start
    }
    const plat::ReportItem* number = itemAt(page, 72, 33);
    QVERIFY(number);
    QCOMPARE(number->text, slipNumber);
    // The slip number's width at its drawn size fits its box; together with the exact text check,
    // it is shrunk, not shortened.
    QVERIFY(plat::ReportBuilder::textWidth(*number) <= number->rect.width());
    // An empty list from textsTooWide is the pass condition for every text on the document.
    QVERIFY(textsTooWide(doc).isEmpty());
}

// The advance's comment wraps in its room above the date row and is drawn smaller only as far as its lines need;
// only a comment longer than that room holds is cut, with a visible "...".
void TstPayoutSlips::advanceCommentWraps_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("whole");

    const QString thai57 = QStringLiteral("ค่าน้ำมันรถขนเหรียญเส้นทางสายเหนือและค่าทางด่วนขาไปขากลับ");
    // QString::size counts UTF-16 units, and each Thai letter and mark is one, so the string is 57
    // long; the check guards the length the cases rely on.
    QVERIFY(thai57.size() == 57);
    QTest::newRow("57 characters of Thai without blanks") << thai57 << true;
    QTest::newRow("words with blanks") << QStringLiteral("ค่าน้ำมันรถ เส้นทาง R01 ถึง R05 และค่าทางด่วน ขาไปขากลับ") << true;
    QTest::newRow("two stored lines") << QStringLiteral("ค่าน้ำมันรถขนเหรียญ\r\nค่าทางด่วน") << true;
    // Eight copies, 456 characters, more than the room above the date row holds.
    QTest::newRow("longer than the room holds") << thai57.repeated(8) << false;
}

void TstPayoutSlips::advanceCommentWraps() {
    QFETCH(QString, comment);
    QFETCH(bool, whole);
    QVariantMap row = advanceRow(1500);
    row.insert(QStringLiteral("comment"), comment);
    const plat::ReportDocument doc = reports::buildAdvanceSlip({row});
    QCOMPARE(doc.pages.size(), 1);
    const plat::ReportPage& page = doc.pages.first();
    const plat::ReportItem* shown = itemAt(page, 72, 22);
    QVERIFY(shown);
    // Every line shows, and none runs into the date row, which comes under the comment, clear of the amount row.
    QVERIFY2(plat::ReportBuilder::textHeight(*shown) <= shown->rect.height(), "the comment is clipped");
    const plat::ReportItem* date = page.findText(QStringLiteral("2024/03/05"));
    QVERIFY(date);
    // The date's top may not be above the comment's bottom, with 0.01 mm slack.
    QVERIFY(date->rect.top() >= shown->rect.bottom() - 0.01);
    QCOMPARE(qRound(date->rect.left()), 72);
    // y 59 is where the amount row starts, as advanceAmount reads the spend at (89, 59).
    QVERIFY(date->rect.bottom() <= 59);
    // Two lines of its own, or one text wrapped over two lines rather than drawn small on one.
    plat::ReportItem oneLine = *shown;
    // A copy with wrapping off and breaks turned to spaces measures one line; the wrapped height
    // over 1.5 times that means at least two lines are drawn.
    oneLine.wordWrap = false;
    oneLine.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVERIFY2(plat::ReportBuilder::textHeight(*shown) > 1.5 * plat::ReportBuilder::textHeight(oneLine),
             "the comment is not wrapped");
    QString expected = comment;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (whole) {
        QCOMPARE(shown->text, expected);
    } else {
        QVERIFY(shown->text.endsWith(QStringLiteral("...")));
        QVERIFY(expected.startsWith(shown->text.chopped(3)));
        // More than 57 characters kept means the cut falls after the first copy, near the end of
        // the room.
        QVERIFY(shown->text.size() > 57);
    }
}

// Rendered slips with ordinary values: no text meant for one line wraps or outgrows its box.
void TstPayoutSlips::oneLineTextsFit() {
    // Amounts up to 10000 in every field and a filled preparer name, the widest ordinary values.
    QVariantMap pay = payRow({10, 20, 50, 100, 200, 500, 1000, 5000, 10000}, QStringLiteral("ค่าน้ำมัน"));
    pay.insert(QStringLiteral("Loginname"), QStringLiteral("สมศรี"));
    // Both builders' documents go through the same check in one loop.
    for (const plat::ReportDocument& doc :
         {reports::buildPayoutSlip({pay}), reports::buildAdvanceSlip({advanceRow(1500)})}) {
        const QStringList tooWide = textsTooWide(doc);
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral("; "))));
    }
}

// The preview draws what the paper prints: at every zoom each text of a slip shows the lines it has on paper, none
// of it cut; a long comment is whole at the slip's own size.
void TstPayoutSlips::previewShowsWhatPaperPrints_data() {
    QTest::addColumn<bool>("advance");
    QTest::addColumn<QString>("comment");
    const QString weekly = QStringLiteral("ค่าใช้จ่ายเบ็ดเตล็ดของห้องนับเหรียญประจำสัปดาห์ที่ 50");
    QTest::newRow("advance, long comment") << true << weekly;
    QTest::newRow("advance, comment with blanks")
        << true << QStringLiteral("ค่าน้ำมันรถ เส้นทาง R01 ถึง R05 และค่าทางด่วน ขาไปขากลับ");
    QTest::newRow("advance, short comment") << true << QStringLiteral("ค่าน้ำมัน");
    QTest::newRow("payout, long comment") << false << weekly.repeated(4);
}

void TstPayoutSlips::previewShowsWhatPaperPrints() {
    QFETCH(bool, advance);
    QFETCH(QString, comment);
    QVariantMap row = advance ? advanceRow(1500) : payRow({10, 0, 0, 0, 0, 0, 100}, comment);
    // For an advance this replaces the row's comment with the case's; the payout row already has
    // it under Comment.
    row.insert(QStringLiteral("comment"), comment);
    const plat::ReportDocument doc = advance ? reports::buildAdvanceSlip({row}) : reports::buildPayoutSlip({row});
    QCOMPARE(doc.pages.size(), 1);
    const plat::ReportPage& page = doc.pages.first();

    // At 1200 dots per inch linesDrawn gives, for each text in page order, the lines it breaks
    // into, so its size must match page.texts().
    const QList<QStringList> paper = linesDrawn(page, 1200);
    const QStringList texts = page.texts();
    QCOMPARE(paper.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // Spaces and breaks are removed from both sides because wrapping may drop a space where a
        // line breaks; equality then means no character was cut.
        QString shown = paper.at(i).join(QString());
        shown.remove(QLatin1Char(' '));
        QString whole = texts.at(i);
        whole.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
        QVERIFY2(shown == whole, qPrintable(QStringLiteral("on paper: %1").arg(paper.at(i).join(QLatin1Char('|')))));
    }
    // The preview at its zooms on a screen of 96 dots per inch.
    for (const double zoom : {0.5, 0.75, 1.0, 1.25, 1.3, 1.5, 2.0}) {
        const QList<QStringList> screen = linesDrawn(page, 96 * zoom);
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(screen.at(i) == paper.at(i),
                     qPrintable(QStringLiteral("zoom %1: %2 against paper %3")
                                    .arg(zoom)
                                    .arg(screen.at(i).join(QLatin1Char('|')), paper.at(i).join(QLatin1Char('|')))));
    }
    if (advance) {
        const plat::ReportItem* shown = itemAt(page, 72, 22);
        QVERIFY(shown);
        QCOMPARE(shown->text, comment);
        // The advance comment keeps its 16 pt size, so wrapping, not shrinking, makes it fit.
        QCOMPARE(shown->fontSize, 16.0); // the slip's size, not shrunk out of reading
    }
}

// QTEST_MAIN supplies main to run every slot; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_MAIN(TstPayoutSlips)

#include "tst_payoutslips.moc"
