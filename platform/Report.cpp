/*
 * Lays out reports made of bands of text, line and rectangle items measured in millimetres, and
 * draws them on screen, on printers and into PDF. ReportBuilder either flows bands down pages at
 * once, or, when paged, records them as steps. PagedReport then lays those steps out one page at a
 * time from remembered start positions, keeping a few recent pages. Text heights are measured at
 * the PDF writer's resolution through caches, and every device draws the same broken lines. Page
 * tags are filled in when pages are finished or fetched, and pages can be saved to and loaded from
 * a versioned binary stream.
 */
#include "platform/Report.h"
#include "platform/PdfText.h"
#include "platform/ReportPreview.h"
#include "platform/ThaiFonts.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace plat {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
// Text is measured at the resolution the PDF writer draws with, so that wrapping on paper matches the layout.
constexpr int kMeasureDpi = 1200;

// The family drawn in place of a named one, and the factor applied to the asked point size.
struct StandIn {
    QString family;
    double factor = 1.0;
};

// The layouts name the Windows Thai fonts of the office machines, which draw much smaller than their point size:
// an installed Thai face stands in for them at three quarters of the size asked.
const QHash<QString, StandIn>& standIns() {
    // Built on first use, so thaiFontFamily() is asked only once per process.
    static const QHash<QString, StandIn> map = [] {
        const StandIn thai{thaiFontFamily(ThaiFontUse::Reports), 0.75};
        return QHash<QString, StandIn>{{QStringLiteral("browalliaupc"), thai}, {QStringLiteral("browallia new"), thai}};
    }();
    return map;
}

// Answers per lower-cased family name from a cache, so a layout that repeats a family asks the
// font database once.
bool familyInstalled(const QString& family) {
    static QHash<QString, bool> cache;
    const QString key = family.toLower();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontDatabase::hasFamily(family));
    return it.value();
}

// The font of a text item at its nominal point size (stand-ins applied).
QFont itemFont(const ReportItem& item) {
    // Starts from the application font, so anything not set here follows it. A size of 0 or below
    // means 10 pt. For example, "Browallia New" at 16 pt, when not installed, becomes the Thai
    // report family at 12 pt.
    QFont font = QGuiApplication::font();
    double size = item.fontSize > 0 ? item.fontSize : 10;
    if (!item.fontFamily.isEmpty()) {
        const auto standIn = standIns().constFind(item.fontFamily.toLower());
        if (standIn != standIns().constEnd() && !familyInstalled(item.fontFamily)) {
            font.setFamily(standIn->family);
            size *= standIn->factor;
        } else {
            font.setFamily(item.fontFamily);
        }
    }
    font.setPointSizeF(size);
    font.setBold(item.bold);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

// The alignment bits form the base of the flags, and the wrap flag is added on top.
int textFlags(const ReportItem& item) {
    int flags = int(item.alignment);
    if (item.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

const QImage& measureDevice() {
    static QImage image = [] {
        // The image serves only for its resolution, which the font metrics and text layout read.
        // 1200 / 0.0254 rounds to 47244 dots per metre.
        QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return image;
}

// At 1200 dpi there are about 47.24 dots per mm, so a 10 mm wide box becomes about 472 pixels.
QRectF toDevice(const QRectF& mm, double dotsPerMm) {
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

QPen itemPen(const ReportItem& item, double dotsPerMm) {
    // Never thinner than one device pixel, so thin rules stay visible on screen.
    const double width = std::max(1.0, item.lineWidth / kPointsPerInch * kMmPerInch * dotsPerMm);
    QPen pen(item.lineColor, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

// frame is a set of side bits. Each side is drawn on its own, so any mix, such as left and bottom
// only, works.
void drawFrame(QPainter* painter, const QRectF& r, int frame) {
    if (frame & ReportItem::FrameLeft)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (frame & ReportItem::FrameTop)
        painter->drawLine(r.topLeft(), r.topRight());
    if (frame & ReportItem::FrameRight)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (frame & ReportItem::FrameBottom)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
}

QPageLayout layoutFor(const ReportPage& page) {
    // An invalid or empty size falls back to 210 x 297. The page size is always given in portrait
    // with the orientation set apart, so 297 x 210 becomes a landscape page of the same paper.
    const QSizeF size = page.sizeMm.isValid() && !page.sizeMm.isEmpty() ? page.sizeMm : QSizeF(210, 297);
    const bool landscape = size.width() > size.height();
    const QSizeF portrait(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    // Full-page mode with zero margins puts the origin at the paper corner, because item rects
    // already include the report's margins.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// The one routine behind PDF and printing: pages first..last on a paged device, each laid out as it is drawn.
bool paintPages(QPagedPaintDevice* device, ReportPages& pages, int first, int last, int copies = 1) {
    QPainter painter;
    bool begun = false;
    // The layout is set before each page, so pages of mixed sizes come out right. The first page
    // begins the painter after its layout is set, and every later page calls newPage().
    auto paintOne = [&](const ReportPage& page) {
        device->setPageLayout(layoutFor(page));
        if (!begun) {
            if (!painter.begin(device))
                return false;
            begun = true;
        } else if (!device->newPage()) {
            painter.end();
            return false;
        }
        // Read from the device after it has begun. The PDF writer at 1200 dpi gives about 47.24
        // dots per mm, the same scale the text was measured at.
        const double dotsPerMm = device->logicalDpiX() / kMmPerInch;
        paintReportPage(&painter, page, dotsPerMm);
        return true;
    };
    // A copies value below 1 still gives one pass. Each copy repeats the whole range, so copies
    // come out collated. A pass stops at last or at the first page that does not exist.
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        for (int i = first; i <= last && pages.hasPage(i); ++i) {
            if (!paintOne(pages.page(i)))
                return false;
        }
    }
    // A range with no pages still paints one blank page, so the device always gets a begun and
    // ended painter.
    if (!begun && !paintOne(ReportPage()))
        return false;
    return painter.end();
}

// One hook for the whole process, shared by the setters and showPreview().
std::function<void(const ReportDocument&)>& previewHook() {
    static std::function<void(const ReportDocument&)> hook;
    return hook;
}

QString substitutePageNumbers(QString text, int page, int total) {
    static const QRegularExpression pageTag(QStringLiteral("\\[PAGE#\\]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression totalTag(QStringLiteral("\\[TOTALPAGES#\\]"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Text without '[' is returned untouched, which skips two regex replacements for most items.
    // The tags match in any case: "Page [page#] of [TotalPages#]" on page 2 of 5 becomes "Page 2
    // of 5".
    if (!text.contains(QLatin1Char('[')))
        return text;
    text.replace(pageTag, QString::number(page));
    text.replace(totalTag, QString::number(total));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Items, pages, bands

ReportItem ReportItem::makeText(const QRectF& boxMm, const QString& text, double fontSize, bool bold,
                                Qt::Alignment alignment, const QString& fontFamily) {
    ReportItem item;
    item.kind = Text;
    item.rect = boxMm;
    item.text = text;
    item.fontSize = fontSize;
    item.bold = bold;
    item.alignment = alignment;
    item.fontFamily = fontFamily;
    return item;
}

// The rect is built from the two points without normalising, so it keeps the line's direction.
// Painting draws topLeft to bottomRight, and putBand() checks for a line that runs upward.
ReportItem ReportItem::makeLine(double x1, double y1, double x2, double y2, double widthPt) {
    ReportItem item;
    item.kind = Line;
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    item.lineWidth = widthPt;
    item.grow = false;
    return item;
}

ReportItem ReportItem::makeRect(const QRectF& boxMm, double widthPt, const QColor& fill) {
    ReportItem item;
    item.kind = Rect;
    item.rect = boxMm;
    item.lineWidth = widthPt;
    item.fill = fill;
    item.grow = false;
    return item;
}

QStringList ReportPage::texts() const {
    QStringList result;
    for (const ReportItem& item : items) {
        if (item.kind == ReportItem::Text)
            result.append(item.text);
    }
    return result;
}

// Returns the first item whose text matches exactly, as a pointer into items that holds only while
// the page is unchanged.
const ReportItem* ReportPage::findText(const QString& text) const {
    for (const ReportItem& item : items) {
        if (item.kind == ReportItem::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

QStringList ReportDocument::texts() const {
    QStringList result;
    for (const ReportPage& page : pages)
        result += page.texts();
    return result;
}

// Returns the stored copy, so the caller can adjust its fields after adding. Any later add may
// move it.
ReportItem& ReportBand::add(const ReportItem& item) {
    items.append(item);
    return items.last();
}

ReportItem& ReportBand::addText(const QRectF& boxMm, const QString& text, double fontSize, bool bold,
                                Qt::Alignment alignment, const QString& fontFamily) {
    return add(ReportItem::makeText(boxMm, text, fontSize, bold, alignment, fontFamily));
}

ReportItem& ReportBand::addLine(double x1, double y1, double x2, double y2, double widthPt) {
    return add(ReportItem::makeLine(x1, y1, x2, y2, widthPt));
}

ReportItem& ReportBand::addRect(const QRectF& boxMm, double widthPt, const QColor& fill) {
    return add(ReportItem::makeRect(boxMm, widthPt, fill));
}

// ---------------------------------------------------------------------------------------------------------------
// Builder

ReportBuilder::ReportBuilder(const QSizeF& pageSizeMm, const QMarginsF& marginsMm)
    : m_pageSize(pageSizeMm), m_margins(marginsMm) {}

void ReportBuilder::setTitle(const QString& title) {
    m_title = title;
}

void ReportBuilder::setPageSize(const QSizeF& pageSizeMm) {
    m_pageSize = pageSizeMm;
}

void ReportBuilder::setMargins(const QMarginsF& marginsMm) {
    m_margins = marginsMm;
}

// A fixed band is wrapped in a source that ignores the page number, so both overloads feed the
// same per-page call.
void ReportBuilder::setPageHeader(const ReportBand& band) {
    m_pageHeader = [band](int) { return band; };
}

void ReportBuilder::setPageHeader(const BandSource& source) {
    m_pageHeader = source;
}

void ReportBuilder::setColumnHeader(const ReportBand& band) {
    m_columnHeader = [band](int) { return band; };
}

void ReportBuilder::setColumnHeader(const BandSource& source) {
    m_columnHeader = source;
}

void ReportBuilder::setPageFooter(const ReportBand& band) {
    m_pageFooter = [band](int) { return band; };
}

void ReportBuilder::setPageFooter(const BandSource& source) {
    m_pageFooter = source;
}

// In paged mode the band is only recorded, to be placed when its page is laid out. A title never
// takes the pending column header.
void ReportBuilder::addTitle(const ReportBand& band) {
    if (m_paged) {
        Step step;
        step.kind = Step::Title;
        step.band = band;
        m_steps.append(step);
        return;
    }
    place(band, true);
}

void ReportBuilder::addMasterData(int rowCount, const std::function<ReportBand(int row)>& makeRow) {
    if (m_paged) {
        Step step;
        step.kind = Step::Rows;
        // A negative row count is stored as 0, so the step is skipped at layout.
        step.rowCount = std::max(0, rowCount);
        step.makeRow = makeRow;
        m_steps.append(step);
        return;
    }
    for (int row = 0; row < rowCount; ++row)
        place(makeRow(row), false);
}

void ReportBuilder::addMasterData(const QList<QVariantMap>& rows,
                                  const std::function<ReportBand(const QVariantMap& row, int index)>& makeRow) {
    if (m_paged) {
        // The rows list is captured by value, so it outlives the caller's list until every page
        // has been laid out.
        addMasterData(int(rows.size()), [rows, makeRow](int index) { return makeRow(rows.at(index), index); });
        return;
    }
    for (int i = 0; i < rows.size(); ++i)
        place(makeRow(rows.at(i), i), false);
}

void ReportBuilder::addBand(const ReportBand& band) {
    if (m_paged) {
        Step step;
        step.band = band;
        m_steps.append(step);
        return;
    }
    place(band, false);
}

void ReportBuilder::addBand(const std::function<ReportBand()>& makeBand) {
    if (m_paged) {
        Step step;
        step.makeBand = makeBand;
        m_steps.append(step);
        return;
    }
    place(makeBand(), false);
}

// A summary is an ordinary band placed after everything added before it.
void ReportBuilder::addSummary(const ReportBand& band) {
    addBand(band);
}

void ReportBuilder::newPage() {
    if (m_paged) {
        Step step;
        step.kind = Step::NewPage;
        m_steps.append(step);
        return;
    }
    // Closing is enough, because the next band opens a new page. A newPage() with no page open
    // does nothing, so two in a row leave no blank page.
    if (m_pageOpen)
        closePage();
}

void ReportBuilder::setPaged(bool paged) {
    m_paged = paged;
}

bool ReportBuilder::paged() const {
    return m_paged;
}

// With no page open, the next band will start page pageNumber() + 1.
int ReportBuilder::currentPage() const {
    return m_pageOpen ? pageNumber() : pageNumber() + 1;
}

int ReportBuilder::pageNumber() const {
    // m_pageBase lets layOutPage() number a single page as page N while m_pages holds only that
    // page.
    return m_pageBase + int(m_pages.size());
}

namespace {
// What the wrapped height of a text depends on. A band is measured when it is placed and again when it is
// put on the page, and the rows of a sheet repeat the same texts: each is measured once and remembered.
struct MeasureKey {
    QString family; // the item's, or the application font's when the item names none
    double size;
    bool bold;
    // In device pixels at the measuring resolution, not in mm.
    double width;
    int flags;
    QString text;
    bool operator==(const MeasureKey& o) const {
        return size == o.size && bold == o.bold && width == o.width && flags == o.flags && family == o.family &&
               text == o.text;
    }
};

// Hashes the same fields that operator== compares, so equal keys land in the same bucket of the
// measuring cache.
size_t qHash(const MeasureKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.family, k.size, k.bold, k.width, k.flags, k.text);
}

// When the cache reaches this size it is emptied as a whole rather than trimmed.
constexpr int kMeasuredTextsKept = 20000;

// The metrics of a font at the measuring resolution and the height of one line of it.
struct MeasureFont {
    QString family;
    double size = 0;
    bool bold = false;
    QFont applicationFont; // what a text naming no font is drawn in
    // Shared, so that copies made when the font list grows keep one metrics object.
    std::shared_ptr<QFontMetricsF> metrics;
    double lineHeight = 0; // device pixels
    // Advances of the characters below kAdvancesKept met so far: kUnknown until met, kNotInFont for one the
    // font does not have.
    std::vector<float> advances;
};

// Characters up to U+0FFF, which takes in the Thai block U+0E00 to U+0E7F.
constexpr ushort kAdvancesKept = 0x1000; // Latin, Thai and what lies between
constexpr float kUnknown = -2;
constexpr float kNotInFont = -1;

MeasureFont& measureFont(const ReportItem& item) {
    thread_local QList<MeasureFont> fonts;
    thread_local int last = -1;
    auto same = [&item](const MeasureFont& f) {
        return f.size == item.fontSize && f.bold == item.bold && f.family == item.fontFamily &&
               (!item.fontFamily.isEmpty() || f.applicationFont == QGuiApplication::font());
    };
    if (last >= 0 && same(fonts.at(last)))
        return fonts[last];
    for (int i = 0; i < fonts.size(); ++i) {
        if (same(fonts.at(i))) {
            last = i;
            return fonts[i];
        }
    }
    MeasureFont font;
    font.family = item.fontFamily;
    font.size = item.fontSize;
    font.bold = item.bold;
    font.applicationFont = QGuiApplication::font();
    font.metrics = std::make_shared<QFontMetricsF>(itemFont(item), &measureDevice());
    // The height of "0" with no flags, in device pixels at 1200 dpi. It is one line of this font.
    font.lineHeight = font.metrics->boundingRect(QRectF(0, 0, 1e7, 1e7), 0, QStringLiteral("0")).height();
    font.advances.assign(kAdvancesKept, kUnknown);
    fonts.append(font);
    last = int(fonts.size()) - 1;
    return fonts.last();
}

// A text of one line that plainly fits its box takes one line of its font: most cells of a table are such,
// and shaping each of them to find that out would cost more than drawing it. The advances of its characters
// (each in the font itself, so no other font's line height comes in) must leave a margin in the box.
bool fitsOneLine(MeasureFont& font, const QString& text, double width) {
    // Sends the text to full measuring when any character is a control code, lies at or above
    // kAdvancesKept, or is missing from the font. Each character's advance is found once per font
    // and kept. The sum must stay within 90% of the width: in a 1000 px box, advances adding up to
    // 901 px fail.
    double advance = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u >= kAdvancesKept)
            return false;
        float& a = font.advances[u];
        if (a == kUnknown)
            a = font.metrics->inFont(c) ? float(font.metrics->horizontalAdvance(c)) : kNotInFont;
        if (a == kNotInFont)
            return false;
        advance += a;
        // The 10% margin covers kerning and shaping that plain advances leave out.
        if (advance > width * 0.9)
            return false;
    }
    return true;
}
// A line of a text item as every device draws it: its text and its top, in mm from the top of the item's text.
struct DrawnLine {
    QString text;
    double top = 0;
};

// The lines of a text item broken where the layout measures them, at the PDF writer's resolution, as the text
// drawing of the class library breaks them there; and the height they take (mm). A device of another resolution
// draws its letters a little wider or narrower and would break them elsewhere, showing other lines than the paper.
QList<DrawnLine> drawnLines(const ReportItem& item, double* height) {
    const double dotsPerMm = kMeasureDpi / kMmPerInch;
    // At least one pixel, so a zero-width box still lays out one character per line instead of
    // failing.
    const double width = std::max(1.0, item.rect.width() * dotsPerMm);
    MeasureFont& font = measureFont(item);
    // A text without a line break counts as a single line either when wrapping is off, whatever
    // its width, or when it has at most 64 characters and passes fitsOneLine(). After this,
    // textHeight() decides whether a text under 1.5 line heights is also one line.
    if (!item.text.contains(QLatin1Char('\n')) &&
        (!item.wordWrap || (item.text.size() <= 64 && fitsOneLine(font, item.text, width)))) {
        *height = font.lineHeight / dotsPerMm;
        return {{item.text, 0}};
    }
    // Most texts were measured when their page was laid out: one found to take a single line needs no breaking.
    if (!item.text.contains(QLatin1Char('\n')) && ReportBuilder::textHeight(item) < 1.5 * font.lineHeight / dotsPerMm) {
        *height = font.lineHeight / dotsPerMm;
        return {{item.text, 0}};
    }
    QString text = item.text;
    // Each newline becomes a line separator so that the layout breaks there. The trimming below
    // strips it, and trailing spaces, from the text that is drawn.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, itemFont(item), &measureDevice());
    QTextOption option;
    option.setWrapMode(item.wordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const double leading = font.metrics->leading();
    double y = -leading;
    QList<DrawnLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y = std::ceil(y + leading);
        line.setPosition(QPointF(0, y));
        QString shown = text.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() && (shown.back() == QChar::LineSeparator || shown.back().isSpace()))
            shown.chop(1);
        lines.append({shown, y / dotsPerMm});
        y += line.height();
    }
    // The height is the bottom of the last line. With no lines, y stays at minus the leading and
    // the height is clamped to 0.
    layout.endLayout();
    *height = std::max(0.0, y) / dotsPerMm;
    return lines;
}
} // namespace

// A non-text item or an empty text takes no height. A short text that passes fitsOneLine() takes
// one line height without touching the cache. Anything else is measured once per thread and key,
// then answered from the cache.
double ReportBuilder::textHeight(const ReportItem& item) {
    if (item.kind != ReportItem::Text || item.text.isEmpty())
        return 0;
    const double dotsPerMm = kMeasureDpi / kMmPerInch;
    const double width = std::max(1.0, item.rect.width() * dotsPerMm);
    // Vertical alignment does not change the wrapped height, so it is left out of the key and the
    // measurement.
    const int flags = textFlags(item) & ~Qt::AlignVertical_Mask;
    if (item.text.size() <= 64) {
        MeasureFont& font = measureFont(item);
        if (fitsOneLine(font, item.text, width))
            return font.lineHeight / dotsPerMm;
    }
    thread_local QHash<MeasureKey, double> measured;
    const MeasureKey key{item.fontFamily.isEmpty() ? QStringLiteral("\u0001") + QGuiApplication::font().key()
                                                   : item.fontFamily,
                         item.fontSize, item.bold, width, flags, item.text};
    const auto it = measured.constFind(key);
    if (it != measured.constEnd())
        return it.value();
    const QFontMetricsF metrics(itemFont(item), &measureDevice());
    // The box is very tall, so only its width decides where lines wrap.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e7), flags, item.text);
    const double height = bounds.height() / dotsPerMm;
    if (measured.size() >= kMeasuredTextsKept)
        measured.clear();
    measured.insert(key, height);
    return height;
}

// Measured without wrapping, so the result is the width of the text's longest explicit line.
double ReportBuilder::textWidth(const ReportItem& item) {
    if (item.kind != ReportItem::Text || item.text.isEmpty())
        return 0;
    const double dotsPerMm = kMeasureDpi / kMmPerInch;
    const QFontMetricsF metrics(itemFont(item), &measureDevice());
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, 1e7, 1e7), textFlags(item) & ~(Qt::AlignVertical_Mask | Qt::TextWordWrap), item.text);
    return bounds.width() / dotsPerMm;
}

namespace {
// The height of a band and, for each of its growing texts, the text's own height (0 for other items).
double measureBand(const ReportBand& band, std::vector<double>* itemHeights) {
    // Only growing texts that stay put count. The band never comes out shorter than band.height.
    // For example, with band height 6, a text at top 1, 4 mm high, measuring 9 mm gives max(6, 1 +
    // 9) = 10.
    itemHeights->assign(size_t(band.items.size()), 0.0);
    double height = band.height;
    for (int i = 0; i < band.items.size(); ++i) {
        const ReportItem& item = band.items.at(i);
        if (item.kind != ReportItem::Text || !item.grow || item.bandStretch != ReportItem::StayPut)
            continue;
        const double text = ReportBuilder::textHeight(item);
        (*itemHeights)[size_t(i)] = text;
        height = std::max(height, item.rect.top() + std::max(item.rect.height(), text));
    }
    return height;
}
} // namespace

double ReportBuilder::measuredHeight(const ReportBand& band) {
    std::vector<double> itemHeights;
    return measureBand(band, &itemHeights);
}

// The lowest point the flowing bands may reach: above the bottom margin and above this page's
// footer.
double ReportBuilder::flowBottom() const {
    return m_pageSize.height() - m_margins.bottom() - m_footerHeight;
}

// The footer is measured before anything is placed, so that flowBottom() is right for the first
// band. The header goes at the top margin, and the column header waits for the first band that is
// not a title.
void ReportBuilder::startPage() {
    ReportPage page;
    page.sizeMm = m_pageSize;
    m_pages.append(page);
    m_pageOpen = true;
    m_y = m_margins.top();
    const int number = pageNumber();

    m_footerHeight = 0;
    if (m_pageFooter)
        m_footerHeight = measuredHeight(m_pageFooter(number));
    if (m_pageHeader) {
        const ReportBand header = m_pageHeader(number);
        putBand(header, m_y);
        m_y += measuredHeight(header);
    }
    m_columnHeaderPending = bool(m_columnHeader);
    m_flowOnPage = false;
}

void ReportBuilder::closePage() {
    if (m_pageFooter) {
        const ReportBand footer = m_pageFooter(pageNumber());
        // The footer is placed flush on the bottom margin by its measured height, numbered as the
        // page being closed.
        putBand(footer, m_pageSize.height() - m_margins.bottom() - measuredHeight(footer));
    }
    m_pageOpen = false;
}

// A band that overflows is still placed when it is the first flow band on its page. It then
// reaches past flowBottom() rather than moving forever.
void ReportBuilder::place(const ReportBand& band, bool isTitle) {
    if (!m_pageOpen)
        startPage();

    std::vector<double> itemHeights;
    const double height = measureBand(band, &itemHeights);
    bool headerHere = m_columnHeaderPending && !isTitle;
    // The column header's height counts in the fit test, so a first row never lands on a page that
    // has room only for its header.
    double headerHeight = headerHere ? measuredHeight(m_columnHeader(pageNumber())) : 0;

    // A band that does not fit goes to the next page, unless the page holds no band yet besides its own
    // headers (a band taller than a page would never fit anywhere).
    if (m_y + headerHeight + height > flowBottom() + 1e-6 && m_flowOnPage) {
        // The header is asked for again after the break because its source may give another band
        // for the new page number.
        closePage();
        startPage();
        headerHere = m_columnHeaderPending && !isTitle;
        headerHeight = headerHere ? measuredHeight(m_columnHeader(pageNumber())) : 0;
    }

    // A title placed on a fresh page leaves the column header pending for the first row after it.
    if (headerHere) {
        putBand(m_columnHeader(pageNumber()), m_y);
        m_y += headerHeight;
        m_columnHeaderPending = false;
    }
    putBand(band, m_y, height, itemHeights);
    m_y += height;
    m_flowOnPage = true;
}

void ReportBuilder::putBand(const ReportBand& band, double top) {
    std::vector<double> itemHeights;
    const double finalHeight = measureBand(band, &itemHeights);
    putBand(band, top, finalHeight, itemHeights);
}

void ReportBuilder::putBand(const ReportBand& band, double top, double finalHeight,
                            const std::vector<double>& itemHeights) {
    // How much the band grew. For example, a band of 8 mm grown to 12 moves each item that follows
    // the bottom 4 mm down, and sets the bottom of each stretching item at 12.
    const double growth = finalHeight - band.height;
    ReportPage& page = m_pages.last();
    for (int i = 0; i < band.items.size(); ++i) {
        ReportItem item = band.items.at(i);
        if (item.kind == ReportItem::Text && item.grow && item.bandStretch == ReportItem::StayPut)
            item.rect.setHeight(std::max(item.rect.height(), itemHeights.at(size_t(i))));
        switch (item.bandStretch) {
        case ReportItem::StayPut:
            break;
        case ReportItem::StretchToBottom:
            // A line drawn from bottom to top keeps its direction: its top end is moved instead of
            // its bottom.
            if (item.kind == ReportItem::Line && item.rect.top() > item.rect.bottom())
                item.rect.setTop(finalHeight);
            else
                item.rect.setBottom(finalHeight);
            break;
        case ReportItem::FollowBottom:
            item.rect.translate(0, growth);
            break;
        }
        // Band items are relative to the band's top and the left margin, and are moved to page
        // coordinates here.
        item.rect.translate(m_margins.left(), top);
        page.items.append(item);
    }
}

// In paged mode every page is laid out through the paged path. Otherwise the last page is closed,
// at least one page exists, and the tags are filled in now that the total is known. The page state
// is then reset; title, size, margins and band sources stay for reuse.
ReportDocument ReportBuilder::finish() {
    if (m_paged) {
        ReportDocument document = finishPaged()->document();
        return document;
    }
    if (m_pageOpen)
        closePage();
    // An empty report still yields one page with its header and footer.
    if (m_pages.isEmpty()) {
        startPage();
        closePage();
    }
    ReportDocument document;
    document.title = m_title;
    document.pages = m_pages;
    const int total = int(document.pages.size());
    for (int p = 0; p < total; ++p) {
        for (ReportItem& item : document.pages[p].items) {
            if (item.kind == ReportItem::Text)
                item.text = substitutePageNumbers(item.text, p + 1, total);
        }
    }
    m_pages.clear();
    m_pageOpen = false;
    m_flowOnPage = false;
    m_columnHeaderPending = false;
    m_y = 0;
    m_footerHeight = 0;
    return document;
}

// Lays out one page by running the direct placing from a step and row position. It stops as soon
// as a band opens a second page. That band's position is returned as next, and the band is placed
// again when the next page is laid out. It returns false once the steps run out, and the page is
// returned as a copy.
bool ReportBuilder::layOutPage(const Position& from, int number, ReportPage* page, Position* next) {
    m_pages.clear();
    m_pageOpen = false;
    m_flowOnPage = false;
    m_columnHeaderPending = false;
    // Makes pageNumber() equal number while only this page is in m_pages, so header and footer
    // sources see the right page.
    m_pageBase = number - 1;
    Position pos = from;
    bool more = false;
    while (pos.step < m_steps.size()) {
        const Step& step = m_steps.at(pos.step);
        if (step.kind == Step::NewPage) {
            if (m_pageOpen)
                closePage();
            ++pos.step;
            pos.row = 0;
            continue;
        }
        if (step.kind == Step::Rows && pos.row >= step.rowCount) {
            ++pos.step;
            pos.row = 0;
            continue;
        }
        ReportBand band;
        if (step.kind == Step::Rows)
            band = step.makeRow(pos.row);
        else if (step.makeBand)
            band = step.makeBand();
        else
            band = step.band;
        place(band, step.kind == Step::Title);
        // The band now sits on the discarded second page, so pos is not advanced past it.
        if (m_pages.size() > 1) {
            // This band begins the next page: that page is laid out when it is asked for.
            *next = pos;
            more = true;
            break;
        }
        if (step.kind == Step::Rows) {
            ++pos.row;
        } else {
            ++pos.step;
            pos.row = 0;
        }
    }
    // When the steps ran out, the open page is closed. An empty report still gives one page.
    if (!more) {
        if (m_pageOpen)
            closePage();
        if (m_pages.isEmpty()) {
            startPage();
            closePage();
        }
    }
    *page = m_pages.first();
    m_pages.clear();
    m_pageOpen = false;
    m_pageBase = 0;
    return more;
}

namespace {

// Checks the raw text, before substitution. Only a page that shows the total forces every page to
// be laid out.
bool needsPageCount(const ReportPage& page) {
    for (const ReportItem& item : page.items) {
        if (item.kind == ReportItem::Text && item.text.contains(QLatin1String("[TOTALPAGES#]"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void numberPage(ReportPage* page, int number, int total) {
    for (ReportItem& item : page->items) {
        if (item.kind == ReportItem::Text)
            item.text = substitutePageNumbers(item.text, number, total);
    }
}

class DocumentPages : public ReportPages {
public:
    // Holds its own copy of a finished document, so every count is known from the start.
    explicit DocumentPages(const ReportDocument& document) : m_document(document) {}
    QString title() const override { return m_document.title; }
    bool hasPage(int index) override { return index >= 0 && index < m_document.pages.size(); }
    ReportPage page(int index) override { return hasPage(index) ? m_document.pages.at(index) : ReportPage(); }
    int pagesKnown() const override { return int(m_document.pages.size()); }
    bool pageCountKnown() const override { return true; }
    bool countMore(int) override { return true; }

private:
    ReportDocument m_document;
};

// Pages laid out lately, kept for paging back and forth in the preview.
constexpr int kLaidOutPagesKept = 8;

} // namespace

class PagedReport : public ReportPages {
public:
    // The first page always begins at the first step, row 0.
    explicit PagedReport(const ReportBuilder& engine) : m_engine(engine) { m_starts.append(ReportBuilder::Position()); }

    QString title() const override { return m_engine.m_title; }

    // Lays out pages one at a time until the index has a known start or the report ends. For
    // example, hasPage(5) on a fresh report lays out pages 1 to 5, which finds where page 6
    // begins.
    bool hasPage(int index) override {
        while (index >= m_starts.size() && !m_complete)
            findNextStart();
        return index >= 0 && index < m_starts.size();
    }

    ReportPage page(int index) override {
        if (!hasPage(index))
            return ReportPage();
        ReportPage result = laidOut(index);
        // The full count is needed only when the page shows the total. Otherwise the pages known
        // so far are enough for the page number.
        const int total = needsPageCount(result) ? pageCount() : int(m_starts.size());
        numberPage(&result, index + 1, total);
        return result;
    }

    int pagesKnown() const override { return int(m_starts.size()); }
    bool pageCountKnown() const override { return m_complete; }

    // At most maxPages layouts per call, so a caller can count in slices. The result tells whether
    // the end has been reached.
    bool countMore(int maxPages) override {
        for (int i = 0; i < maxPages && !m_complete; ++i)
            findNextStart();
        return m_complete;
    }

private:
    // Lays out the last page known, which tells where the page after it begins, or that there is none.
    void findNextStart() {
        // The page laid out to find the next start goes into the cache, so an immediate view of it
        // costs nothing more.
        const int index = int(m_starts.size()) - 1;
        ReportPage page;
        ReportBuilder::Position next;
        if (m_engine.layOutPage(m_starts.at(index), index + 1, &page, &next))
            m_starts.append(next);
        else
            m_complete = true;
        keep(index, page);
    }

    // A hit moves the entry to the end as the most recent. A miss lays the page out again from its
    // remembered start.
    const ReportPage& laidOut(int index) {
        for (int i = 0; i < m_kept.size(); ++i) {
            if (m_kept.at(i).first == index) {
                m_kept.move(i, m_kept.size() - 1);
                return m_kept.last().second;
            }
        }
        ReportPage page;
        ReportBuilder::Position next;
        const bool more = m_engine.layOutPage(m_starts.at(index), index + 1, &page, &next);
        // The last page known tells, once laid out, where the next one begins.
        if (index == m_starts.size() - 1 && !m_complete) {
            if (more)
                m_starts.append(next);
            else
                m_complete = true;
        }
        keep(index, page);
        return m_kept.last().second;
    }

    // Replaces any entry for this index, then drops the least recently used page once eight are
    // kept.
    void keep(int index, const ReportPage& page) {
        for (int i = 0; i < m_kept.size(); ++i) {
            if (m_kept.at(i).first == index) {
                m_kept.removeAt(i);
                break;
            }
        }
        if (m_kept.size() >= kLaidOutPagesKept)
            m_kept.removeFirst();
        m_kept.append(qMakePair(index, page));
    }

    // An own copy of the builder. layOutPage() changes this copy's page state, and the original
    // keeps none of the steps.
    ReportBuilder m_engine;
    QList<ReportBuilder::Position> m_starts; // where each page found so far begins
    bool m_complete = false;
    QList<QPair<int, ReportPage>> m_kept; // least recently used first
};

std::shared_ptr<ReportPages> ReportBuilder::finishPaged() {
    if (!m_paged)
        return documentPages(finish());
    // The copy takes the steps before they are cleared, so the original builder can be reused
    // without changing these pages.
    ReportBuilder engine(*this);
    m_steps.clear();
    m_pages.clear();
    m_pageOpen = false;
    return std::make_shared<PagedReport>(engine);
}

// Counts in slices of 256 layouts until the end is found, then answers the number of pages.
int ReportPages::pageCount() {
    while (!countMore(256)) {
    }
    return pagesKnown();
}

// Fetches every page through page(), so numbers and totals are filled in. For a paged report this
// lays out all of it.
ReportDocument ReportPages::document() {
    ReportDocument document;
    document.title = title();
    for (int i = 0; hasPage(i); ++i)
        document.pages.append(page(i));
    return document;
}

std::shared_ptr<ReportPages> documentPages(const ReportDocument& document) {
    return std::make_shared<DocumentPages>(document);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

QString formatReportNumber(double value, const QString& pattern) {
    // In the pattern, a ',' anywhere before the point turns on thousands grouping. Each '0' after
    // the point is a decimal always shown, and each '#' is an optional one. For example, 1234.5
    // with "#,##0.00#" becomes "1234.500", loses one trailing zero to "1234.50", and is grouped to
    // "1,234.50".
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouped = integerPart.contains(QLatin1Char(','));
    const int minDecimals = int(fraction.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fraction.count(QLatin1Char('#')));

    QString text = QString::number(std::abs(value), 'f', maxDecimals);
    // The sign is shown only when the rounded text has a nonzero digit: -0.001 with "0.00" prints
    // "0.00".
    const bool negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString digits = text;
    QString decimals;
    if (maxDecimals > 0) {
        const int dot = int(text.indexOf(QLatin1Char('.')));
        digits = text.left(dot);
        decimals = text.mid(dot + 1);
        while (decimals.size() > minDecimals && decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
    }
    if (grouped) {
        // Commas go in from the right every three digits: "1234567" gets one at 4, then at 1,
        // giving "1,234,567".
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    QString result = negative ? QStringLiteral("-") + digits : digits;
    if (!decimals.isEmpty())
        result += QLatin1Char('.') + decimals;
    return result;
}

void paintReportPage(QPainter* painter, const ReportPage& page, double dotsPerMm) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Point sizes are turned into device pixels by the device's own resolution; scale them so that the text
    // keeps its size on paper whatever dotsPerMm the caller draws at.
    const int deviceDpi = painter->device() ? painter->device()->logicalDpiY() : 96;
    // For example, drawing at 3.78 dots per mm on a 96 dpi device gives a scale of 1. Drawing at
    // twice that, as a zoomed preview, doubles the font so text keeps its place among the items.
    const double fontScale = dotsPerMm * kMmPerInch / (deviceDpi > 0 ? deviceDpi : 96);

    // A page repeats a few fonts and pens many times: each is made and set only when it changes, which a PDF
    // writes out as a change of state.
    const ReportItem* fontOf = nullptr;
    // The pen set last: the black of texts, or the rule of the item named.
    const ReportItem* ruleOf = nullptr;
    bool textPenSet = false;
    auto useRule = [&](const ReportItem& item) {
        // The rule pen is set again after black text, or when width or colour differs from the
        // last rule. The pointer is valid because the items live in page.items throughout the
        // loop.
        if (textPenSet || !ruleOf || ruleOf->lineWidth != item.lineWidth || ruleOf->lineColor != item.lineColor) {
            painter->setPen(itemPen(item, dotsPerMm));
            ruleOf = &item;
            textPenSet = false;
        }
    };
    auto useTextPen = [&] {
        if (!textPenSet) {
            painter->setPen(QPen(Qt::black));
            textPenSet = true;
        }
    };

    for (const ReportItem& item : page.items) {
        // Rects are normalised before drawing because makeRect() takes boxes as given. Lines use
        // the raw corners to keep their direction.
        const QRectF r = toDevice(item.rect, dotsPerMm);
        switch (item.kind) {
        case ReportItem::Line:
            useRule(item);
            painter->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportItem::Rect:
            if (item.fill.isValid())
                painter->fillRect(r.normalized(), item.fill);
            if (item.lineWidth > 0) {
                useRule(item);
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(r.normalized());
            }
            break;
        case ReportItem::Text: {
            if (item.fill.isValid())
                painter->fillRect(r, item.fill);
            if (!item.text.isEmpty()) {
                if (!fontOf || fontOf->fontFamily != item.fontFamily || fontOf->fontSize != item.fontSize ||
                    fontOf->bold != item.bold) {
                    QFont font = itemFont(item);
                    font.setPointSizeF(font.pointSizeF() * fontScale);
                    painter->setFont(font);
                    fontOf = &item;
                }
                useTextPen();
                // Each line where the layout put it, never clipped: a device whose letters come out a little
                // wider shows them past the box rather than losing the end of the text.
                double height = 0;
                const QList<DrawnLine> lines = drawnLines(item, &height);
                double top = item.rect.top();
                // Vertical alignment is applied here from the measured height, because each line
                // is drawn on its own from the top.
                if (item.alignment & Qt::AlignBottom)
                    top = item.rect.bottom() - height;
                else if (item.alignment & Qt::AlignVCenter)
                    top = item.rect.center().y() - height / 2;
                const int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextDontClip;
                for (const DrawnLine& line : lines)
                    painter->drawText(
                        toDevice(QRectF(item.rect.left(), top + line.top, item.rect.width(), height), dotsPerMm), flags,
                        line.text);
            }
            // Frames come after fill and text, in the rule pen, so borders sit over both.
            if (item.frame != ReportItem::NoFrame) {
                useRule(item);
                drawFrame(painter, r, item.frame);
            }
            break;
        }
        }
    }
    painter->restore();
}

bool writePdf(ReportPages& pages, const QString& path) {
    // A file that cannot be written is told before any page is laid out.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The PDF is made in memory first, because its text maps are rewritten before anything reaches
    // the file.
    QBuffer made;
    made.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before its bytes are read. Resolution 1200 matches the
        // measuring resolution, so lines break as they were laid out.
        QPdfWriter writer(&made);
        writer.setResolution(kMeasureDpi);
        writer.setTitle(pages.title());
        writer.setCreator(QStringLiteral("Ovex_Link"));
        if (!paintPages(&writer, pages, 0, std::numeric_limits<int>::max()))
            return false;
    }
    return writeWithThaiTextMaps(made.data(), &file) && file.flush();
}

bool writePdf(const ReportDocument& document, const QString& path) {
    return writePdf(*documentPages(document), path);
}

void print(ReportPages& pages, QPrinter* printer) {
    if (!printer)
        return;
    printer->setFullPage(true);
    printer->setDocName(pages.title());
    int first = 0;
    int last = std::numeric_limits<int>::max();
    // The printer's pages are counted from 1 and are turned into 0-based indices. A toPage of 0
    // leaves the range open to the end.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage() - 1;
        if (printer->toPage() > 0)
            last = printer->toPage() - 1;
    }
    // Nothing is printed when the first page does not exist or the range is reversed.
    if (!pages.hasPage(first) || first > last)
        return;
    // Where the print system cannot make copies itself, the pages are sent as often as asked.
    const int copies = printer->supportsMultipleCopies() ? 1 : printer->copyCount();
    paintPages(printer, pages, first, last, copies);
}

void print(const ReportDocument& document, QPrinter* printer) {
    print(*documentPages(document), printer);
}

// ---------------------------------------------------------------------------------------------------------------
// Preview hook and saved pages

void setPreviewHook(const std::function<void(const ReportDocument&)>& hook) {
    previewHook() = hook;
}

void clearPreviewHook() {
    previewHook() = nullptr;
}

bool previewHookSet() {
    return bool(previewHook());
}

void showPreview(const ReportDocument& document, QWidget* parent) {
    showPreview(documentPages(document), parent);
}

void showPreview(const std::shared_ptr<ReportPages>& pages, QWidget* parent) {
    if (previewHook()) {
        // Copy first: the hook may clear itself.
        const auto hook = previewHook();
        // The hook gets a whole document, so a paged report is laid out in full first. The window
        // below takes the pages lazily.
        hook(pages->document());
        return;
    }
    showPreviewWindow(pages, parent);
}

namespace {
const quint32 kReportMagic = 0x4F565852; // "OVXR"
const quint16 kReportVersion = 1;
} // namespace

bool saveReport(const ReportDocument& document, const QString& path) {
    return saveReport(*documentPages(document), path);
}

// QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
// was. pageCount() lays out every page before the header is written. The field order must match
// loadReport() exactly.
bool saveReport(ReportPages& pages, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // Pinned so that strings, rects and colours are encoded the same way whatever library version
    // the program is built with.
    out.setVersion(QDataStream::Qt_6_0);
    const int count = pages.pageCount();
    out << kReportMagic << kReportVersion << pages.title() << qint32(count);
    for (int p = 0; p < count; ++p) {
        const ReportPage page = pages.page(p);
        out << page.sizeMm << qint32(page.items.size());
        for (const ReportItem& item : page.items) {
            out << qint32(item.kind) << item.rect << item.text << item.fontFamily << item.fontSize << item.bold
                << qint32(item.alignment) << item.wordWrap << item.grow << qint32(item.frame) << item.lineWidth
                << item.lineColor << item.fill << qint32(item.bandStretch);
        }
    }
    return out.status() == QDataStream::Ok && file.commit();
}

// The output document is replaced only when the whole stream reads without error, and the magic
// number and version are checked before anything else.
bool loadReport(const QString& path, ReportDocument* document) {
    QFile file(path);
    if (!document || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    ReportDocument result;
    qint32 pageCount = 0;
    in >> magic >> version;
    // Any other magic number or format version is refused before a single page is read.
    if (magic != kReportMagic || version != kReportVersion)
        return false;
    in >> result.title >> pageCount;
    for (qint32 p = 0; p < pageCount && in.status() == QDataStream::Ok; ++p) {
        ReportPage page;
        qint32 itemCount = 0;
        in >> page.sizeMm >> itemCount;
        for (qint32 i = 0; i < itemCount && in.status() == QDataStream::Ok; ++i) {
            ReportItem item;
            qint32 kind = 0, alignment = 0, frame = 0, stretch = 0;
            in >> kind >> item.rect >> item.text >> item.fontFamily >> item.fontSize >> item.bold >> alignment >>
                item.wordWrap >> item.grow >> frame >> item.lineWidth >> item.lineColor >> item.fill >> stretch;
            item.kind = ReportItem::Kind(kind);
            item.alignment = Qt::Alignment(alignment);
            item.frame = frame;
            item.bandStretch = ReportItem::BandStretch(stretch);
            page.items.append(item);
        }
        result.pages.append(page);
    }
    // A short or broken file leaves the stream in an error state, and the partial result is
    // dropped.
    if (in.status() != QDataStream::Ok)
        return false;
    *document = result;
    return true;
}

} // namespace plat
