#include "reports/PayoutSlips.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <functional>

namespace reports {

namespace {

const QString kFont = QStringLiteral("BrowalliaUPC");
const QString kFooterFont = QStringLiteral("Arial");
constexpr double kTitleSize = 20;
constexpr double kSize = 16;
constexpr double kLineWidth = 2;
const QString kMoney = QStringLiteral("#,##0.00");
const QString kAdvanceMoney = QStringLiteral("#,##0.##");

const Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;

// Both slips are laid out in page coordinates; the title band takes the top of the page and the summary
// band the rest, so an item of the summary band is placed at its page position minus the title's height.
constexpr double kPayTitleHeight = 40;
constexpr double kPaySummaryHeight = 160;
// The advance's title band reaches down to the amount row at y 59, so that a long comment has room below it.
constexpr double kAdvanceTitleHeight = 56;
constexpr double kAdvanceSummaryHeight = 70;
// The advance's comment starts at y 22 with one line's room above the date row at y 30. A longer comment stretches
// down at the slip's size and the date row follows it, down to y 48 at most, clear of the amount row.
constexpr double kAdvanceCommentTop = 22;
constexpr double kAdvanceCommentHeight = 8;
constexpr double kAdvanceLowestDateTop = 48;

plat::ReportItem& text(plat::ReportBand& band, double top, double x, double y, double w, const QString& value,
                       bool bold = false, Qt::Alignment alignment = kLeft, double size = kSize) {
    const double height = size >= kTitleSize ? 8 : 6;
    return band.addText(QRectF(x, y - top, w, height), value, size, bold, alignment, kFont);
}

void line(plat::ReportBand& band, double top, double x1, double y1, double x2, double y2) {
    band.addLine(x1, y1 - top, x2, y2 - top, kLineWidth);
}

QString textOf(const QVariantMap& row, const QString& field) {
    const QVariant v = row.value(field);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// A stored text as the slip shows it: its CR LF line breaks as plain breaks.
QString shownText(const QVariantMap& row, const QString& field) {
    QString text = textOf(row, field);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Each slip is one page: a text that would outgrow its box is drawn smaller, down to this size (points).
constexpr double kSmallestSize = 8;

// What remains of a text that does not fit even at the smallest size: as much as fits, cut between letters and
// ended with "..." so that the reader sees it goes on; never cut without a mark.
void cutToFit(plat::ReportItem& item, const std::function<bool(const plat::ReportItem&)>& fits) {
    const QString full = item.text;
    QList<int> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, full);
    for (int at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        ends << at;
    int low = 0, high = int(ends.size()) - 1, best = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        item.text = full.left(ends.at(middle)) + QStringLiteral("...");
        if (fits(item)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    item.text = (best >= 0 ? full.left(ends.at(best)) : QString()) + QStringLiteral("...");
}

// A text of one line: smaller when it is wider than its box, never wrapped onto a second line.
void fitOneLine(plat::ReportItem& item) {
    item.wordWrap = false;
    item.grow = false;
    const auto fits = [](const plat::ReportItem& i) { return plat::ReportBuilder::textWidth(i) <= i.rect.width(); };
    while (!fits(item) && item.fontSize > kSmallestSize)
        item.fontSize = std::max(kSmallestSize, item.fontSize - 0.5);
    if (!fits(item))
        cutToFit(item, fits);
}

// A text of several lines in a box of fixed height: wrapped, and smaller when its lines are more than the box
// holds.
void fitBox(plat::ReportItem& item) {
    item.wordWrap = true;
    item.grow = false;
    const auto fits = [](const plat::ReportItem& i) { return plat::ReportBuilder::textHeight(i) <= i.rect.height(); };
    while (!fits(item) && item.fontSize > kSmallestSize)
        item.fontSize = std::max(kSmallestSize, item.fontSize - 0.5);
    if (!fits(item))
        cutToFit(item, fits);
}

double numberOf(const QVariantMap& row, const QString& field) {
    return textOf(row, field).trimmed().toDouble();
}

plat::ReportBand payTitle(const QVariantMap& row) {
    plat::ReportBand band;
    band.height = kPayTitleHeight;
    text(band, 0, 91, 15, 115, QStringLiteral("รายงานการเบิก"), true, kCentre, kTitleSize);
    text(band, 0, 27, 27, 39, QStringLiteral("ประจำวันที่"), true, kCentre);
    fitOneLine(text(band, 0, 72, 27, 49, textOf(row, QStringLiteral("PDate"))));
    text(band, 0, 27, 33, 39, QStringLiteral("เลขที่ใบเบิก"), true, kCentre);
    // A long slip number is drawn smaller: it never makes the title taller and the slip two pages.
    fitOneLine(text(band, 0, 72, 33, 69, textOf(row, QStringLiteral("PayNum"))));
    return band;
}

struct AmountLine {
    const char* field;
    const char* caption;
    double captionX, captionY, captionW, valueX, valueY;
};

plat::ReportBand paySummary(const QVariantMap& row) {
    const double top = kPayTitleHeight;
    plat::ReportBand band;
    band.height = kPaySummaryHeight;

    // The amounts table and the comment box.
    for (double y : {53.0, 62.0, 110.0})
        line(band, top, 30, y, 250, y);
    for (double x : {30.0, 131.0, 250.0})
        line(band, top, x, 53, x, 110);
    line(band, top, 30, 128, 250, 128);
    line(band, top, 30, 146, 250, 146);
    line(band, top, 30, 128, 30, 146);
    line(band, top, 249, 128, 249, 146);

    text(band, top, 55, 54, 54, QStringLiteral("จำนวนเหรียญที่เบิก (บาท)"), true, kCentre);
    text(band, top, 163, 55, 53, QStringLiteral("จำนวนธนบัตรที่เบิก (บาท)"), true, kCentre);

    static const std::array<AmountLine, 9> lines = {{
        {"PayCoin1", "เหรียญ 1 บาท", 51, 68, 29, 74, 68},
        {"PayCoin2", "เหรียญ 2 บาท", 51, 76, 29, 74, 76},
        {"PayCoin5", "เหรียญ 5 บาท", 51, 84, 29, 74, 84},
        {"PayCoin10", "เหรียญ 10 บาท", 50, 91, 30, 74, 91},
        {"PayBN20", "ธนบัตร 20 บาท", 156, 65, 31, 183, 65},
        {"PayBN50", "ธนบัตร 50 บาท", 156, 73, 31, 183, 73},
        {"PayBN100", "ธนบัตร 100 บาท", 155, 81, 32, 183, 81},
        {"PayBN500", "ธนบัตร 500 บาท", 155, 89, 32, 183, 88},
        {"PayBN1000", "ธนบัตร 1000 บาท", 152, 96, 35, 183, 96},
    }};
    double sum = 0;
    for (const AmountLine& l : lines) {
        const double amount = numberOf(row, QLatin1String(l.field));
        sum += amount;
        text(band, top, l.captionX, l.captionY, l.captionW, QString::fromUtf8(l.caption), false, kCentre);
        text(band, top, l.valueX, l.valueY, 40, plat::formatReportNumber(amount, kMoney), true, kCentre);
    }
    text(band, top, 151, 112, 29, QStringLiteral("รวมเงินที่เบิก"));
    text(band, top, 182, 113, 40, plat::formatReportNumber(sum, kMoney), true, kCentre);
    text(band, top, 224, 112, 14, QStringLiteral("บาท"));

    text(band, top, 27, 119, 29, QStringLiteral("หมายเหตุ"));
    // The comment keeps to its box so that the slip stays one page: a long one is drawn smaller.
    plat::ReportItem& comment = text(band, top, 34, 129, 212, shownText(row, QStringLiteral("Comment")));
    comment.rect.setHeight(16);
    fitBox(comment);

    text(band, top, 27, 160, 23, QStringLiteral("ผู้อนุมัติ"));
    text(band, top, 27, 169, 23, QStringLiteral("ตำแหน่ง"));
    text(band, top, 55, 170, 31, QStringLiteral("( ผู้จัดการสาขา )"));
    text(band, top, 27, 178, 23, QStringLiteral("แผนก"));
    text(band, top, 27, 190, 23, QStringLiteral("ผู้จัดทำ"));
    fitOneLine(text(band, top, 52, 190, 38, textOf(row, QStringLiteral("Loginname"))));
    text(band, top, 177, 160, 23, QStringLiteral("ผู้รับ"));
    text(band, top, 177, 169, 23, QStringLiteral("ตำแหน่ง"));
    text(band, top, 177, 178, 23, QStringLiteral("แผนก"));
    fitOneLine(text(band, top, 202, 179, 69, textOf(row, QStringLiteral("Department"))));
    return band;
}

plat::ReportBand pageFooter() {
    plat::ReportBand band;
    band.height = 5;
    plat::ReportItem& item = band.addText(QRectF(6, 0, 282, 5), QStringLiteral("Page [PAGE#]"), 8, false,
                                          Qt::AlignRight | Qt::AlignTop, kFooterFont);
    item.grow = false;
    item.fill = Qt::white;
    item.frame = plat::ReportItem::FrameTop;
    item.lineWidth = kLineWidth;
    return band;
}

plat::ReportBand advanceTitle(const QVariantMap& row) {
    plat::ReportBand band;
    band.height = kAdvanceTitleHeight;
    text(band, 0, 59, 9, 55, QStringLiteral("ใบเบิกเงินสาขา"), true, kCentre, kTitleSize);
    fitOneLine(
        text(band, 0, 118, 11, 32, QStringLiteral("เลขที่ ") + textOf(row, QStringLiteral("spend_code")), true, kCentre));
    text(band, 0, 27, 22, 32, QStringLiteral("เรื่อง"), true, kCentre);
    // The comment wraps over as many lines as it needs at the slip's size; only one longer than the room down to
    // the lowest date row is drawn smaller, then cut with "...". The date row comes under its last line.
    plat::ReportItem& comment = text(band, 0, 72, kAdvanceCommentTop, 49, shownText(row, QStringLiteral("comment")));
    comment.rect.setHeight(kAdvanceLowestDateTop - kAdvanceCommentTop);
    fitBox(comment);
    comment.rect.setHeight(std::max(kAdvanceCommentHeight, plat::ReportBuilder::textHeight(comment)));
    const double dateTop = kAdvanceCommentTop + comment.rect.height();
    text(band, 0, 27, dateTop, 39, QStringLiteral("วัที่รับเงิน"), true, kCentre);
    fitOneLine(text(band, 0, 72, dateTop, 49, textOf(row, QStringLiteral("spend_date"))));
    text(band, 0, 119, dateTop, 18, QStringLiteral("เวลา"), true, kCentre);
    fitOneLine(text(band, 0, 136, dateTop, 49, textOf(row, QStringLiteral("spend_time"))));
    return band;
}

plat::ReportBand advanceSummary(const QVariantMap& row) {
    const double top = kAdvanceTitleHeight;
    plat::ReportBand band;
    band.height = kAdvanceSummaryHeight;
    text(band, top, 25, 59, 62, QStringLiteral("จำนวนเงินที่จ่ายออกจากสาขา"), true, kCentre);
    text(band, top, 89, 59, 40, plat::formatReportNumber(numberOf(row, QStringLiteral("spend")), kAdvanceMoney), true,
         kCentre);
    text(band, top, 133, 59, 18, QStringLiteral("บาท"), true, kCentre);
    text(band, top, 43, 82, 23, QStringLiteral("ผู้อนุมัติ"));
    text(band, top, 17, 92, 23, QStringLiteral("ตำแหน่ง"));
    text(band, top, 42, 92, 31, QStringLiteral("( ผู้จัดการสาขา )"));
    text(band, top, 43, 114, 23, QStringLiteral("ห้องเหรียญ"));
    text(band, top, 142, 82, 23, QStringLiteral("ผู้อนุมัติ"));
    text(band, top, 115, 93, 23, QStringLiteral("ตำแหน่ง"));
    line(band, top, 17, 81, 94, 81);
    line(band, top, 115, 81, 192, 81);
    line(band, top, 141, 100, 192, 100);
    line(band, top, 17, 113, 94, 113);
    return band;
}

template <typename TitleFn, typename SummaryFn>
plat::ReportDocument layOut(plat::ReportBuilder& builder, const QList<QVariantMap>& rows, TitleFn title,
                            SummaryFn summary) {
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            builder.newPage();
        if (i == 0)
            builder.addTitle(title(rows.at(i)));
        else
            builder.addBand(title(rows.at(i)));
        builder.addSummary(summary(rows.at(i)));
    }
    return builder.finish();
}

} // namespace

plat::ReportDocument buildPayoutSlip(const QList<QVariantMap>& payRows) {
    plat::ReportBuilder builder(QSizeF(297, 210), QMarginsF(0, 0, 0, 0));
    builder.setTitle(QStringLiteral("รายงานการเบิก"));
    builder.setPageFooter(pageFooter());
    return layOut(builder, payRows, payTitle, paySummary);
}

plat::ReportDocument buildAdvanceSlip(const QList<QVariantMap>& advanceRows) {
    plat::ReportBuilder builder(QSizeF(200, 130), QMarginsF(0, 0, 0, 0));
    builder.setTitle(QStringLiteral("ใบเบิกเงินสาขา"));
    return layOut(builder, advanceRows, advanceTitle, advanceSummary);
}

void showPayoutSlip(const QList<QVariantMap>& payRows, QWidget* parent) {
    plat::showPreview(buildPayoutSlip(payRows), parent);
}

void showAdvanceSlip(const QList<QVariantMap>& advanceRows, QWidget* parent) {
    plat::showPreview(buildAdvanceSlip(advanceRows), parent);
}

} // namespace reports
