#include "platform/SpreadsheetReader.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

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

// The zip path of the workbook's first worksheet, from the workbook part and its relationships.
QString firstSheetPath(unzFile zip) {
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray workbook;
    if (!readZipEntry(zip, QStringLiteral("xl/workbook.xml"), &workbook))
        return fallback;
    QString relId;
    QXmlStreamReader wr(workbook);
    while (!wr.atEnd() && relId.isEmpty()) {
        wr.readNext();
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
    if (!ok)
        m_rows.clear();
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
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
              freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    for (unsigned int r = 0; ok && r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                ok = false;
                break;
            }
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            setCell(static_cast<int>(r), c, text);
        }
    }
    freexl_close(handle);
    if (!ok)
        m_error = QStringLiteral("The first worksheet of %1 cannot be read").arg(path);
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
    const QString sheetPath = firstSheetPath(zip);
    const bool haveSheet = readZipEntry(zip, sheetPath, &data);
    unzClose(zip);
    if (!haveSheet) {
        m_error = QStringLiteral("%1 holds no worksheet").arg(path);
        return false;
    }

    QXmlStreamReader x(data);
    int row = -1;
    int nextColumn = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r > 0 ? r - 1 : row + 1;
            nextColumn = 0;
        } else if (x.name() == QLatin1String("c") && row >= 0) {
            const QXmlStreamAttributes attrs = x.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            int column = nextColumn;
            int refRow = row;
            if (attrs.hasAttribute(QLatin1String("r")) &&
                !splitReference(attrs.value(QLatin1String("r")).toString(), &column, &refRow)) {
                m_error = QStringLiteral("The first worksheet of %1 cannot be read").arg(path);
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
                    m_error = QStringLiteral("The first worksheet of %1 cannot be read").arg(path);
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
                text = ok ? numberText(d) : value;
            }
            setCell(refRow, column, text);
        }
    }
    if (x.hasError()) {
        m_error = QStringLiteral("The first worksheet of %1 cannot be read: %2").arg(path, x.errorString());
        return false;
    }
    return true;
}

} // namespace plat
