#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace plat;

namespace {

// A small page that makes the arithmetic of page breaks easy to follow:
// 100 mm tall, 10 mm margins top and bottom, page header 10 mm, column header 5 mm, footer 5 mm,
// so bands flow from 20 mm to 85 mm; the column header takes 5 of those 65 mm.
constexpr double kPageHeight = 100;
constexpr double kRowHeight = 10;

ReportBuilder smallBuilder() {
    ReportBuilder builder(QSizeF(80, kPageHeight), QMarginsF(0, 10, 0, 10));
    ReportBand header;
    header.height = 10;
    header.addText(QRectF(0, 0, 80, 5), QStringLiteral("HEAD [PAGE#]/[TOTALPAGES#]"));
    builder.setPageHeader(header);
    ReportBand columns;
    columns.height = 5;
    columns.addText(QRectF(0, 0, 80, 4), QStringLiteral("COLS"), 8);
    builder.setColumnHeader(columns);
    ReportBand footer;
    footer.height = 5;
    footer.addText(QRectF(0, 0, 80, 4), QStringLiteral("Page [Page#]"), 8);
    builder.setPageFooter(footer);
    return builder;
}

ReportBand fixedBand(const QString& text, double height) {
    ReportBand band;
    band.height = height;
    band.addText(QRectF(0, 0, 60, 4), text, 8).grow = false;
    return band;
}

// Page (1-based) on which a text appears, 0 when nowhere.
int pageOf(const ReportDocument& doc, const QString& text) {
    for (int p = 0; p < doc.pages.size(); ++p) {
        if (doc.pages.at(p).findText(text))
            return p + 1;
    }
    return 0;
}

// The file writePdf makes of a document at path, read back; empty when it was not written.
QByteArray writtenPdf(const ReportDocument& doc, const QString& path) {
    QFile file(path);
    if (!writePdf(doc, path) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { clearPreviewHook(); }

    void pageBreaks_data();
    void pageBreaks();
    void pageHeaderSeesRowThatStartsThePage();
    void pagedLayoutMatchesPlacedLayout_data();
    void pagedLayoutMatchesPlacedLayout();
    void pagedRowsMadeAsPagesAreAsked();
    void itemsPlacedInMillimetres();
    void growingTextStretchesItsBand();
    void oversizedBandStillPlaced();
    void painterMapsMillimetresToDevice();
    void pdfWritten_data();
    void pdfWritten();
    void pdfUnwritablePath();
    void printerRangeAndCopies_data();
    void printerRangeAndCopies();
    void thaiTextInPdf();
    void thaiTextOfPdfSearches_data();
    void thaiTextOfPdfSearches();
    void previewHookGetsDocument();
    void previewHelpListsKeysAndButtons();
    void savedPagesLoadBack();
    void numberFormats_data();
    void numberFormats();
};

void TestReport::pageBreaks_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withTitle");
    QTest::addColumn<double>("summaryHeight"); // 0: no summary
    QTest::addColumn<QList<int>>("rowPages");  // expected page of rows 0, 5, 6, 11, 12 (those that exist)
    QTest::addColumn<int>("summaryPage");
    QTest::addColumn<int>("pages");

    // 60 mm below the column header: six rows of 10 mm fill a page exactly.
    QTest::newRow("one page exactly full") << 6 << false << 0.0 << QList<int>{1, 1} << 0 << 1;
    QTest::newRow("seventh row starts page 2") << 7 << false << 0.0 << QList<int>{1, 1, 2} << 0 << 2;
    QTest::newRow("three pages") << 13 << false << 0.0 << QList<int>{1, 1, 2, 2, 3} << 0 << 3;
    // An 8 mm title on the first page leaves room for five rows there.
    QTest::newRow("title pushes sixth row") << 6 << true << 0.0 << QList<int>{1, 2} << 0 << 2;
    QTest::newRow("summary fits") << 5 << false << 10.0 << QList<int>{1} << 1 << 1;
    QTest::newRow("summary moves to next page") << 6 << false << 4.0 << QList<int>{1, 1} << 2 << 2;
    QTest::newRow("no rows, summary only") << 0 << true << 10.0 << QList<int>{} << 1 << 1;
}

void TestReport::pageBreaks() {
    QFETCH(int, rows);
    QFETCH(bool, withTitle);
    QFETCH(double, summaryHeight);
    QFETCH(QList<int>, rowPages);
    QFETCH(int, summaryPage);
    QFETCH(int, pages);

    ReportBuilder builder = smallBuilder();
    if (withTitle)
        builder.addTitle(fixedBand(QStringLiteral("TITLE"), 8));
    builder.addMasterData(rows, [](int row) { return fixedBand(QStringLiteral("row %1").arg(row), kRowHeight); });
    if (summaryHeight > 0)
        builder.addSummary(fixedBand(QStringLiteral("SUM"), summaryHeight));
    const ReportDocument doc = builder.finish();

    QCOMPARE(doc.pages.size(), pages);
    const QList<int> probes{0, 5, 6, 11, 12};
    QList<int> actual;
    for (int row : probes) {
        if (row < rows)
            actual << pageOf(doc, QStringLiteral("row %1").arg(row));
    }
    QCOMPARE(actual, rowPages);
    if (summaryPage > 0)
        QCOMPARE(pageOf(doc, QStringLiteral("SUM")), summaryPage);
    if (withTitle)
        QCOMPARE(doc.texts().count(QStringLiteral("TITLE")), 1);

    for (int p = 0; p < doc.pages.size(); ++p) {
        const ReportPage& page = doc.pages.at(p);
        const QStringList texts = page.texts();
        QCOMPARE(texts.count(QStringLiteral("HEAD %1/%2").arg(p + 1).arg(pages)), 1);
        QCOMPARE(texts.count(QStringLiteral("Page %1").arg(p + 1)), 1);
        // The column header repeats on every page that carries rows or a summary, once, above them.
        QCOMPARE(texts.count(QStringLiteral("COLS")), 1);
        const ReportItem* cols = page.findText(QStringLiteral("COLS"));
        QCOMPARE(cols->rect.top(), withTitle && p == 0 ? 28.0 : 20.0);
        // Nothing flows into the footer.
        for (const ReportItem& item : page.items) {
            if (item.text.startsWith(QStringLiteral("row")) || item.text == QStringLiteral("SUM"))
                QVERIFY2(item.rect.top() >= cols->rect.top() + 5 && item.rect.top() < 85, qPrintable(item.text));
        }
        const ReportItem* footer = page.findText(QStringLiteral("Page %1").arg(p + 1));
        QCOMPARE(footer->rect.top(), kPageHeight - 10 - 5);
    }
}

void TestReport::pageHeaderSeesRowThatStartsThePage() {
    // A page heading that shows a field of "the row at which the data stands when the page begins".
    ReportBuilder builder(QSizeF(80, 60), QMarginsF());
    int currentRow = -1;
    builder.setPageHeader([&currentRow](int page) {
        ReportBand band;
        band.height = 10;
        band.addText(QRectF(0, 0, 80, 5), QStringLiteral("p%1 starts at row %2").arg(page).arg(currentRow));
        return band;
    });
    builder.addMasterData(10, [&currentRow](int row) {
        currentRow = row;
        return fixedBand(QStringLiteral("row %1").arg(row), 10);
    });
    const ReportDocument doc = builder.finish();
    QCOMPARE(doc.pages.size(), 2);
    QVERIFY(doc.pages.at(0).findText(QStringLiteral("p1 starts at row 0")));
    QVERIFY(doc.pages.at(1).findText(QStringLiteral("p2 starts at row 5")));
    QCOMPARE(pageOf(doc, QStringLiteral("row 5")), 2);
}

// The same bands placed at once and kept by a paged builder give the same pages, whatever order the pages of
// the paged report are asked for in (page breaks, titles, summaries, forced new pages, headings that read the row
// that begins the page, page numbers and page counts).
void TestReport::pagedLayoutMatchesPlacedLayout_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withTitle");
    QTest::addColumn<double>("summaryHeight"); // 0: no summary
    QTest::addColumn<int>("newPageAfter");     // -1: none; else a new page after that many rows
    QTest::addColumn<QList<int>>("askOrder");  // pages asked for first, before the whole document

    QTest::newRow("no rows") << 0 << false << 0.0 << -1 << QList<int>{0};
    QTest::newRow("one page exactly full") << 6 << false << 0.0 << -1 << QList<int>{0};
    QTest::newRow("many pages, last asked first") << 40 << true << 10.0 << -1 << QList<int>{6, 0, 3};
    QTest::newRow("summary alone on the last page") << 6 << false << 4.0 << -1 << QList<int>{1, 0};
    QTest::newRow("new page in the rows") << 9 << true << 10.0 << 3 << QList<int>{2, 1};
    QTest::newRow("new page at the end") << 6 << false << 0.0 << 6 << QList<int>{0};
    QTest::newRow("oversized band") << 3 << false << 300.0 << -1 << QList<int>{1};
}

void TestReport::pagedLayoutMatchesPlacedLayout() {
    QFETCH(int, rows);
    QFETCH(bool, withTitle);
    QFETCH(double, summaryHeight);
    QFETCH(int, newPageAfter);
    QFETCH(QList<int>, askOrder);

    auto build = [&](ReportBuilder& builder, int* currentRow) {
        builder.setPageHeader([currentRow](int page) {
            ReportBand band;
            band.height = 10;
            band.addText(QRectF(0, 0, 80, 5),
                         QStringLiteral("HEAD %1/[TOTALPAGES#] row %2").arg(page).arg(*currentRow));
            return band;
        });
        if (withTitle)
            builder.addTitle(fixedBand(QStringLiteral("TITLE"), 8));
        auto makeRow = [currentRow](int row) {
            *currentRow = row;
            return fixedBand(QStringLiteral("row %1").arg(row), kRowHeight);
        };
        if (newPageAfter < 0) {
            builder.addMasterData(rows, makeRow);
        } else {
            builder.addMasterData(newPageAfter, makeRow);
            builder.newPage();
            builder.addMasterData(rows - newPageAfter,
                                  [makeRow, newPageAfter](int row) { return makeRow(newPageAfter + row); });
        }
        if (summaryHeight > 0)
            builder.addBand([summaryHeight] { return fixedBand(QStringLiteral("SUM"), summaryHeight); });
    };

    int placedRow = -1;
    ReportBuilder placing = smallBuilder();
    build(placing, &placedRow);
    const ReportDocument expected = placing.finish();

    auto pagedRow = std::make_shared<int>(-1);
    ReportBuilder keeping = smallBuilder();
    keeping.setPaged(true);
    build(keeping, pagedRow.get());
    const std::shared_ptr<ReportPages> pages = keeping.finishPaged();
    for (int index : askOrder) {
        QVERIFY(pages->hasPage(index));
        QCOMPARE(pages->page(index).texts(), expected.pages.at(index).texts());
    }
    QCOMPARE(pages->pageCount(), expected.pages.size());
    QVERIFY(!pages->hasPage(int(expected.pages.size())));
    const ReportDocument whole = pages->document();
    QCOMPARE(whole.pages.size(), expected.pages.size());
    for (int p = 0; p < whole.pages.size(); ++p) {
        QCOMPARE(whole.pages.at(p).texts(), expected.pages.at(p).texts());
        QCOMPARE(whole.pages.at(p).items.size(), expected.pages.at(p).items.size());
        for (int i = 0; i < whole.pages.at(p).items.size(); ++i)
            QCOMPARE(whole.pages.at(p).items.at(i).rect, expected.pages.at(p).items.at(i).rect);
    }
}

// A paged report makes the rows of the pages it is asked for (and the row that begins the next page), not the
// rows of the whole report; finding the page count makes each row once more at most.
void TestReport::pagedRowsMadeAsPagesAreAsked() {
    constexpr int kRows = 6000; // six rows a page: 1,000 pages
    int made = 0;
    ReportBuilder builder = smallBuilder();
    ReportBand header;
    header.height = 10;
    header.addText(QRectF(0, 0, 80, 5), QStringLiteral("HEAD [PAGE#]")); // no page count: none is needed
    builder.setPageHeader(header);
    builder.setPaged(true);
    builder.addMasterData(kRows, [&made](int row) {
        ++made;
        return fixedBand(QStringLiteral("row %1").arg(row), kRowHeight);
    });
    builder.addSummary(fixedBand(QStringLiteral("SUM"), 10));
    const std::shared_ptr<ReportPages> pages = builder.finishPaged();
    QCOMPARE(made, 0);

    const ReportPage first = pages->page(0);
    QVERIFY(first.findText(QStringLiteral("row 5")));
    QVERIFY(!first.findText(QStringLiteral("row 6")));
    QVERIFY(made <= 7);
    QCOMPARE(pages->pagesKnown(), 2);
    QVERIFY(!pages->pageCountKnown());

    // Page 3 needs the pages before it laid out once; page 1 again is laid out again, nothing more.
    QVERIFY(pages->page(3).findText(QStringLiteral("row 18")));
    QVERIFY(made <= 4 * 7 + 7);
    const int before = made;
    QVERIFY(pages->page(1).findText(QStringLiteral("row 6")));
    QVERIFY(made - before <= 7);

    QVERIFY(!pages->countMore(10));
    QCOMPARE(pages->pagesKnown(), 15);
    QCOMPARE(pages->pageCount(), 1001);
    QVERIFY(made <= 2 * kRows);
    QVERIFY(pages->page(1000).findText(QStringLiteral("SUM")));
    QVERIFY(pages->page(999).findText(QStringLiteral("row 5999")));
    QVERIFY(!pages->hasPage(1001));
    QVERIFY(pages->page(1001).items.isEmpty());
}

void TestReport::itemsPlacedInMillimetres() {
    ReportBuilder builder(QSizeF(297, 210), QMarginsF(7, 12, 0, 0));
    builder.setTitle(QStringLiteral("placing"));
    ReportBand band;
    band.height = 6.4;
    band.addText(QRectF(3.5, 0.3, 20, 5), QStringLiteral("A"));
    band.addLine(6.4, 0, 288.7, 0);
    band.addRect(QRectF(100, 1, 10, 2));
    builder.addBand(band);
    builder.addBand(band);
    const ReportDocument doc = builder.finish();

    QCOMPARE(doc.title, QStringLiteral("placing"));
    QCOMPARE(doc.pages.size(), 1);
    const ReportPage& page = doc.pages.first();
    QCOMPARE(page.sizeMm, QSizeF(297, 210));
    QCOMPARE(page.items.size(), 6);
    // Second band directly below the first: 12 + 6.4.
    const double tops[2] = {12.0, 18.4};
    for (int b = 0; b < 2; ++b) {
        QCOMPARE(page.items.at(3 * b).rect, QRectF(10.5, tops[b] + 0.3, 20, 5));
        QCOMPARE(page.items.at(3 * b + 1).kind, ReportItem::Line);
        QCOMPARE(page.items.at(3 * b + 1).rect.topLeft(), QPointF(13.4, tops[b]));
        QCOMPARE(page.items.at(3 * b + 1).rect.bottomRight(), QPointF(295.7, tops[b]));
        QCOMPARE(page.items.at(3 * b + 2).rect, QRectF(107, tops[b] + 1, 10, 2));
    }
}

void TestReport::growingTextStretchesItsBand() {
    // A table row: a long text wraps, the row grows, its vertical rules reach the new bottom and its bottom
    // rule moves down with it; the next row starts below.
    auto row = [](const QString& text) {
        ReportBand band;
        band.height = 6.4;
        band.addText(QRectF(1, 0.3, 30, 5), text, 12);
        band.addLine(0, 0, 0, 6.4).bandStretch = ReportItem::StretchToBottom;
        band.addLine(0, 6.4, 40, 6.4).bandStretch = ReportItem::FollowBottom;
        return band;
    };
    const QString longText = QStringLiteral("สถานที่ติดตั้ง ตลาดสดเทศบาล ทางเข้าด้านทิศเหนือ ติดกับร้านขายยา และ ตู้ที่สอง");
    ReportBuilder builder(QSizeF(100, 200));
    builder.addBand(row(longText));
    builder.addBand(row(QStringLiteral("short")));
    const ReportDocument doc = builder.finish();
    const QList<ReportItem>& items = doc.pages.first().items;

    const double grown = ReportBuilder::measuredHeight(row(longText));
    QVERIFY2(grown > 12, qPrintable(QString::number(grown))); // at least two more lines than the box
    QCOMPARE(ReportBuilder::measuredHeight(row(QStringLiteral("short"))), 6.4);
    QVERIFY(items.at(0).rect.height() > 10);
    QCOMPARE(items.at(1).rect.bottom(), grown);
    QCOMPARE(items.at(2).rect.top(), grown);
    QCOMPARE(items.at(3).rect.top(), grown + 0.3);
    QCOMPARE(items.at(4).rect.bottom(), grown + 6.4);
}

void TestReport::oversizedBandStillPlaced() {
    ReportBuilder builder = smallBuilder();
    builder.addBand(fixedBand(QStringLiteral("first"), 10));
    builder.addBand(fixedBand(QStringLiteral("huge"), 300));
    builder.addBand(fixedBand(QStringLiteral("after"), 10));
    const ReportDocument doc = builder.finish();
    QCOMPARE(doc.pages.size(), 3);
    QCOMPARE(pageOf(doc, QStringLiteral("huge")), 2);
    QCOMPARE(pageOf(doc, QStringLiteral("after")), 3);
}

void TestReport::painterMapsMillimetresToDevice() {
    ReportPage page;
    page.sizeMm = QSizeF(40, 30);
    ReportItem box = ReportItem::makeRect(QRectF(10, 5, 20, 10), 0, Qt::black);
    page.items << box;
    QImage image(400, 300, QImage::Format_RGB32); // 10 dots per mm
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(&painter, page, 10.0);
    }
    QCOMPARE(QColor(image.pixel(150, 100)), QColor(Qt::black)); // inside (15 mm, 10 mm)
    QCOMPARE(QColor(image.pixel(105, 55)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(95, 100)), QColor(Qt::white));  // left of 10 mm
    QCOMPARE(QColor(image.pixel(150, 45)), QColor(Qt::white));  // above 5 mm
    QCOMPARE(QColor(image.pixel(305, 100)), QColor(Qt::white)); // right of 30 mm
    QCOMPARE(QColor(image.pixel(150, 155)), QColor(Qt::white)); // below 15 mm
}

void TestReport::pdfWritten_data() {
    QTest::addColumn<QList<QSizeF>>("pageSizes");
    QTest::addColumn<QStringList>("mediaBoxes"); // in points, as the file states them
    QTest::newRow("A4 portrait") << QList<QSizeF>{QSizeF(210, 297)} << QStringList{QStringLiteral("595 842")};
    QTest::newRow("A4 landscape, two pages") << QList<QSizeF>{QSizeF(297, 210), QSizeF(297, 210)}
                                             << QStringList{QStringLiteral("842 595"), QStringLiteral("842 595")};
    QTest::newRow("small slip after A4") << QList<QSizeF>{QSizeF(210, 297), QSizeF(200, 130)}
                                         << QStringList{QStringLiteral("595 842"), QStringLiteral("567 369")};
}

void TestReport::pdfWritten() {
    QFETCH(QList<QSizeF>, pageSizes);
    QFETCH(QStringList, mediaBoxes);
    ReportDocument doc;
    doc.title = QStringLiteral("test sheet");
    for (const QSizeF& size : pageSizes) {
        ReportPage page;
        page.sizeMm = size;
        page.items << ReportItem::makeText(QRectF(10, 10, 100, 10), QStringLiteral("Total 1,234.00"), 12);
        page.items << ReportItem::makeLine(10, 25, 150, 25);
        doc.pages << page;
    }
    QTemporaryDir dir;
    const QByteArray data = writtenPdf(doc, dir.filePath(QStringLiteral("out.pdf")));
    QVERIFY(data.startsWith("%PDF-"));
    QVERIFY(data.trimmed().endsWith("%%EOF"));

    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    QStringList found;
    auto it = mediaBox.globalMatch(QString::fromLatin1(data));
    while (it.hasNext()) {
        const auto m = it.next();
        found << QStringLiteral("%1 %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    QCOMPARE(found, mediaBoxes);
}

void TestReport::pdfUnwritablePath() {
    ReportDocument doc;
    doc.pages << ReportPage();
    QTemporaryDir dir;
    QVERIFY(!writePdf(doc, dir.filePath(QStringLiteral("no/such/folder/out.pdf"))));
}

// Page widths in whole millimetres, read from the MediaBox entries of a PDF file.
static QList<int> pageWidthsMm(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    QList<int> widths;
    auto it = mediaBox.globalMatch(QString::fromLatin1(file.readAll()));
    while (it.hasNext())
        widths << qRound(it.next().captured(1).toDouble() * 25.4 / 72);
    return widths;
}

void TestReport::printerRangeAndCopies_data() {
    QTest::addColumn<int>("from"); // 0: all pages
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("widths");
    // Page n of the document is 100 + 10 n mm wide, so the file tells which pages were printed.
    QTest::newRow("all") << 0 << 0 << 1 << QList<int>{110, 120, 130, 140};
    QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << QList<int>{120, 130};
    QTest::newRow("range beyond the end") << 3 << 9 << 1 << QList<int>{130, 140};
    QTest::newRow("two copies of page 4") << 4 << 4 << 2 << QList<int>{140, 140};
}

void TestReport::printerRangeAndCopies() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QList<int>, widths);
    ReportDocument doc;
    for (int n = 1; n <= 4; ++n) {
        ReportPage page;
        page.sizeMm = QSizeF(100 + 10 * n, 300);
        page.items << ReportItem::makeText(QRectF(10, 10, 50, 10), QStringLiteral("page %1").arg(n));
        doc.pages << page;
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    printer.setCopyCount(copies);
    print(doc, &printer);
    QCOMPARE(pageWidthsMm(printer.outputFileName()), widths);
}

void TestReport::thaiTextInPdf() {
    // The Thai layout fonts are not on this system: the stand-in must still produce Thai glyphs in the file.
    ReportDocument doc;
    ReportPage page;
    page.items << ReportItem::makeText(QRectF(10, 10, 150, 20), QStringLiteral("รายงานสรุปการนับเหรียญ"), 20, true,
                                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral("BrowalliaUPC"));
    doc.pages << page;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("thai.pdf"));
    QVERIFY(writePdf(doc, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // An embedded font program is there (not only the name of a missing font).
    QVERIFY(data.contains("/FontFile2"));
    QVERIFY(data.contains("Loma") || data.contains("Garuda") || data.contains("Norasi"));
}

// The text a reader takes from the PDF is the Thai the page shows: the shaper draws tone marks and vowels with the
// Thai fonts' private-use presentation forms, which must read as the letters they draw.
void TestReport::thaiTextOfPdfSearches_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::newRow("layout font, stood in for") << QStringLiteral("BrowalliaUPC") << false;
    QTest::newRow("layout font, bold") << QStringLiteral("BrowalliaUPC") << true;
    QTest::newRow("Garuda") << QStringLiteral("Garuda") << false;
    QTest::newRow("Norasi") << QStringLiteral("Norasi") << false;
}

void TestReport::thaiTextOfPdfSearches() {
    QFETCH(QString, family);
    QFETCH(bool, bold);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is missing: run scripts/setup.sh");
    // Tone marks lowered (มูลค่า, ตู้, ป๋), moved left (ปู่, ฝั่ง) and over an upper vowel (ที่), on two pages.
    const QStringList words = {QStringLiteral("ตู้กระป๋อง"), QStringLiteral("มูลค่า"), QStringLiteral("ปู่"),
                               QStringLiteral("ฝั่ง"),      QStringLiteral("ที่"),    QStringLiteral("ผู้อนุมัติ")};
    ReportDocument doc;
    for (int p = 0; p < 2; ++p) {
        ReportPage page;
        page.items << ReportItem::makeText(QRectF(10, 10, 180, 20), words.join(QLatin1Char(' ')), 16, bold,
                                           Qt::AlignLeft | Qt::AlignTop, family);
        doc.pages << page;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("thai.pdf"));
    const QByteArray data = writtenPdf(doc, path);

    // The file stays whole: every object is where the cross-reference table says.
    const qsizetype startxref = data.lastIndexOf("startxref");
    QVERIFY(startxref > 0);
    const qsizetype table = data.mid(startxref + 9, 24).simplified().split(' ').value(0).toLongLong();
    QVERIFY(data.mid(table).startsWith("xref\n0 "));
    const QList<QByteArray> sizes = data.mid(table + 5, 24).split('\n').value(0).split(' ');
    const int objects = sizes.value(1).toInt();
    QVERIFY(objects > 5);
    const qsizetype entries = data.indexOf('\n', table + 5) + 1;
    for (int i = 1; i < objects; ++i) {
        const qsizetype offset = data.mid(entries + 20 * i, 10).toLongLong();
        QVERIFY2(data.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"), qPrintable(QString::number(i)));
    }

    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0xE000 || c.unicode() > 0xF8FF,
                 qPrintable(QStringLiteral("private-use U+%1 in: %2").arg(c.unicode(), 4, 16).arg(text)));
    // The letters come back whole and in an order canonically equal to the text's (a tone mark may come before
    // the lower vowel of its letter). The reader may break a word where a mark stands left of the next letter.
    QString letters = text;
    letters.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(letters.normalized(QString::NormalizationForm_C),
             QString(words.join(QString()) + words.join(QString())).normalized(QString::NormalizationForm_C));
}

void TestReport::previewHookGetsDocument() {
    QList<ReportDocument> seen;
    setPreviewHook([&seen](const ReportDocument& doc) { seen << doc; });
    QVERIFY(previewHookSet());

    ReportBuilder builder;
    builder.setTitle(QStringLiteral("route sheet"));
    builder.addBand(fixedBand(QStringLiteral("Routh"), 10));
    const ReportDocument doc = builder.finish();
    showPreview(doc); // would wait for the user without the hook
    showPreview(doc);

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.first().title, QStringLiteral("route sheet"));
    QCOMPARE(seen.first().texts(), QStringList{QStringLiteral("Routh")});
    QCOMPARE(seen.first().pages.first().sizeMm, QSizeF(210, 297));

    clearPreviewHook();
    QVERIFY(!previewHookSet());
}

void TestReport::savedPagesLoadBack() {
    ReportBuilder builder = smallBuilder();
    builder.setTitle(QStringLiteral("ใบเบิก"));
    builder.addMasterData(8, [](int row) {
        ReportBand band = fixedBand(QStringLiteral("แถว %1").arg(row), kRowHeight);
        band.items.first().bold = true;
        band.addLine(0, 0, 0, kRowHeight, 2).bandStretch = ReportItem::StretchToBottom;
        return band;
    });
    const ReportDocument doc = builder.finish();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.ovr"));
    QVERIFY(saveReport(doc, path));
    ReportDocument loaded;
    QVERIFY(loadReport(path, &loaded));
    QCOMPARE(loaded.title, doc.title);
    QCOMPARE(loaded.pages.size(), doc.pages.size());
    QCOMPARE(loaded.texts(), doc.texts());
    const ReportItem& a = doc.pages.at(1).items.last();
    const ReportItem& b = loaded.pages.at(1).items.last();
    QCOMPARE(b.kind, a.kind);
    QCOMPARE(b.rect, a.rect);
    QCOMPARE(b.lineWidth, a.lineWidth);
    QVERIFY(loaded.pages.at(1).findText(QStringLiteral("แถว 6"))->bold);

    // Not a file of saved pages.
    QFile other(dir.filePath(QStringLiteral("other.ovr")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("%PDF-1.4 something else");
    other.close();
    QVERIFY(!loadReport(other.fileName(), &loaded));
    QCOMPARE(loaded.title, doc.title); // left as it was
}

void TestReport::numberFormats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString table = QStringLiteral("#,##0.##");
    const QString money = QStringLiteral("#,##0.00");
    QTest::newRow("whole number, no decimals") << 1234.0 << table << QStringLiteral("1,234");
    QTest::newRow("one decimal kept") << 1234.5 << table << QStringLiteral("1,234.5");
    QTest::newRow("rounded to two") << 1234.567 << table << QStringLiteral("1,234.57");
    QTest::newRow("zero") << 0.0 << table << QStringLiteral("0");
    QTest::newRow("below a thousand") << 999.0 << table << QStringLiteral("999");
    QTest::newRow("millions") << 1234567.0 << table << QStringLiteral("1,234,567");
    QTest::newRow("money zero") << 0.0 << money << QStringLiteral("0.00");
    QTest::newRow("money total") << 3500.0 << money << QStringLiteral("3,500.00");
    QTest::newRow("money negative") << -1234.5 << money << QStringLiteral("-1,234.50");
    QTest::newRow("negative rounds to zero") << -0.001 << money << QStringLiteral("0.00");
    QTest::newRow("plain") << 1234567.0 << QStringLiteral("0") << QStringLiteral("1234567");
}

void TestReport::numberFormats() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatReportNumber(value, pattern), expected);
}

// The preview's help command, by its button and by F1, lists every button and key of the preview.
void TestReport::previewHelpListsKeysAndButtons() {
    ReportBuilder builder;
    builder.addBand(fixedBand(QStringLiteral("Routh"), 10));
    const ReportDocument doc = builder.finish();
    MessageHook::install();
    MessageHook::clear();
    QStringList buttons;
    ModalDriver::onNext([&buttons](QWidget* w) {
        for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
            buttons << b->text();
        QVERIFY(ModalDriver::clickButton(w, QStringLiteral("PreviewHelp")));
        // A window's keys reach it once it is the active window; a loaded machine may take a while to get there.
        QVERIFY(ModalDriver::waitFor([w] { return QApplication::activeWindow() == w->window(); }, 20000));
        QTest::keyClick(w, Qt::Key_F1);
        ModalDriver::clickButton(w, QStringLiteral("PreviewClose"));
    });
    showPreviewWindow(doc, nullptr);
    const QList<RecordedMessage> shown = MessageHook::messages();
    MessageHook::uninstall();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, MsgKind::Information);
    QCOMPARE(shown.at(1).text, shown.at(0).text);
    const QString help = shown.at(0).text;
    QVERIFY(!buttons.isEmpty());
    for (const QString& b : buttons)
        QVERIFY2(help.contains(b + QLatin1Char(':')) || help.contains(b + QLatin1Char(' ')), qPrintable(b));
    for (const char* key : {"Page Down", "Page Up", "Ctrl+Home", "Ctrl+End", "Ctrl+F", "Ctrl+P", "F1", "Esc"})
        QVERIFY2(help.contains(QLatin1String(key)), key);
    // The room reads Thai on the tool bar.
    for (const char* english : {"Find", "Open", "Save", "Help", "Print", "Close"})
        QVERIFY2(!buttons.contains(QLatin1String(english)), english);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
