/*
 * Writes a dataset into a new .xlsx workbook through libxlsxwriter in two passes over the visible
 * rows. The first pass decides for each column whether it is numeric and adds up its values. The
 * second pass creates the workbook, its one worksheet and three formats, then writes the title
 * row, the data rows and a summary row of SUM formulas that carry those sums as cached results.
 * The file is written when the workbook is closed, and any failure along the way is raised as
 * EInOutError.
 */
#include "platform/SpreadsheetWriter.h"

#include "platform/Database.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <xlsxwriter.h>

namespace plat {

namespace {

// Longest worksheet name a workbook accepts. A longer sheetName is cut to this many UTF-16 units
// before it is handed over.
constexpr int kMaxSheetName = 31;

// Only integer and floating-point types count as numbers. Anything else, such as a boolean or a
// date, is written as its text and keeps its column out of the sums.
bool isNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Column letters of a 0-based column index: 0 -> A, 25 -> Z, 26 -> AA.
QString columnLetters(int col) {
    QString letters;
    // Bijective base 26. For col 27, n starts at 28: (27 % 26) = 1 gives B, then n = 27 / 26 = 1
    // gives A, so the result is AB.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

void check(lxw_error err, const QString& fileName) {
    if (err != LXW_NO_ERROR)
        throw EInOutError(QStringLiteral("Cannot write the workbook %1: %2")
                              .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(err))));
}

// Each call adds a separate format to the workbook, so the title and summary formats can be
// changed without touching the cell format.
lxw_format* baseFormat(lxw_workbook* wb) {
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, "MS Sans Serif");
    format_set_font_size(f, 8);
    format_set_border(f, LXW_BORDER_THIN);
    return f;
}

} // namespace

void writeDataSetWorkbook(DataSet& data, const QString& fileName, const QString& sheetName, const QColor& titleColor) {
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw EInOutError(
            QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(info.absolutePath())));

    const int columns = data.fieldCount();
    const int rows = data.visibleRowCount();
    const QStringList names = data.fieldNames();

    // A column is summed when it holds at least one number and nothing but numbers or empty cells.
    QVector<bool> numeric(columns, false);
    QVector<double> sums(columns, 0.0);
    for (int c = 0; c < columns; ++c) {
        bool any = false;
        bool onlyNumbers = true;
        // The scan of a column stops at its first cell that is neither null nor a number. Null
        // cells neither count as numbers nor end the scan, so a column holding only nulls is not
        // summed.
        for (int r = 0; r < rows && onlyNumbers; ++r) {
            const QVariant v = data.value(r, c);
            if (v.isNull())
                continue;
            if (isNumber(v)) {
                any = true;
                sums[c] += v.toDouble();
            } else {
                onlyNumbers = false;
            }
        }
        numeric[c] = any && onlyNumbers;
    }

    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        throw EInOutError(QStringLiteral("Cannot write the workbook %1").arg(QDir::toNativeSeparators(fileName)));

    QString name = sheetName;
    if (name.size() > kMaxSheetName)
        name.truncate(kMaxSheetName);
    const QByteArray sheetUtf8 = utf8(name);
    // An empty name passes null, and the library then picks its default sheet name. A null
    // worksheet coming back means the name was refused.
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetUtf8.isEmpty() ? nullptr : sheetUtf8.constData());
    if (!ws) {
        // The workbook is closed and the file removed, so that no half-written workbook is left
        // behind.
        workbook_close(wb);
        QFile::remove(info.absoluteFilePath());
        throw EInOutError(QStringLiteral("Cannot write the workbook %1: invalid worksheet name \"%2\"")
                              .arg(QDir::toNativeSeparators(fileName), name));
    }

    lxw_format* title = baseFormat(wb);
    format_set_bold(title);
    // Packs the colour as 0xRRGGBB: the default yellow (255, 255, 0) becomes 0xFFFF00.
    format_set_bg_color(title, lxw_color_t((titleColor.red() << 16) | (titleColor.green() << 8) | titleColor.blue()));
    format_set_pattern(title, LXW_PATTERN_SOLID);
    lxw_format* cell = baseFormat(wb);
    lxw_format* summary = baseFormat(wb);
    format_set_bold(summary);

    for (int c = 0; c < columns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), utf8(names.value(c)).constData(), title);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = data.value(r, c);
            // Sheet rows are shifted down by one to make room for the title row: dataset row 0
            // lands in sheet row 1.
            const lxw_row_t row = lxw_row_t(r + 1);
            if (v.isNull())
                worksheet_write_blank(ws, row, lxw_col_t(c), cell);
            else if (isNumber(v))
                worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), cell);
            else
                worksheet_write_string(ws, row, lxw_col_t(c), utf8(v.toString()).constData(), cell);
        }
    }

    const lxw_row_t summaryRow = lxw_row_t(rows + 1);
    for (int c = 0; c < columns; ++c) {
        if (!numeric[c]) {
            worksheet_write_blank(ws, summaryRow, lxw_col_t(c), summary);
            continue;
        }
        const QString letters = columnLetters(c);
        // For column 0 with three data rows this gives =SUM(A2:A4). The 1-based rows 2 to 4 match
        // the 0-based sheet rows 1 to 3.
        const QByteArray formula = utf8(QStringLiteral("=SUM(%1%2:%1%3)").arg(letters).arg(2).arg(rows + 1));
        worksheet_write_formula_num(ws, summaryRow, lxw_col_t(c), formula.constData(), summary, sums[c]);
    }

    // The file is written by this close, and check() turns its error into an EInOutError.
    const lxw_error err = workbook_close(wb);
    check(err, fileName);
}

} // namespace plat
