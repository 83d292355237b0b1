/*
 * Checks report text against its space in two ways: textsTooWide measures each single-line text
 * item with the report builder's own text metrics against its box width, and linesDrawn paints
 * each text item of a page alone onto a paint device whose engine only records text. The engine
 * tracks the clip rectangle through updateState and drops any run that the clip cuts, so the
 * recorded runs are what survives drawing. Runs are then grouped by their rounded baseline into
 * lines, giving each item's visible lines top to bottom at the chosen resolution.
 */
#include "support/ReportChecks.h"

#include "platform/Report.h"

#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <optional>

QStringList textsTooWide(const plat::ReportDocument& doc) {
    QStringList tooWide;
    for (const plat::ReportPage& page : doc.pages)
        for (const plat::ReportItem& item : page.items) {
            // Empty items, items other than text, and texts with their own line breaks are
            // skipped.
            if (item.kind != plat::ReportItem::Text || item.text.isEmpty() || item.text.contains(QLatin1Char('\n')))
                continue;
            // A one-line copy with the same font measures the height of one line; a box at least
            // two such lines high (e.g. 9 mm against a 4 mm line) is meant to wrap and is skipped.
            plat::ReportItem oneLine = item;
            oneLine.text = QStringLiteral("X");
            if (item.rect.height() >= 2 * plat::ReportBuilder::textHeight(oneLine))
                continue; // a box for several lines
            const double needed = plat::ReportBuilder::textWidth(item);
            // Reported with one decimal, e.g. a text needing 42.35 mm in a 40 mm box gives "(42.4
            // > 40.0)".
            if (needed > item.rect.width())
                tooWide << QStringLiteral("%1 (%2 > %3)")
                               .arg(item.text)
                               .arg(needed, 0, 'f', 1)
                               .arg(item.rect.width(), 0, 'f', 1);
        }
    return tooWide;
}

namespace {

// A paint engine that keeps the runs of text drawn on it with the clip in force, and draws nothing.
class TextRecorder : public QPaintEngine {
public:
    struct Run {
        QPointF baseline;
        QString text;
    };
    QList<Run> runs;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPath(const QPainterPath&) override {}

    void updateState(const QPaintEngineState& state) override {
        const QPaintEngine::DirtyFlags dirty = state.state();
        // Only clip changes matter here; pen, font and transform changes are ignored.
        if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip) {
                m_clip.reset();
            } else {
                // A clip path or region is reduced to its bounding rectangle, so a non-rectangular
                // clip is treated as its bounds.
                const QRectF bounds = (dirty & DirtyClipPath) ? state.clipPath().boundingRect()
                                                              : QRectF(state.clipRegion().boundingRect());
                // An intersecting clip narrows the rectangle already in force; a replacing clip,
                // or one with none in force, sets it anew.
                m_clip = (m_clip && state.clipOperation() == Qt::IntersectClip) ? m_clip->intersected(bounds) : bounds;
            }
        }
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // A run is cut when the clip leaves out its baseline from end to end (beyond a pixel of rounding); the
        // empty part of a line under the baseline may be clipped.
        if (m_clip) {
            const QRectF seen = m_clip->adjusted(-1, -1, 1, 1);
            // e.g. a run on baseline y = 20 from x = 10 to x = 60 under a clip spanning x 0..50
            // has its end point outside and is dropped whole.
            if (!seen.contains(p) || !seen.contains(QPointF(p.x() + item.width(), p.y())))
                return;
        }
        runs.append({p, item.text()});
    }

private:
    std::optional<QRectF> m_clip;
};

class RecordingDevice : public QPaintDevice {
public:
    // Millimetres times dots per inch over 25.4: a 210 mm wide page at 96 dpi is about 793.7 dots
    // wide.
    RecordingDevice(const QSizeF& pageMm, double dpi) : m_size(pageMm * dpi / 25.4), m_dpi(dpi) {}
    // The engine is a mutable member so the const paintEngine can hand it out; it lives as long as
    // the device.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    TextRecorder& recorder() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return qRound(m_size.width());
        case PdmHeight:
            return qRound(m_size.height());
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return qRound(m_dpi);
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            // Any other metric, such as the colour depth, is answered with 32.
            return 32;
        }
    }

private:
    QSizeF m_size;
    double m_dpi;
    mutable TextRecorder m_engine;
};

} // namespace

QList<QStringList> linesDrawn(const plat::ReportPage& page, double dpi) {
    QList<QStringList> result;
    for (const plat::ReportItem& item : page.items) {
        if (item.kind != plat::ReportItem::Text)
            continue;
        // Each item is painted on a page of its own so that runs of different items on one
        // baseline never merge into one line.
        plat::ReportPage alone;
        alone.sizeMm = page.sizeMm;
        alone.items = {item};
        RecordingDevice device(page.sizeMm, dpi);
        {
            // The painter lives only in this block, so painting has ended before the recorded runs
            // are read.
            QPainter painter(&device);
            // dpi / 25.4 is the scale from millimetres to dots, matching the device's size.
            plat::paintReportPage(&painter, alone, dpi / 25.4);
        }
        // Runs on one baseline make one line.
        QMap<int, QString> lines;
        for (const TextRecorder::Run& run : device.recorder().runs)
            lines[qRound(run.baseline.y())] += run.text;
        QStringList shown;
        for (const QString& line : lines)
            shown << line.trimmed();
        result << shown;
    }
    return result;
}
