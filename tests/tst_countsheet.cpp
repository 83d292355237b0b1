// The route count sheet: its table lines, column sums and grand totals, wrapped rows, page breaks, the rows read
// from a dataset, the preview and a PDF.
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "reports/RouteCountSheet.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"
#include "support/ReportChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <array>
#include <memory>

namespace {

const QDate kPrepared(2024, 1, 6);
constexpr std::array<double, 19> kBounds = {6.4,   14.7,  29.9,  43.0,  65.4,  141.2, 152.0, 162.8, 173.6, 184.4,
                                            195.5, 206.3, 217.4, 227.9, 237.9, 248.7, 260.4, 275.6, 288.4};

QVariantMap row(int index, const QString& booth, const QString& route = QStringLiteral("R01"),
                const QString& pickup = QStringLiteral("2024/01/05")) {
    return Installation::countRow(index, booth, route, pickup, QStringLiteral("2024/01/06"));
}

// The text of the column (0-based) of the table line whose top is at rowTop; "<none>" when the cell is absent.
QString cell(const plat::ReportPage& page, double rowTop, int column) {
    const double left = column == 4 ? 66.0 : kBounds.at(size_t(column));
    const double right = column == 4 ? 66.0 + 88.7 : kBounds.at(size_t(column) + 1);
    for (const plat::ReportItem& item : page.items) {
        if (item.kind != plat::ReportItem::Text)
            continue;
        if (item.rect.left() >= left - 0.05 && item.rect.right() <= right + 0.05 && item.rect.top() >= rowTop &&
            item.rect.top() < rowTop + 2)
            return item.text;
    }
    return QStringLiteral("<none>");
}

// Top of the table line of a booth: its booth cell sits 0.3 mm below it.
double rowTop(const plat::ReportPage& page, const QString& booth) {
    for (const plat::ReportItem& item : page.items)
        if (item.kind == plat::ReportItem::Text && item.text == booth && item.rect.left() >= kBounds[1] - 0.05 &&
            item.rect.right() <= kBounds[2] + 0.05)
            return item.rect.top() - 0.3;
    return -1;
}

// The text placed at (x, y) of a band whose label is at labelTop, within [left, right].
QString textAt(const plat::ReportPage& page, double left, double right, double top) {
    for (const plat::ReportItem& item : page.items)
        if (item.kind == plat::ReportItem::Text && item.rect.left() >= left - 0.05 &&
            item.rect.right() <= right + 0.05 && qAbs(item.rect.top() - top) < 0.05)
            return item.text;
    return QStringLiteral("<none>");
}

// Adds rows count rows 1..rows of route R01 in one statement: booth "B" and the index, one 1-baht coin and one
// 100-baht note each.
void addManyCountRows(Installation& inst, int rows) {
    inst.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                             "INSERT INTO Tbcount (\"Index\", BoothID, Route_Name, Route_OptName, Location, "
                             "Pickup_Date, Coin1, BN100, AmountCoin, AmountBN, Total, Adj) "
                             "SELECT i, 'B' || i, 'R01', 'สมชาย', 'ตลาดสด', '2024/01/05', 1, 1, 1, 100, 101, 0 FROM n"),
              {rows});
}

int pageOfText(const plat::ReportDocument& doc, const QString& text) {
    for (int p = 0; p < doc.pages.size(); ++p)
        if (doc.pages.at(p).findText(text))
            return p;
    return -1;
}

} // namespace

class TestCountSheet : public QObject {
    Q_OBJECT
private slots:
    void tableLine();
    void numberCells_data();
    void numberCells();
    void sumsAndTotals_data();
    void sumsAndTotals();
    void severalRoutes();
    void longLocationGrowsRow();
    void pageBreaks();
    void noRows();
    void rowsFromDataset();
    void previewAndPdf();
    void oneLineTextsFit();
    void datasetSheetReadsRowsPageByPage();
    void previewShowsFirstPageWithoutReadingEveryRow();
    void pdfNamedPerRouteAndAskedInThaiBeforeReplacing();
};

void TestCountSheet::tableLine() {
    QVariantMap r = row(7, QStringLiteral("1234"));
    r[QStringLiteral("BoothType")] = QStringLiteral("Snack");
    r[QStringLiteral("Location")] = QStringLiteral("ตลาดสด");
    r[QStringLiteral("Coin1")] = 3;
    r[QStringLiteral("Coin2")] = 2;
    r[QStringLiteral("Coin5")] = 1;
    r[QStringLiteral("Coin10")] = 4;
    r[QStringLiteral("BN20")] = 5;
    r[QStringLiteral("BN50")] = 6;
    r[QStringLiteral("BN100")] = 1;
    r[QStringLiteral("BN500")] = 8;
    r[QStringLiteral("BN1000")] = 9;
    r[QStringLiteral("AmountCoin")] = 52;
    r[QStringLiteral("AmountBN")] = 13500;
    r[QStringLiteral("Total")] = 13552;
    r[QStringLiteral("Adj")] = 0;
    const plat::ReportDocument doc = reports::buildRouteCountSheet({r}, kPrepared);
    QCOMPARE(doc.pages.size(), 1);
    const plat::ReportPage& page = doc.pages.first();
    QCOMPARE(page.sizeMm, QSizeF(297, 210));
    const double top = rowTop(page, QStringLiteral("1234"));
    QVERIFY(top > 0);
    const QStringList expected = {"7", "1234", "R01", "Snack", "ตลาดสด", "3",  "2",      "1",      "4",
                                  "5", "6",    "1",   "8",     "9",      "52", "13,500", "13,552", "0"};
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(cell(page, top, c), expected.at(c));

    // Heading, route line and column header of the first page.
    QVERIFY(page.findText(QStringLiteral("รายงานสรุปการนับเหรียญ")));
    QVERIFY(page.findText(QStringLiteral("2024/01/05"))); // service date of the row
    QVERIFY(page.findText(QStringLiteral("2024/01/06"))); // the day the sheet is prepared
    QVERIFY(page.findText(QStringLiteral("สมชาย")));      // the route's staff
    QVERIFY(page.findText(QStringLiteral("เหรียญดี\n(เหรียญ)")));
    QVERIFY(page.findText(QStringLiteral("Page 1")));
}

void TestCountSheet::numberCells_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << QVariant(0) << "0";
    QTest::newRow("three digits") << QVariant(999) << "999";
    QTest::newRow("thousands") << QVariant(1234) << "1,234";
    QTest::newRow("millions") << QVariant(1234567) << "1,234,567";
    QTest::newRow("negative") << QVariant(-1500) << "-1,500";
    QTest::newRow("stored as text") << QVariant(QStringLiteral("2500")) << "2,500";
    QTest::newRow("no value") << QVariant() << "";
}

// Every number column (counts, values and the adjustment) uses the same pattern.
void TestCountSheet::numberCells() {
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    const QStringList fields = {"Coin1", "Coin2",  "Coin5",      "Coin10",   "BN20",  "BN50", "BN100",
                                "BN500", "BN1000", "AmountCoin", "AmountBN", "Total", "Adj"};
    for (int i = 0; i < fields.size(); ++i) {
        QVariantMap r = row(1, QStringLiteral("1234"));
        r[fields.at(i)] = value;
        const plat::ReportPage page = reports::buildRouteCountSheet({r}, kPrepared).pages.first();
        QCOMPARE(cell(page, rowTop(page, QStringLiteral("1234")), 5 + i), shown);
    }
}

void TestCountSheet::sumsAndTotals_data() {
    QTest::addColumn<QList<int>>("coin1PerRow");
    QTest::addColumn<QList<int>>("bn100PerRow");
    QTest::addColumn<QString>("coin1Sum");
    QTest::addColumn<QString>("coin1Value");
    QTest::addColumn<QString>("bn100Sum");
    QTest::addColumn<QString>("bn100Value");
    QTest::addColumn<QString>("grandTotal");
    QTest::newRow("one row") << QList<int>{1234} << QList<int>{0} << "1,234"
                             << "1,234"
                             << "0"
                             << "0"
                             << "1,234.00";
    QTest::newRow("over rows") << QList<int>{1000, 200, 34} << QList<int>{1, 2, 3} << "1,234"
                               << "1,234"
                               << "6"
                               << "600"
                               << "1,834.00";
    QTest::newRow("large") << QList<int>{500000, 500000} << QList<int>{10000, 2500} << "1,000,000"
                           << "1,000,000"
                           << "12,500"
                           << "1,250,000"
                           << "2,250,000.00";
}

// Column sums in pieces and in baht run over every row; the grand totals add the stored row values.
void TestCountSheet::sumsAndTotals() {
    QFETCH(QList<int>, coin1PerRow);
    QFETCH(QList<int>, bn100PerRow);
    QFETCH(QString, coin1Sum);
    QFETCH(QString, coin1Value);
    QFETCH(QString, bn100Sum);
    QFETCH(QString, bn100Value);
    QFETCH(QString, grandTotal);
    QList<QVariantMap> rows;
    for (int i = 0; i < coin1PerRow.size(); ++i)
        rows.append(Installation::countRow(i + 1, QStringLiteral("B%1").arg(i), QStringLiteral("R01"),
                                           QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"),
                                           coin1PerRow.at(i), 0, 0, 0, 0, 0, bn100PerRow.at(i)));
    // One row carries an adjustment that the stored totals do not include: the grand totals are not recomputed.
    rows[0][QStringLiteral("Coin2")] = 7;
    const plat::ReportDocument doc = reports::buildRouteCountSheet(rows, kPrepared);
    const plat::ReportPage& page = doc.pages.last();

    const plat::ReportItem* label = page.findText(QStringLiteral("รวมจำนวนเหรียญ - ธนบัตร"));
    QVERIFY(label);
    const double bandTop = label->rect.top() - 1.9;
    QCOMPARE(textAt(page, kBounds[5], kBounds[6], bandTop + 1.9), coin1Sum);
    QCOMPARE(textAt(page, kBounds[5], kBounds[6], bandTop + 8.9), coin1Value);
    QCOMPARE(textAt(page, kBounds[6], kBounds[7], bandTop + 1.9), QStringLiteral("7"));
    QCOMPARE(textAt(page, kBounds[6], kBounds[7], bandTop + 8.9), QStringLiteral("14"));
    QCOMPARE(textAt(page, kBounds[11], kBounds[12], bandTop + 1.9), bn100Sum);
    QCOMPARE(textAt(page, kBounds[11], kBounds[12], bandTop + 8.9), bn100Value);
    // No sums under the value columns.
    QCOMPARE(textAt(page, kBounds[14], kBounds[18], bandTop + 1.9), QStringLiteral("<none>"));

    const plat::ReportItem* total = page.findText(QStringLiteral("รวมทั้งสิ้น"));
    QVERIFY(total);
    QCOMPARE(textAt(page, 51.9, 74.9, total->rect.top()), grandTotal);
    const plat::ReportItem* coins = page.findText(QStringLiteral("รวมูลค่าเงินเหรียญ"));
    QVERIFY(coins);
    QCOMPARE(textAt(page, 51.9, 74.9, coins->rect.top()), coin1Value + QStringLiteral(".00"));
}

// Rows of several routes: the route line names the first row's route and staff only; sums cover every row.
void TestCountSheet::severalRoutes() {
    QVariantMap a = row(1, QStringLiteral("1111"), QStringLiteral("R01"));
    QVariantMap b = row(2, QStringLiteral("2222"), QStringLiteral("R02"));
    a[QStringLiteral("Coin10")] = 3;
    b[QStringLiteral("Coin10")] = 4;
    b[QStringLiteral("Route_OptName")] = QStringLiteral("สมหญิง");
    const plat::ReportPage page = reports::buildRouteCountSheet({a, b}, kPrepared).pages.first();
    const plat::ReportItem* routeCaption = page.findText(QStringLiteral("Routh"));
    QVERIFY(routeCaption);
    QCOMPARE(textAt(page, 117.3, 160.3, routeCaption->rect.top()), QStringLiteral("R01"));
    QCOMPARE(textAt(page, 196.9, 239.9, routeCaption->rect.top()), QStringLiteral("สมชาย"));
    QVERIFY(!page.findText(QStringLiteral("สมหญิง")));
    const plat::ReportItem* label = page.findText(QStringLiteral("รวมจำนวนเหรียญ - ธนบัตร"));
    QVERIFY(label);
    QCOMPARE(textAt(page, kBounds[8], kBounds[9], label->rect.top()), QStringLiteral("7"));
    QCOMPARE(textAt(page, kBounds[8], kBounds[9], label->rect.top() + 7.0), QStringLiteral("70"));
}

// A location longer than its box wraps, and the rules of its row and the next row move down with it.
void TestCountSheet::longLocationGrowsRow() {
    QVariantMap longRow = row(1, QStringLiteral("1111"));
    longRow[QStringLiteral("Location")] =
        QStringLiteral("อาคารสำนักงานใหญ่ ชั้นล่าง ด้านหน้าทางเข้าลานจอดรถ ติดกับร้านกาแฟ ตรงข้ามตู้เอทีเอ็ม "
                       "ใกล้ประตูทางออกฉุกเฉินฝั่งทิศตะวันออกของอาคาร");
    const QList<QVariantMap> rows = {longRow, row(2, QStringLiteral("2222")), row(3, QStringLiteral("3333"))};
    const plat::ReportPage page = reports::buildRouteCountSheet(rows, kPrepared).pages.first();
    const double first = rowTop(page, QStringLiteral("1111"));
    const double second = rowTop(page, QStringLiteral("2222"));
    const double third = rowTop(page, QStringLiteral("3333"));
    QVERIFY(first > 0 && second > 0 && third > 0);
    const double grown = second - first;
    QVERIFY2(grown > 6.4 + 2, qPrintable(QString::number(grown)));
    QCOMPARE(qRound((third - second) * 10), 64);

    // Every column rule of the grown row runs its whole height.
    int fullRules = 0;
    for (const plat::ReportItem& item : page.items)
        if (item.kind == plat::ReportItem::Line && qFuzzyCompare(item.rect.top(), first) &&
            qAbs(item.rect.bottom() - second) < 0.01 && qFuzzyCompare(item.rect.left(), item.rect.right()))
            ++fullRules;
    QCOMPARE(fullRules, int(kBounds.size()));
}

// Rows that do not fit continue on further pages with the heading, the column header and the page number; the
// route line, sums and totals print once. Each page's heading shows the service date of its first row.
void TestCountSheet::pageBreaks() {
    QList<QVariantMap> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append(row(i, QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("R01"),
                        QStringLiteral("2024/01/%1").arg(i, 2, 10, QLatin1Char('0'))));
    const plat::ReportDocument doc = reports::buildRouteCountSheet(rows, kPrepared);
    QVERIFY(doc.pages.size() >= 3);
    int seen = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const plat::ReportPage& page = doc.pages.at(p);
        QVERIFY(page.findText(QStringLiteral("รายงานสรุปการนับเหรียญ")));
        QVERIFY(page.findText(QStringLiteral("หมายเลขตู้")));
        QVERIFY(page.findText(QStringLiteral("Page %1").arg(p + 1)));
        QCOMPARE(bool(page.findText(QStringLiteral("Routh"))), p == 0);
        // The heading's service date is the one of the first row laid out on the page.
        const plat::ReportItem* dateCaption = page.findText(QStringLiteral("วันที่ไขเหรียญ"));
        QVERIFY(dateCaption);
        const QString firstBooth = QStringLiteral("B%1").arg(seen + 1, 3, 10, QLatin1Char('0'));
        QVERIFY2(page.findText(firstBooth), qPrintable(firstBooth));
        QCOMPARE(textAt(page, 123.7, 158.9, dateCaption->rect.top()), rows.at(seen).value("Pickup_Date").toString());
        // Nothing is drawn over the page number.
        const plat::ReportItem* number = page.findText(QStringLiteral("Page %1").arg(p + 1));
        for (const plat::ReportItem& item : page.items)
            if (&item != number && item.kind == plat::ReportItem::Text)
                QVERIFY(item.rect.top() < number->rect.top());
        for (int i = seen; i < rows.size() && page.findText(rows.at(i).value("BoothID").toString()); ++i)
            ++seen;
    }
    QCOMPARE(seen, rows.size());
    QCOMPARE(doc.texts().count(QStringLiteral("รวมจำนวนเหรียญ - ธนบัตร")), 1);
    QCOMPARE(doc.texts().count(QStringLiteral("รวมทั้งสิ้น")), 1);
    QCOMPARE(pageOfText(doc, QStringLiteral("รวมทั้งสิ้น")), doc.pages.size() - 1);
}

// An empty dataset still gives one page with the headings and zero sums.
void TestCountSheet::noRows() {
    const plat::ReportDocument doc = reports::buildRouteCountSheet({}, kPrepared);
    QCOMPARE(doc.pages.size(), 1);
    const plat::ReportPage& page = doc.pages.first();
    const plat::ReportItem* total = page.findText(QStringLiteral("รวมทั้งสิ้น"));
    QVERIFY(total);
    QCOMPARE(textAt(page, 51.9, 74.9, total->rect.top()), QStringLiteral("0.00"));
    QVERIFY(page.findText(QStringLiteral("Page 1")));
}

// Rows come from an archive-like table in table order, fields matched without regard to letter case, and the
// cursor stays where it was.
void TestCountSheet::rowsFromDataset() {
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    inst.addCountRow(row(1, QStringLiteral("1111")));
    inst.addCountRow(row(2, QStringLiteral("2222")));
    inst.addCountRow(row(3, QStringLiteral("3333")));
    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QStringLiteral("4"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("4"));
    archive.open();
    archive.setRecNo(2);
    const QList<QVariantMap> rows = reports::routeCountSheetRows(&archive);
    QCOMPARE(archive.recNo(), 2);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value("BoothID").toString(), QStringLiteral("1111"));
    QCOMPARE(rows.at(2).value("BoothID").toString(), QStringLiteral("3333"));
    for (const QString& field : reports::routeCountSheetFields())
        QVERIFY2(rows.at(0).contains(field), qPrintable(field));
    QCOMPARE(rows.at(1).value("Route_OptName").toString(), QStringLiteral("สมชาย"));
}

void TestCountSheet::previewAndPdf() {
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    inst.addCountRow(row(1, QStringLiteral("1111")));
    inst.addCountRow(row(2, QStringLiteral("2222")));
    plat::Query counts(plat::kMainAlias, QStringLiteral("select * from Tbcount"));
    counts.open();

    QList<plat::ReportDocument> shown;
    plat::setPreviewHook([&shown](const plat::ReportDocument& doc) { shown.append(doc); });
    plat::Clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
    reports::showRouteCountSheet(&counts, nullptr);
    plat::clearPreviewHook();
    plat::Clock::reset();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().pages.first().findText(QStringLiteral("2024/02/29")));
    QVERIFY(shown.first().pages.first().findText(QStringLiteral("2222")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(plat::writePdf(shown.first(), path));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 1000);
}

// Rendered pages of a sheet with ordinary values: no text meant for one line wraps or outgrows its box (the
// signature lines, the column captions, the labels of the sums and totals, the cells).
void TestCountSheet::oneLineTextsFit() {
    QList<QVariantMap> rows;
    for (int i = 1; i <= 3; ++i) {
        QVariantMap r = Installation::countRow(i, QStringLiteral("10%1").arg(i), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 120, 35, 8,
                                               40, 2, 1, 15, 1, 3);
        r.insert(QStringLiteral("Location"), QStringLiteral("ตลาดสด"));
        r.insert(QStringLiteral("Route_OptName"), QStringLiteral("สมชาย"));
        rows << r;
    }
    const plat::ReportDocument doc = reports::buildRouteCountSheet(rows, kPrepared);
    const QStringList tooWide = textsTooWide(doc);
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral("; "))));
    // The booth number caption keeps clear of its column's rules.
    const plat::ReportItem* caption = doc.pages.first().findText(QStringLiteral("หมายเลขตู้"));
    QVERIFY(caption);
    QVERIFY(caption->rect.left() >= kBounds[1] + 0.4 && caption->rect.right() <= kBounds[2] - 0.4);
}

// The sheet over a dataset reads the rows of the pages it lays out, not every row, and sums every row once
// whichever page is asked for first: its pages are those of the sheet over the same rows read whole.
void TestCountSheet::datasetSheetReadsRowsPageByPage() {
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    constexpr int kRows = 3000;
    addManyCountRows(inst, kRows);
    plat::Table counts(plat::kMainAlias, QStringLiteral("Tbcount"));
    counts.open();
    const qint64 atOpen = counts.rowsFetched();

    const std::shared_ptr<plat::ReportPages> pages = reports::prepareRouteCountSheet(&counts, kPrepared);
    const plat::ReportPage first = pages->page(0);
    QVERIFY(first.findText(QStringLiteral("B1")));
    QVERIFY(!first.findText(QStringLiteral("รวมทั้งสิ้น")));
    QVERIFY(!pages->pageCountKnown());
    QVERIFY2(counts.rowsFetched() - atOpen <= 400, qPrintable(QString::number(counts.rowsFetched() - atOpen)));

    // The last page before the others: the sums still cover every row, once.
    const int count = pages->pageCount();
    QVERIFY(count > 50);
    for (int pass = 0; pass < 2; ++pass) {
        const plat::ReportPage last = pages->page(count - 1);
        const plat::ReportItem* total = last.findText(QStringLiteral("รวมทั้งสิ้น"));
        QVERIFY(total);
        QCOMPARE(textAt(last, 51.9, 74.9, total->rect.top()), QStringLiteral("303,000.00"));
        QVERIFY(last.findText(QStringLiteral("B3000")));
        QVERIFY(pages->page(0).findText(QStringLiteral("B1")));
    }

    const plat::ReportDocument whole = reports::buildRouteCountSheet(reports::routeCountSheetRows(&counts), kPrepared);
    const plat::ReportDocument paged = pages->document();
    QCOMPARE(paged.pages.size(), whole.pages.size());
    for (int p = 0; p < whole.pages.size(); ++p)
        QCOMPARE(paged.pages.at(p).texts(), whole.pages.at(p).texts());
}

// The preview window shows the first page of a long sheet having read a few pages' rows, tells that more pages
// follow, and its last-page key lays the rest out and shows the page count.
void TestCountSheet::previewShowsFirstPageWithoutReadingEveryRow() {
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    constexpr int kRows = 5000;
    addManyCountRows(inst, kRows);
    plat::Query counts(plat::kMainAlias, QStringLiteral("select * from Tbcount"));
    counts.open();
    const int pageCount = reports::prepareRouteCountSheet(&counts, kPrepared)->pageCount();
    const qint64 before = counts.rowsFetched();

    qint64 fetchedWhileShown = -1;
    QString countShown;
    QString countAtEnd;
    int pageAtEnd = 0;
    ModalDriver::onNext([&](QWidget* w) {
        fetchedWhileShown = counts.rowsFetched() - before;
        for (const QLabel* label : w->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("/ ")))
                countShown = label->text();
        QVERIFY(ModalDriver::waitFor([w] { return QApplication::activeWindow() == w->window(); }, 20000));
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        for (const QLabel* label : w->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("/ ")))
                countAtEnd = label->text();
        if (const QSpinBox* box = w->findChild<QSpinBox*>())
            pageAtEnd = box->value();
        ModalDriver::clickButton(w, QStringLiteral("PreviewClose"));
    });
    reports::showRouteCountSheet(&counts, nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY2(fetchedWhileShown >= 0 && fetchedWhileShown <= 1000, qPrintable(QString::number(fetchedWhileShown)));
    QVERIFY2(countShown.endsWith(QLatin1Char('+')), qPrintable(countShown));
    QCOMPARE(countAtEnd, QStringLiteral("/ %1").arg(pageCount));
    QCOMPARE(pageAtEnd, pageCount);

    // The dataset is still usable as it was.
    counts.last();
    QCOMPARE(counts.fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("B5000"));
}

// Each route's sheet proposes a PDF name of its own (report, route, service date); the file dialog speaks Thai, and
// a file that exists is replaced only after a Thai question.
void TestCountSheet::pdfNamedPerRouteAndAskedInThaiBeforeReplacing() {
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    inst.addCountRow(row(1, QStringLiteral("1111"), QStringLiteral("R07"), QStringLiteral("2024/01/05")));
    plat::Query counts(plat::kMainAlias, QStringLiteral("select * from Tbcount"));
    counts.open();
    const QString title = reports::prepareRouteCountSheet(&counts, kPrepared)->title();
    QCOMPARE(plat::reportFileName(title, QStringLiteral(".pdf")),
             QStringLiteral("รายงานสรุปการนับเหรียญ Route R07 2024-01-05.pdf"));

    plat::MessageHook::install();
    plat::MessageHook::clear();
    const QString existing = QDir::current().absoluteFilePath(QStringLiteral("kept.pdf"));
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    QStringList dialogTexts;
    int dialogs = 0;
    auto answerDialog = [&](QWidget* d) {
        ++dialogs;
        for (const QLabel* l : d->findChildren<QLabel*>())
            dialogTexts << l->text();
        for (const QAbstractButton* b : d->findChildren<QPushButton*>())
            dialogTexts << b->text();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The second time without the extension: it is added.
        name->setText(dialogs == 1 ? existing : QFileInfo(existing).absolutePath() + QStringLiteral("/kept"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    plat::MessageHook::queueAnswer(false); // not replaced: the dialog again
    plat::MessageHook::queueAnswer(true);  // replaced
    ModalDriver::onNext(answerDialog);
    ModalDriver::onNext(answerDialog);
    const QString chosen = plat::askFileName(nullptr, QStringLiteral("PDF"), plat::reportFileName(title, ".pdf"),
                                             QStringLiteral("PDF (*.pdf)"), true);
    const QStringList asked = plat::MessageHook::texts();
    plat::MessageHook::uninstall();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(dialogs, 2);
    QCOMPARE(chosen, existing);
    for (const char* english : {"&Save", "Save", "Cancel", "File name:", "Files of type:", "Look in:"})
        QVERIFY2(!dialogTexts.contains(QLatin1String(english)), english);
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked.at(0).contains(QStringLiteral("เขียนทับ")), qPrintable(asked.at(0)));
    QFile::remove(existing);
}

QTEST_MAIN(TestCountSheet)
#include "tst_countsheet.moc"
