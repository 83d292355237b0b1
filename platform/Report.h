#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace plat {

// The report engine: a report is prepared as pages of positioned items, then shown in the preview window,
// printed or written to PDF. Every position and size is in millimetres from the top left corner of the paper
// (in a band: from the top left corner of the band).

// One thing drawn on a page.
struct ReportItem {
    enum Kind { Text, Line, Rect };
    // Sides of a text box or rectangle that get a rule.
    enum FrameSide { NoFrame = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };
    // How an item of a band follows the band when a text of the band makes it grow (see ReportBuilder).
    enum BandStretch {
        StayPut,         // keeps its position and size
        StretchToBottom, // its bottom edge (for a line: its lower end) moves to the band's final bottom
        FollowBottom     // moves down by as much as the band grew
    };

    Kind kind = Text;
    // Text and Rect: the box. Line: from rect.topLeft() to rect.bottomRight() (a zero width or height gives a
    // vertical or horizontal rule).
    QRectF rect;

    QString text;
    QString fontFamily;   // empty: the application's font
    double fontSize = 10; // points
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    // A text box grows downwards to hold its wrapped text (only when placed through a ReportBuilder).
    bool grow = true;

    int frame = NoFrame;    // FrameSide bits: rules around a text box; ignored by Line and Rect
    double lineWidth = 0.5; // points (1/72 inch), for lines, frames and rectangle borders
    QColor lineColor = Qt::black;
    QColor fill; // invalid: transparent
    BandStretch bandStretch = StayPut;

    static ReportItem makeText(const QRectF& boxMm, const QString& text, double fontSize = 10, bool bold = false,
                               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop,
                               const QString& fontFamily = QString());
    static ReportItem makeLine(double x1, double y1, double x2, double y2, double widthPt = 0.5);
    static ReportItem makeRect(const QRectF& boxMm, double widthPt = 0.5, const QColor& fill = QColor());
};

struct ReportPage {
    QSizeF sizeMm = QSizeF(210, 297); // A4 portrait
    QList<ReportItem> items;

    // Texts of the text items in the order they were placed (for tests and the preview's search).
    QStringList texts() const;
    // The first text item whose text equals text, or nullptr.
    const ReportItem* findText(const QString& text) const;
};

struct ReportDocument {
    QString title;
    QList<ReportPage> pages;

    // Every text of every page, page after page.
    QStringList texts() const;
};

// A band: items positioned from the band's top left corner, and the height the band takes on the page.
// Its height grows when a growing text item needs more room (the engine measures wrapped text).
struct ReportBand {
    double height = 0;
    QList<ReportItem> items;

    ReportItem& add(const ReportItem& item);
    ReportItem& addText(const QRectF& boxMm, const QString& text, double fontSize = 10, bool bold = false,
                        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, const QString& fontFamily = QString());
    ReportItem& addLine(double x1, double y1, double x2, double y2, double widthPt = 0.5);
    ReportItem& addRect(const QRectF& boxMm, double widthPt = 0.5, const QColor& fill = QColor());
};

// Lays bands out on pages, top to bottom, with automatic page breaks:
//   page header (every page, from the top margin), column header (every page, before the first band that is not
//   a title), the flowing bands (title, master data rows, summaries), page footer (every page, at the bottom
//   margin). A band that does not fit in what is left of a page starts the next page.
// Texts may hold "[PAGE#]" and "[TOTALPAGES#]" (letter case ignored), replaced by the page number and the page
// count when the document is finished. Any other expression is computed by the caller into the band's texts.
class ReportBuilder {
public:
    using BandSource = std::function<ReportBand(int pageNumber)>;

    explicit ReportBuilder(const QSizeF& pageSizeMm = QSizeF(210, 297), const QMarginsF& marginsMm = QMarginsF());

    void setTitle(const QString& title);
    void setPageSize(const QSizeF& pageSizeMm);
    void setMargins(const QMarginsF& marginsMm);

    // Fixed bands, or bands made when a page begins (the callback may read the row being laid out).
    void setPageHeader(const ReportBand& band);
    void setPageHeader(const BandSource& source);
    void setColumnHeader(const ReportBand& band);
    void setColumnHeader(const BandSource& source);
    void setPageFooter(const ReportBand& band);
    void setPageFooter(const BandSource& source);

    // Once, at the start (below the page header, above the column header).
    void addTitle(const ReportBand& band);
    // One band per row, in order: makeRow is called with row 0 .. rowCount-1.
    void addMasterData(int rowCount, const std::function<ReportBand(int row)>& makeRow);
    void addMasterData(const QList<QVariantMap>& rows,
                       const std::function<ReportBand(const QVariantMap& row, int index)>& makeRow);
    // Any flowing band (summaries, column sums, footers of the data).
    void addBand(const ReportBand& band);
    void addSummary(const ReportBand& band);
    // Ends the current page; the next band starts a new one.
    void newPage();

    // The pages laid out so far (at least one page), with page numbers filled in. The builder is reset.
    ReportDocument finish();

    // Number of the page being filled (1 for the first).
    int currentPage() const;

    // The height a band takes once its growing texts are measured (mm).
    static double measuredHeight(const ReportBand& band);
    // The height of a text wrapped into a box width (mm).
    static double textHeight(const ReportItem& item);
    // The width of a text's longest line, unwrapped (mm): a one-line text fits its box when this is no wider.
    static double textWidth(const ReportItem& item);

private:
    void place(const ReportBand& band, bool isTitle);
    void startPage();
    void closePage();
    void putBand(const ReportBand& band, double top);
    double flowBottom() const;

    QString m_title;
    QSizeF m_pageSize;
    QMarginsF m_margins;
    BandSource m_pageHeader;
    BandSource m_columnHeader;
    BandSource m_pageFooter;
    QList<ReportPage> m_pages;
    bool m_pageOpen = false;
    bool m_columnHeaderPending = false;
    bool m_flowOnPage = false;
    double m_y = 0;
    double m_footerHeight = 0;
};

// Draws one page with its top left corner at the painter's origin, dotsPerMm device pixels per millimetre.
void paintReportPage(QPainter* painter, const ReportPage& page, double dotsPerMm);

// Writes the pages to a PDF file; false when the file cannot be written.
bool writePdf(const ReportDocument& document, const QString& path);
// Prints on an already set up printer: its page range and copy count are honoured; page size and orientation
// follow each page.
void print(const ReportDocument& document, QPrinter* printer);

// The modal preview window (zoom, page navigation, find, print, PDF); returns when the user closes it.
// While a preview hook is set, the hook gets the document and the call returns at once.
void showPreview(const ReportDocument& document, QWidget* parent = nullptr);

// Prepared pages saved and loaded again (the preview's Save and Open); false when the file cannot be used.
bool saveReport(const ReportDocument& document, const QString& path);
bool loadReport(const QString& path, ReportDocument* document);

void setPreviewHook(const std::function<void(const ReportDocument&)>& hook);
void clearPreviewHook();
bool previewHookSet();

// A number as the layouts' display formats write it: "#,##0.##" (thousands separators, up to two decimals,
// none for whole numbers), "#,##0.00" (always two decimals), "0" ... Decimal point "." and separator ",".
QString formatReportNumber(double value, const QString& pattern);

// A font family that stands in for one that is not installed, drawn at sizeFactor times the asked size
// (the Thai fonts of the layouts draw much smaller than their point size suggests).
void setFontStandIn(const QString& family, const QString& standIn, double sizeFactor = 1.0);

} // namespace plat
