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
#include <memory>
#include <vector>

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

// The pages of a report as the preview, the printer and the PDF writer ask for them, one at a time. A document
// prepared whole holds every page; a paged report (ReportBuilder::finishPaged) lays a page out when it is asked
// for and keeps only where each page laid out so far begins, so its memory does not grow with its rows.
class ReportPages {
public:
    virtual ~ReportPages() = default;
    virtual QString title() const = 0;
    // Whether page index (0-based) exists; pages up to it are laid out to find out.
    virtual bool hasPage(int index) = 0;
    // Page index with its page numbers filled in; an empty page when there is no such page.
    virtual ReportPage page(int index) = 0;
    // Pages known to exist so far: every page once pageCountKnown().
    virtual int pagesKnown() const = 0;
    virtual bool pageCountKnown() const = 0;
    // Lays out at most maxPages further pages in search of the last one; true once the page count is known.
    virtual bool countMore(int maxPages) = 0;

    // The page count; lays every page out when it is not known yet.
    int pageCount();
    // Every page in one document.
    ReportDocument document();
};

// The pages of a document prepared whole.
std::shared_ptr<ReportPages> documentPages(const ReportDocument& document);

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
//
// A paged builder (setPaged before the first band) places nothing while the bands are added: it keeps them and
// lays each page out when the page is asked for (finishPaged). Its callbacks are then called later and perhaps
// more than once for the same row (a row that starts a page is made when the page before it is laid out and
// again for its own page), so they must hold what they read. Pages are asked for in order the first time:
// every row has been made once before any band that follows the rows.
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
    // A flowing band made when it is placed (in a paged builder: after every row before it was made).
    void addBand(const std::function<ReportBand()>& makeBand);
    void addSummary(const ReportBand& band);
    // Ends the current page; the next band starts a new one.
    void newPage();

    // Keep the bands and lay pages out as they are asked for; only before the first band is added.
    void setPaged(bool paged);
    bool paged() const;

    // The pages laid out so far (at least one page), with page numbers filled in. The builder is reset.
    // A paged builder lays every page out here.
    ReportDocument finish();
    // The report as pages laid out when asked for (the builder need not be paged: a builder that placed its
    // bands hands over the pages it has). The builder is reset.
    std::shared_ptr<ReportPages> finishPaged();

    // Number of the page being filled (1 for the first).
    int currentPage() const;

    // The height a band takes once its growing texts are measured (mm).
    static double measuredHeight(const ReportBand& band);
    // The height of a text wrapped into a box width (mm).
    static double textHeight(const ReportItem& item);
    // The width of a text's longest line, unwrapped (mm): a one-line text fits its box when this is no wider.
    static double textWidth(const ReportItem& item);

private:
    friend class PagedReport;
    // What a paged builder keeps of each addition.
    struct Step {
        enum Kind { Title, Band, Rows, NewPage };
        Kind kind = Band;
        ReportBand band;
        std::function<ReportBand()> makeBand;
        int rowCount = 0;
        std::function<ReportBand(int)> makeRow;
    };
    // Where a page begins: the step and, in a run of rows, the row.
    struct Position {
        int step = 0;
        int row = 0;
    };
    // Lays out the page that begins at from, numbered number; gives where the next page begins, or false when
    // this page is the last.
    bool layOutPage(const Position& from, int number, ReportPage* page, Position* next);
    int pageNumber() const;

    void place(const ReportBand& band, bool isTitle);
    void startPage();
    void closePage();
    void putBand(const ReportBand& band, double top);
    // With the band's height and its texts' heights measured already.
    void putBand(const ReportBand& band, double top, double finalHeight, const std::vector<double>& itemHeights);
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
    bool m_paged = false;
    QList<Step> m_steps;
    int m_pageBase = 0; // pages before the first one in m_pages
};

// Draws one page with its top left corner at the painter's origin, dotsPerMm device pixels per millimetre.
void paintReportPage(QPainter* painter, const ReportPage& page, double dotsPerMm);

// Writes the pages to a PDF file, one page at a time; false when the file cannot be written.
bool writePdf(const ReportDocument& document, const QString& path);
bool writePdf(ReportPages& pages, const QString& path);
// Prints on an already set up printer: its page range and copy count are honoured; page size and orientation
// follow each page.
void print(const ReportDocument& document, QPrinter* printer);
void print(ReportPages& pages, QPrinter* printer);

// The modal preview window (zoom, page navigation, find, print, PDF); returns when the user closes it. Pages
// are laid out as the window shows them.
// While a preview hook is set, the hook gets the document (every page) and the call returns at once.
void showPreview(const ReportDocument& document, QWidget* parent = nullptr);
void showPreview(const std::shared_ptr<ReportPages>& pages, QWidget* parent = nullptr);

// Prepared pages saved and loaded again (the preview's Save and Open); false when the file cannot be used.
bool saveReport(const ReportDocument& document, const QString& path);
bool saveReport(ReportPages& pages, const QString& path);
bool loadReport(const QString& path, ReportDocument* document);

void setPreviewHook(const std::function<void(const ReportDocument&)>& hook);
void clearPreviewHook();
bool previewHookSet();

// A number as the layouts' display formats write it: "#,##0.##" (thousands separators, up to two decimals,
// none for whole numbers), "#,##0.00" (always two decimals), "0" ... Decimal point "." and separator ",".
QString formatReportNumber(double value, const QString& pattern);

} // namespace plat
