#include "reports/RouteCountSheet.h"

#include "platform/Clock.h"
#include "platform/Database.h"

#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace reports {

namespace {

const QString kFont = QStringLiteral("BrowalliaUPC");
const QString kAmountFont = QStringLiteral("Browallia New");
const QString kFooterFont = QStringLiteral("Arial");
constexpr double kFontSize = 12;
const QString kCellPattern = QStringLiteral("#,##0.##");
const QString kTotalPattern = QStringLiteral("#,##0.00");

constexpr double kLeft = 6.4;       // left edge of the table
constexpr double kRight = 288.7;    // right end of the horizontal rules
constexpr double kTextHeight = 5.5; // one line of 12 pt text, before growing
constexpr double kRowHeight = 6.4;
constexpr double kTextTop = 0.3;      // text cells of a row
constexpr double kNumberTop = 1.1;    // number cells of a row
constexpr double kNumberHeight = 5.0; // a one-line number keeps the row at its own height

const Qt::Alignment kLeftTop = Qt::AlignLeft | Qt::AlignTop;
const Qt::Alignment kCentreTop = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment kRightTop = Qt::AlignRight | Qt::AlignTop;

// Column boundaries, left edge of column 1 to right edge of column 18.
constexpr std::array<double, 19> kBounds = {6.4,   14.7,  29.9,  43.0,  65.4,  141.2, 152.0, 162.8, 173.6, 184.4,
                                            195.5, 206.3, 217.4, 227.9, 237.9, 248.7, 260.4, 275.6, 288.4};

// The nine denomination columns (6 to 14) and their face values.
constexpr int kFirstCountColumn = 5; // 0-based index of column 6 in kBounds
const std::array<const char*, 9> kCountFields = {"Coin1", "Coin2", "Coin5", "Coin10", "BN20",
                                                 "BN50",  "BN100", "BN500", "BN1000"};
constexpr std::array<int, 9> kFaces = {1, 2, 5, 10, 20, 50, 100, 500, 1000};
// The value columns (15 to 18).
constexpr int kFirstValueColumn = 14;
const std::array<const char*, 4> kValueFields = {"AmountCoin", "AmountBN", "Total", "Adj"};

double colLeft(int column) {
    return kBounds.at(size_t(column));
}
double colRight(int column) {
    return kBounds.at(size_t(column) + 1);
}

plat::ReportItem& text(plat::ReportBand& band, double x1, double x2, double y, const QString& value,
                       Qt::Alignment alignment = kLeftTop, const QString& font = kFont, double size = kFontSize,
                       bool bold = false) {
    return band.addText(QRectF(x1, y, x2 - x1, kTextHeight), value, size, bold, alignment, font);
}

// A number cell: empty when the row holds no value; a text that is no number is shown as it is.
QString cellNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? plat::formatReportNumber(number, kCellPattern) : value.toString();
}

double numberOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    return value.toString().trimmed().toDouble();
}

QString textOf(const QVariantMap& row, const char* field) {
    const QVariant v = row.value(QLatin1String(field));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

plat::ReportBand pageHeading(const QString& pickupDate, const QDate& preparedOn) {
    plat::ReportBand band;
    band.height = 11;
    text(band, 6.9, 6.9 + 65.4, 0, QStringLiteral("รายงานสรุปการนับเหรียญ"), kLeftTop, kFont, 20, true);
    text(band, 94.0, 122.8, 2.2, QStringLiteral("วันที่ไขเหรียญ"), kCentreTop);
    text(band, 123.7, 158.9, 2.2, pickupDate);
    text(band, 161.1, 190.0, 2.2, QStringLiteral("วันที่ปฏิบัติงาน"), kCentreTop);
    text(band, 190.2, 222.1, 2.8, plat::dateText(preparedOn));
    return band;
}

plat::ReportBand routeLine(const QVariantMap& row) {
    plat::ReportBand band;
    band.height = 14.4;
    text(band, 94.8, 115.9, 2.8, QStringLiteral("Routh"), kCentreTop);
    text(band, 117.3, 160.3, 2.8, textOf(row, "Route_Name"));
    text(band, 161.4, 195.8, 2.8, QStringLiteral("เจ้าหน้าที่ประจำ Routh"), kCentreTop);
    text(band, 196.9, 239.9, 2.8, textOf(row, "Route_OptName"));
    return band;
}

plat::ReportBand columnHeader() {
    plat::ReportBand band;
    band.height = 19.1;
    band.addLine(6.7, 1.1, kRight, 1.1);
    band.addLine(kLeft, 18.9, kRight, 18.9);
    for (double x : {6.4, 14.7, 29.9, 43.0, 65.4, 141.2, 184.4, 237.9, 248.7, 260.4, 275.6, 288.4})
        band.addLine(x, 0, x, band.height);
    band.addLine(141.2, 13.3, 237.9, 13.3);
    for (double x : {152.0, 162.8, 173.6, 195.5, 206.3, 217.4, 227.9})
        band.addLine(x, 13.6, x, band.height);

    auto caption = [&band](double x1, double x2, double y, const QString& value, Qt::Alignment alignment) {
        plat::ReportItem& item = text(band, x1, x2, y, value, alignment);
        // The captions fit their boxes; they never make the header taller.
        item.grow = false;
        item.rect.setHeight(band.height - y);
        return &item;
    };
    caption(143.6, 177.7, 2.8, QStringLiteral("เหรียญดี\n(เหรียญ)"), kCentreTop);
    caption(198.2, 217.4, 2.8, QStringLiteral("ธนบัตรดี\n(ใบ)"), kCentreTop);
    for (int i = 0; i < 9; ++i)
        caption(colLeft(kFirstCountColumn + i), colRight(kFirstCountColumn + i), 13.9, QString::number(kFaces.at(i)),
                kCentreTop);
    const std::array<QString, 4> valueCaptions = {QStringLiteral("เหรียญ"), QStringLiteral("ธนบัตร"),
                                                  QStringLiteral("รวม"), QString()};
    for (int i = 0; i < 3; ++i)
        caption(colLeft(kFirstValueColumn + i), colRight(kFirstValueColumn + i), 7.8,
                QStringLiteral("มูลค่า\n") + valueCaptions.at(size_t(i)), kCentreTop);
    caption(colLeft(17), colRight(17), 7.8, QStringLiteral("ปรับยอด"), kCentreTop);
    caption(colLeft(0), colRight(0), 10.3, QStringLiteral("ลำดับ"), kLeftTop);
    // Clear of the column's rules on both sides, smaller to fit the narrow column.
    caption(colLeft(1) + 0.5, colRight(1) - 0.5, 10.3, QStringLiteral("หมายเลขตู้"), kCentreTop)->fontSize = 10.5;
    caption(colLeft(2), colRight(2), 10.3, QStringLiteral("ROUTE"), kCentreTop);
    caption(43.8, 57.9, 10.3, QStringLiteral("ประเภทตู้"), kCentreTop);
    caption(104.3, 126.2, 10.3, QStringLiteral("สถานที่ติดตั้ง"), kCentreTop);
    return band;
}

plat::ReportBand dataRow(const QVariantMap& row) {
    plat::ReportBand band;
    band.height = kRowHeight;
    band.items.reserve(int(kBounds.size()) + 2 + 18);
    // Rules first: the verticals and the bottom rule follow the row when a long text makes it grow.
    for (double x : kBounds)
        band.addLine(x, 0, x, kRowHeight).bandStretch = plat::ReportItem::StretchToBottom;
    band.addLine(kLeft, 0, kRight, 0);
    band.addLine(kLeft, kRowHeight, kRight, kRowHeight).bandStretch = plat::ReportItem::FollowBottom;

    const double pad = 0.5;
    text(band, colLeft(0) + pad, colRight(0) - pad, kTextTop, textOf(row, "Index"), kCentreTop);
    text(band, colLeft(1) + pad, colRight(1) - pad, kTextTop, textOf(row, "BoothID"), kCentreTop);
    text(band, colLeft(2) + pad, colRight(2) - pad, kTextTop, textOf(row, "Route_Name"), kCentreTop);
    text(band, colLeft(3) + pad, colRight(3) - pad, kTextTop, textOf(row, "BoothType"), kLeftTop, kFont, 11);
    // The location box is wider than its column: a long location runs on over the first coin columns.
    text(band, 66.0, 66.0 + 88.7, kTextTop, textOf(row, "Location"));
    auto number = [&band, pad](int column, const QVariant& value) {
        text(band, colLeft(column) + pad, colRight(column) - pad, kNumberTop, cellNumber(value), kRightTop)
            .rect.setHeight(kNumberHeight);
    };
    for (int i = 0; i < 9; ++i)
        number(kFirstCountColumn + i, row.value(QLatin1String(kCountFields.at(size_t(i)))));
    for (int i = 0; i < 4; ++i)
        number(kFirstValueColumn + i, row.value(QLatin1String(kValueFields.at(size_t(i)))));
    return band;
}

plat::ReportBand columnSums(const std::array<double, 9>& sums) {
    plat::ReportBand band;
    band.height = 14.7;
    const double x1 = 92.3, x2 = 237.9;
    for (double y : {0.3, 7.2, 13.9})
        band.addLine(x1, y, x2, y);
    band.addLine(x1, 0.3, x1, 13.9);
    for (int c = kFirstCountColumn; c <= kFirstCountColumn + 9; ++c)
        band.addLine(colLeft(c), 0.3, colLeft(c), 13.9);

    text(band, 99.8, 141.2, 1.9, QStringLiteral("รวมจำนวนเหรียญ - ธนบัตร"));
    text(band, 99.8, 141.2, 7.8, QStringLiteral("รวมจำนวนเงิน (บาท)"));
    const double pad = 0.5;
    for (int i = 0; i < 9; ++i) {
        const double left = colLeft(kFirstCountColumn + i) + pad, right = colRight(kFirstCountColumn + i) - pad;
        text(band, left, right, 1.9, plat::formatReportNumber(sums.at(size_t(i)), kCellPattern), kRightTop);
        text(band, left, right, 8.9, plat::formatReportNumber(sums.at(size_t(i)) * kFaces.at(size_t(i)), kCellPattern),
             kRightTop, kFaces.at(size_t(i)) == 100 ? kAmountFont : kFont);
    }
    return band;
}

plat::ReportBand totalsAndSignatures(double amountBN, double amountCoin, double total) {
    plat::ReportBand band;
    band.height = 36.0;
    const std::array<QString, 3> labels = {QStringLiteral("รวมมูลค่าธนบัตร"), QStringLiteral("รวมูลค่าเงินเหรียญ"),
                                           QStringLiteral("รวมทั้งสิ้น")};
    const std::array<double, 3> amounts = {amountBN, amountCoin, total};
    const std::array<double, 3> tops = {1.9, 8.0, 14.1};
    for (size_t i = 0; i < 3; ++i) {
        text(band, 20.8, 51.9, tops.at(i), labels.at(i));
        text(band, 51.9, 74.9, tops.at(i), plat::formatReportNumber(amounts.at(i), kTotalPattern), kCentreTop,
             kAmountFont);
        text(band, 79.9, 95.0, tops.at(i), QStringLiteral("บาท"));
    }
    // Each signature line and the name line under it stay on one line within the table's width: the staff sign
    // on them, so a word dropping onto the name line below spoils the form.
    const QString dots(45, QLatin1Char('.'));
    text(band, 120.0, 206.0, 3.3, QStringLiteral("ลงชื่อ ") + dots + QStringLiteral(" เจ้าหน้าที่ประจำเครื่องนับ"));
    text(band, 208.0, 288.7, 3.3, QStringLiteral("ลงชื่อ ") + dots + QStringLiteral(" ผู้ตรวจสอบ"));
    const QString nameLine = QStringLiteral("(") + dots + QStringLiteral(")");
    text(band, 128.0, 206.0, 10.8, nameLine);
    text(band, 216.0, 288.7, 10.8, nameLine);
    return band;
}

plat::ReportBand pageNumber() {
    plat::ReportBand band;
    band.height = 6.6;
    plat::ReportItem& item =
        text(band, 6.1, 287.8, 0, QStringLiteral("Page [Page#]"), Qt::AlignRight | Qt::AlignTop, kFooterFont, 8);
    item.rect.setHeight(band.height);
    item.grow = false;
    item.fill = Qt::white;
    item.frame = plat::ReportItem::FrameTop;
    item.lineWidth = 2;
    return band;
}

} // namespace

const QStringList& routeCountSheetFields() {
    static const QStringList fields = {
        QStringLiteral("Index"),       QStringLiteral("BoothID"),      QStringLiteral("Route_Name"),
        QStringLiteral("BoothType"),   QStringLiteral("Location"),     QStringLiteral("Coin1"),
        QStringLiteral("Coin2"),       QStringLiteral("Coin5"),        QStringLiteral("Coin10"),
        QStringLiteral("BN20"),        QStringLiteral("BN50"),         QStringLiteral("BN100"),
        QStringLiteral("BN500"),       QStringLiteral("BN1000"),       QStringLiteral("AmountCoin"),
        QStringLiteral("AmountBN"),    QStringLiteral("Total"),        QStringLiteral("Adj"),
        QStringLiteral("Pickup_Date"), QStringLiteral("Route_OptName")};
    return fields;
}

QList<QVariantMap> routeCountSheetRows(plat::DataSet* dataSet) {
    QList<QVariantMap> rows;
    if (!dataSet || !dataSet->active())
        return rows;
    QList<QPair<QString, int>> columns;
    for (const QString& name : routeCountSheetFields()) {
        const int column = dataSet->fieldIndex(name);
        if (column >= 0)
            columns.append({name, column});
    }
    const int count = dataSet->recordCount();
    for (int r = 0; r < count; ++r) {
        QVariantMap row;
        for (const auto& column : columns)
            row.insert(column.first, dataSet->value(r, column.second));
        rows.append(row);
    }
    return rows;
}

namespace {

// The rows a sheet is laid out over: how many, and each one by its position, read when its page is laid out.
struct SheetRows {
    int count = 0;
    std::function<QVariantMap(int)> row;
};

// What the sheet's bands share while its pages are laid out: the row being laid out (the page heading shows
// its service date) and the sums, which take each row in once, the first time its page is laid out.
struct SheetState {
    int current = 0;
    int summed = 0;
    std::array<double, 9> sums{};
    double amountBN = 0;
    double amountCoin = 0;
    double total = 0;

    void add(const QVariantMap& row) {
        for (size_t i = 0; i < kCountFields.size(); ++i)
            sums.at(i) += numberOf(row.value(QLatin1String(kCountFields.at(i))));
        amountBN += numberOf(row.value(QStringLiteral("AmountBN")));
        amountCoin += numberOf(row.value(QStringLiteral("AmountCoin")));
        total += numberOf(row.value(QStringLiteral("Total")));
        ++summed;
    }
};

std::shared_ptr<plat::ReportPages> layOutSheet(const SheetRows& rows, const QDate& preparedOn) {

    auto state = std::make_shared<SheetState>();
    auto rowAt = [rows](int index) {
        return rows.count <= 0 ? QVariantMap() : rows.row(std::clamp(index, 0, rows.count - 1));
    };

    plat::ReportBuilder builder(QSizeF(297, 210), QMarginsF(0, 0, 0, 0));
    builder.setPaged(true);
    // The title names the route and its service date: the preview proposes it as the file name of the pages, so
    // that each route's sheet gets a name of its own.
    const QVariantMap first = rowAt(0);
    QString title = QStringLiteral("รายงานสรุปการนับเหรียญ");
    if (!textOf(first, "Route_Name").trimmed().isEmpty())
        title += QStringLiteral(" Route ") + textOf(first, "Route_Name").trimmed();
    if (!textOf(first, "Pickup_Date").trimmed().isEmpty())
        title += QLatin1Char(' ') + textOf(first, "Pickup_Date").trimmed();
    builder.setTitle(title);
    builder.setPageHeader([state, rowAt, preparedOn](int) {
        return pageHeading(textOf(rowAt(state->current), "Pickup_Date"), preparedOn);
    });
    builder.setColumnHeader(columnHeader());
    builder.setPageFooter(pageNumber());

    builder.addTitle(routeLine(rowAt(0)));
    builder.addMasterData(rows.count, [rows, state](int index) {
        state->current = index;
        const QVariantMap row = rows.row(index);
        // Pages are laid out in order the first time, so every row passes here once in order before the sums
        // are printed; a page laid out again adds nothing.
        if (index == state->summed)
            state->add(row);
        return dataRow(row);
    });
    // Sums over every row of the sheet, not per page.
    builder.addBand([state] { return columnSums(state->sums); });
    builder.addBand([state] { return totalsAndSignatures(state->amountBN, state->amountCoin, state->total); });
    return builder.finishPaged();
}

} // namespace

plat::ReportDocument buildRouteCountSheet(const QList<QVariantMap>& rows, const QDate& preparedOn) {
    const auto held = std::make_shared<const QList<QVariantMap>>(rows);
    return layOutSheet({int(held->size()), [held](int index) { return held->at(index); }}, preparedOn)->document();
}

std::shared_ptr<plat::ReportPages> prepareRouteCountSheet(plat::DataSet* dataSet, const QDate& preparedOn) {
    SheetRows rows;
    if (dataSet && dataSet->active()) {
        QList<QPair<QString, int>> columns;
        for (const QString& name : routeCountSheetFields()) {
            const int column = dataSet->fieldIndex(name);
            if (column >= 0)
                columns.append({name, column});
        }
        // The rows there are now: a row added while the preview is open is not part of this sheet.
        rows.count = dataSet->recordCount();
        const QPointer<plat::DataSet> source(dataSet);
        rows.row = [source, columns](int index) {
            QVariantMap row;
            if (!source || !source->active())
                return row;
            for (const auto& column : columns)
                row.insert(column.first, source->value(index, column.second));
            return row;
        };
    }
    return layOutSheet(rows, preparedOn);
}

void showRouteCountSheet(plat::DataSet* dataSet, QWidget* parent) {
    plat::showPreview(prepareRouteCountSheet(dataSet, plat::Clock::today()), parent);
}

} // namespace reports
