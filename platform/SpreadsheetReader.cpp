#include "platform/SpreadsheetReader.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include <freexl.h>
#include <unzip.h>

namespace plat {

namespace {

// A number the way a sheet shows it unformatted: whole numbers without a fraction, others in shortest form.
QString numberText(double v) {
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

// How a number format shows a number.
enum class NumberKind { Number, Date, Time, DateTime };

NumberKind builtInKind(int id) {
    if (id >= 14 && id <= 17)
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    if (id == 22)
        return NumberKind::DateTime;
    return NumberKind::Number;
}

// A format code shows a date when it holds two of the letters for day, month and year, and a time when it holds
// two of those for hour, minute and second ("m" is both month and minute); letter case is ignored and so is
// quoted text. The Excel 97-2003 reader tells dates by the same rule, so both formats agree on a cell.
NumberKind codeKind(const QString& code) {
    bool d = false, m = false, y = false, h = false, s = false, quoted = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        switch (c.toLower().unicode()) {
        case 'd':
            d = true;
            break;
        case 'm':
            m = true;
            break;
        case 'y':
            y = true;
            break;
        case 'h':
            h = true;
            break;
        case 's':
            s = true;
            break;
        default:
            break;
        }
    }
    const bool date = int(d) + int(m) + int(y) >= 2;
    const bool time = int(h) + int(m) + int(s) >= 2;
    return date && time ? NumberKind::DateTime : date ? NumberKind::Date : time ? NumberKind::Time : NumberKind::Number;
}

// The date of a whole serial day number in the form "yyyy-mm-dd". The 1900 date system counts a 29 February
// 1900 (day 60) that never was; days before the first one show as that first day, the way the Excel 97-2003
// reader gives them. Empty after 31 December 9999.
QString serialDate(qint64 days, bool date1904) {
    if (date1904)
        return days > 2957003 ? QString() : QDate(1904, 1, 1).addDays(std::max<qint64>(days, 0)).toString(Qt::ISODate);
    if (days > 2958465)
        return QString();
    if (days < 1)
        return QStringLiteral("1900-01-01");
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days).toString(Qt::ISODate);
    if (days == 60)
        return QStringLiteral("1900-02-29");
    return QDate(1899, 12, 30).addDays(days).toString(Qt::ISODate);
}

// A serial date number as the text of its kind: the day is the whole part, the time of day the fraction rounded
// to the second (a time that rounds up to midnight goes on to the next day). A number outside the dates a
// sheet can show keeps its number text.
QString serialText(double serial, NumberKind kind, bool date1904) {
    if (kind == NumberKind::Number || !std::isfinite(serial) || std::fabs(serial) > 1e7)
        return numberText(serial);
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - std::floor(serial)) * 86400.0);
    if (kind == NumberKind::Date)
        return serialDate(days, date1904).isEmpty() ? numberText(serial) : serialDate(days, date1904);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (kind == NumberKind::Time)
        return time;
    const QString date = serialDate(days, date1904);
    return date.isEmpty() ? numberText(serial) : date + QLatin1Char(' ') + time;
}

// The Excel 97-2003 reader rounds a time to the second without carrying into the day, so a time just before
// midnight comes out as "24:00:00"; carried over here as the other format does.
QString carriedMidnight(const QString& text) {
    if (!text.endsWith(QLatin1String("24:00:00")))
        return text;
    if (text.size() == 8)
        return QStringLiteral("00:00:00");
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return day.isValid() ? day.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00") : text;
}

// ---- Excel 97-2003: the logical cells, which the library gives as the numbers 1 and 0 ----

quint32 le16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8;
}

quint32 le32(const QByteArray& b, qint64 at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// One stream of a compound file (the container of an Excel 97-2003 workbook), found by name without regard to
// letter case; empty when the file holds no such stream or its structure is damaged.
QByteArray compoundStream(const QByteArray& file, const QStringList& names) {
    constexpr quint32 kEnd = 0xFFFFFFFA; // this and above: end of chain, free or special sectors
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return {};
    const quint32 shift = le16(file, 30);
    const quint32 miniShift = le16(file, 32);
    if (shift < 7 || shift > 16 || miniShift > shift)
        return {};
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectorCount = (file.size() + sectorSize - 1) / sectorSize;
    auto sectorAt = [&](quint32 n) { return (qint64(n) + 1) * sectorSize; };

    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const quint32 v = le32(file, 76 + 4 * i);
        if (v < kEnd)
            fatSectors.append(v);
    }
    quint32 difat = le32(file, 68);
    for (qint64 guard = 0; difat < kEnd && guard < sectorCount; ++guard) {
        const qint64 at = sectorAt(difat);
        for (qint64 j = 0; j < sectorSize / 4 - 1; ++j) {
            const quint32 v = le32(file, at + 4 * j);
            if (v < kEnd)
                fatSectors.append(v);
        }
        difat = le32(file, at + sectorSize - 4);
    }
    if (fatSectors.size() > sectorCount)
        return {}; // more table sectors than the file has: damaged
    QList<quint32> fat;
    for (const quint32 s : fatSectors) {
        const qint64 at = sectorAt(s);
        for (qint64 j = 0; j < sectorSize / 4; ++j)
            fat.append(le32(file, at + 4 * j));
    }
    // The bytes of a chain of sectors (of the file, or of the mini stream with the mini table).
    auto chain = [](const QByteArray& from, const QList<quint32>& table, quint32 start, qint64 unit, qint64 offset,
                    qint64 size) {
        QByteArray out;
        quint32 n = start;
        for (qint64 guard = 0; n < kEnd && n < quint32(table.size()) && guard <= table.size(); ++guard) {
            const qint64 at = offset + qint64(n) * unit;
            if (at >= from.size())
                return QByteArray();
            out += from.mid(at, unit);
            if (size >= 0 && out.size() >= size)
                break;
            if (out.size() > from.size())
                return QByteArray(); // a chain that runs in a circle
            n = table.at(n);
        }
        if (size >= 0) {
            if (out.size() < size)
                return QByteArray();
            out.truncate(size);
        }
        return out;
    };
    const QByteArray directory = chain(file, fat, le32(file, 48), sectorSize, sectorSize, -1);
    QByteArray root;
    for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
        const int nameBytes = int(std::min<quint32>(le16(directory, at + 64), 64));
        QString name;
        for (int i = 0; i + 1 < nameBytes - 1; i += 2)
            name += QChar(char16_t(le16(directory, at + i)));
        const int type = quint8(directory.at(at + 66));
        const quint32 start = le32(directory, at + 116);
        const qint64 size = le32(directory, at + 120);
        if (type == 5) {
            root = directory.mid(at, 128);
            continue;
        }
        bool wanted = false;
        for (const QString& n : names)
            wanted = wanted || name.compare(n, Qt::CaseInsensitive) == 0;
        if (type != 2 || !wanted)
            continue;
        if (size >= qint64(le32(file, 56)))
            return chain(file, fat, start, sectorSize, sectorSize, size);
        if (root.isEmpty())
            return {};
        const QByteArray mini = chain(file, fat, le32(root, 116), sectorSize, sectorSize, le32(root, 120));
        const QByteArray miniFatBytes = chain(file, fat, le32(file, 60), sectorSize, sectorSize, -1);
        QList<quint32> miniFat;
        for (qint64 j = 0; j + 4 <= miniFatBytes.size(); j += 4)
            miniFat.append(le32(miniFatBytes, j));
        return chain(mini, miniFat, start, qint64(1) << miniShift, 0, size);
    }
    return {};
}

// The logical cells (0-based row and column) of the named worksheet of an Excel 97-2003 workbook stream, or of
// its first worksheet when none has that name.
QHash<QPair<int, int>, bool> xlsLogicalCells(const QByteArray& stream, const QString& sheetName) {
    QHash<QPair<int, int>, bool> cells;
    // The workbook globals: the BIFF version and where each worksheet begins.
    bool biff8 = true;
    qint64 sheetAt = -1;
    qint64 firstWorksheetAt = -1;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint32 type = le16(stream, at);
        const qint64 size = le16(stream, at + 2);
        const qint64 body = at + 4;
        if (type == 0x0809 && at == 0)
            biff8 = le16(stream, body) == 0x0600;
        if (type == 0x0085 && size >= 8) {
            const qint64 offset = le32(stream, body);
            const int kind = quint8(stream.at(body + 5));
            const int length = quint8(stream.at(body + 6));
            QString name;
            if (biff8) {
                const bool wide = quint8(stream.at(body + 7)) & 1;
                for (int i = 0; i < length; ++i)
                    name += wide
                                ? QChar(char16_t(le16(stream, body + 8 + 2 * i)))
                                : QChar(char16_t(quint8(stream.at(std::min<qint64>(body + 8 + i, stream.size() - 1)))));
            } else {
                name = QString::fromLatin1(stream.mid(body + 7, length));
            }
            if (kind == 0 && firstWorksheetAt < 0)
                firstWorksheetAt = offset;
            if (sheetAt < 0 && name == sheetName)
                sheetAt = offset;
        }
        if (type == 0x000A)
            break;
        at = body + size;
    }
    if (sheetAt < 0)
        sheetAt = firstWorksheetAt;
    if (sheetAt < 0 || le16(stream, sheetAt) != 0x0809)
        return cells;
    // The worksheet's records up to its end; charts inside it bring BOF/EOF pairs of their own.
    int depth = 0;
    for (qint64 at = sheetAt; at + 4 <= stream.size();) {
        const quint32 type = le16(stream, at);
        const qint64 size = le16(stream, at + 2);
        const qint64 body = at + 4;
        if (type == 0x0809)
            ++depth;
        else if (type == 0x000A && --depth == 0)
            break;
        else if (type == 0x0205 && depth == 1 && size >= 8 && body + 8 <= stream.size() && stream.at(body + 7) == 0)
            cells.insert({int(le16(stream, body)), int(le16(stream, body + 2))}, stream.at(body + 6) != 0);
        at = body + size;
    }
    return cells;
}

// The whole content of one entry of an open zip archive; false when the entry is missing or unreadable.
bool readZipEntry(unzFile zip, const QString& name, QByteArray* out) {
    out->clear();
    if (unzLocateFile(zip, name.toUtf8().constData(), 2) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out->append(buffer, n);
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    return ok;
}

// Texts of the shared-string table: every item's text runs joined, phonetic runs left out.
QStringList sharedStrings(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (r.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (r.name() == QLatin1String("t") && inItem && phonetic == 0) {
                current += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si")) {
                out.append(current);
                inItem = false;
            } else if (r.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    return out;
}

// The zip path of the workbook's first worksheet, from the workbook part and its relationships, and the date
// system the workbook counts its dates in.
QString firstSheetPath(unzFile zip, bool* date1904) {
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    *date1904 = false;
    QByteArray workbook;
    if (!readZipEntry(zip, QStringLiteral("xl/workbook.xml"), &workbook))
        return fallback;
    QString relId;
    QXmlStreamReader wr(workbook);
    while (!wr.atEnd() && relId.isEmpty()) {
        wr.readNext();
        if (wr.isStartElement() && wr.name() == QLatin1String("workbookPr")) {
            const auto v = wr.attributes().value(QLatin1String("date1904"));
            *date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        }
        if (wr.isStartElement() && wr.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& a : wr.attributes()) {
                if (a.name() == QLatin1String("id"))
                    relId = a.value().toString();
            }
        }
    }
    QByteArray rels;
    if (relId.isEmpty() || !readZipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return fallback;
    QXmlStreamReader rr(rels);
    while (!rr.atEnd()) {
        rr.readNext();
        if (rr.isStartElement() && rr.name() == QLatin1String("Relationship") &&
            rr.attributes().value(QLatin1String("Id")) == relId) {
            const QString target = rr.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// How each cell format of the style part (by its index, the "s" of a cell) shows a number.
QList<NumberKind> cellFormatKinds(const QByteArray& xml) {
    QHash<int, QString> codes;
    QList<NumberKind> kinds;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QXmlStreamAttributes attrs = r.attributes();
            if (r.name() == QLatin1String("numFmt")) {
                codes.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                             attrs.value(QLatin1String("formatCode")).toString());
            } else if (r.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (r.name() == QLatin1String("xf") && inCellXfs) {
                const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                const auto code = codes.constFind(id);
                kinds.append(code != codes.constEnd() ? codeKind(code.value()) : builtInKind(id));
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return kinds;
}

// Splits a cell reference such as "AE12" into 0-based column and row; false when it is no reference.
bool splitReference(const QString& ref, int* column, int* row) {
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    const int col = SpreadsheetReader::columnIndex(ref.left(i));
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (col < 0 || !ok || r < 1)
        return false;
    *column = col;
    *row = r - 1;
    return true;
}

} // namespace

int SpreadsheetReader::columnIndex(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int index = 0;
    for (const QChar c : letters) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            return -1;
        index = index * 26 + (u.unicode() - 'A' + 1);
    }
    return index - 1;
}

QString SpreadsheetReader::cell(int row, int column) const {
    if (row < 0 || row >= m_rows.size())
        return QString();
    const QStringList& r = m_rows.at(row);
    return column >= 0 && column < r.size() ? r.at(column) : QString();
}

void SpreadsheetReader::report(int rowsRead, int rowCount) {
    if (m_progress)
        m_progress(rowsRead, std::max(rowCount, -1));
}

void SpreadsheetReader::setCell(int row, int column, const QString& text) {
    if (text.isEmpty())
        return; // empty cells do not extend the used range
    while (m_rows.size() <= row)
        m_rows.append(QStringList());
    QStringList& r = m_rows[row];
    while (r.size() <= column)
        r.append(QString());
    r[column] = text;
}

bool SpreadsheetReader::read(const QString& path) {
    m_rows.clear();
    m_error.clear();
    m_rowsBeforeFailure = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    bool ok = false;
    if (head.startsWith("PK\x03\x04"))
        ok = readXlsx(path);
    else if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        ok = readXls(path);
    else
        m_error = QStringLiteral("%1 is not an Excel workbook").arg(path);
    if (!ok) {
        // The rows before the one that could not be read stay, as far as they go.
        while (m_rows.size() > m_rowsBeforeFailure)
            m_rows.removeLast();
    }
    return ok;
}

bool SpreadsheetReader::readXls(const QString& path) {
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        m_error = QStringLiteral("%1 is not a readable Excel workbook").arg(path);
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    const char* sheetName = nullptr;
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
              freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    if (ok && freexl_get_worksheet_name(handle, 0, &sheetName) != FREEXL_OK)
        sheetName = nullptr;
    const QString sheet = sheetName ? QString::fromUtf8(sheetName) : QString();
    QList<QPair<int, int>> zeroOrOne; // cells that may be logical values
    for (unsigned int r = 0; ok && r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                ok = false;
                m_rowsBeforeFailure = int(r);
                m_error = QStringLiteral("The first worksheet of %1 cannot be read at row %2").arg(path).arg(r + 1);
                break;
            }
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                if (v.value.int_value == 0 || v.value.int_value == 1)
                    zeroOrOne.append({int(r), int(c)});
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
                text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = carriedMidnight(QString::fromUtf8(v.value.text_value));
                break;
            default:
                break;
            }
            setCell(static_cast<int>(r), c, text);
        }
        if (r % 512 == 511)
            report(int(r + 1), int(rows));
    }
    freexl_close(handle);
    if (!ok && m_error.isEmpty())
        m_error = QStringLiteral("The first worksheet of %1 cannot be read").arg(path);
    if (!zeroOrOne.isEmpty()) {
        // The library gives a logical cell as the number 1 or 0; the workbook's own records tell which are.
        QFile f(path);
        const QByteArray file = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const QByteArray stream = compoundStream(file, {QStringLiteral("Workbook"), QStringLiteral("Book")});
        const QHash<QPair<int, int>, bool> logical = xlsLogicalCells(stream, sheet);
        for (const QPair<int, int>& at : zeroOrOne) {
            const auto it = logical.constFind(at);
            if (it != logical.constEnd())
                setCell(at.first, at.second, it.value() ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    if (ok)
        report(int(rows), int(rows));
    return ok;
}

bool SpreadsheetReader::readXlsx(const QString& path) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        m_error = QStringLiteral("%1 is not a readable Excel workbook").arg(path);
        return false;
    }
    QByteArray data;
    QStringList shared;
    if (readZipEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &data))
        shared = sharedStrings(data);
    QList<NumberKind> formatKinds;
    if (readZipEntry(zip, QStringLiteral("xl/styles.xml"), &data))
        formatKinds = cellFormatKinds(data);
    bool date1904 = false;
    const QString sheetPath = firstSheetPath(zip, &date1904);
    const bool haveSheet = readZipEntry(zip, sheetPath, &data);
    unzClose(zip);
    if (!haveSheet) {
        m_error = QStringLiteral("%1 holds no worksheet").arg(path);
        return false;
    }

    QXmlStreamReader x(data);
    int row = -1;
    int nextColumn = 0;
    int rowsRead = 0;
    int rowTotal = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r > 0 ? r - 1 : row + 1;
            nextColumn = 0;
            if (++rowsRead % 512 == 0)
                report(rowsRead, rowTotal);
        } else if (x.name() == QLatin1String("dimension")) {
            // "A1:AE50000": the used range, when the workbook says it, tells how many rows are coming.
            const QString ref = x.attributes().value(QLatin1String("ref")).toString();
            int column = 0;
            int lastRow = -1;
            if (splitReference(ref.section(QLatin1Char(':'), -1), &column, &lastRow))
                rowTotal = lastRow + 1;
        } else if (x.name() == QLatin1String("c") && row >= 0) {
            const QXmlStreamAttributes attrs = x.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            int column = nextColumn;
            int refRow = row;
            if (attrs.hasAttribute(QLatin1String("r")) &&
                !splitReference(attrs.value(QLatin1String("r")).toString(), &column, &refRow)) {
                m_rowsBeforeFailure = row;
                m_error = QStringLiteral("The first worksheet of %1 cannot be read at row %2").arg(path).arg(row + 1);
                return false;
            }
            nextColumn = column + 1;
            QString value;
            QString inlineText;
            // Read the cell's children up to its end: the value and any inline text runs.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("t"))
                    inlineText += x.readElementText();
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0 || i >= shared.size()) {
                    m_rowsBeforeFailure = row;
                    m_error =
                        QStringLiteral("The first worksheet of %1 cannot be read at row %2").arg(path).arg(row + 1);
                    return false;
                }
                text = shared.at(i);
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
            } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
                text = value;
            } else {
                bool ok = false;
                const double d = value.toDouble(&ok);
                const int style = attrs.value(QLatin1String("s")).toInt();
                const NumberKind kind =
                    style >= 0 && style < formatKinds.size() ? formatKinds.at(style) : NumberKind::Number;
                text = ok ? serialText(d, kind, date1904) : value;
            }
            setCell(refRow, column, text);
        }
    }
    if (x.hasError()) {
        m_rowsBeforeFailure = std::max(row, 0);
        m_error = QStringLiteral("The first worksheet of %1 cannot be read at row %2: %3")
                      .arg(path)
                      .arg(std::max(row, 0) + 1)
                      .arg(x.errorString());
        return false;
    }
    report(rowsRead, rowsRead);
    return true;
}

} // namespace plat
