// The route-detail window and the workbook reading behind its import: which columns land in which field, what
// an unreadable workbook or a refused row leaves behind, the search, emptying, and hand edits through the grid.
#include "core/Edition.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SpreadsheetReader.h"
#include "receive_edition/ReceiveEdition.h"
#include "records/uRouteImport.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// One worksheet cell to write: 0-based row, column letters, a text, a number or a logical value, and the number
// format of the cell: empty for General, a number for one of the built-in formats, else a format code.
struct CellSpec {
    // Zero-based row. The .xls writer stores it as 16 bits and the .xlsx writer passes it straight
    // to libxlsxwriter, so row 0 is the sheet's first row in both.
    int row;
    // Column letters, turned into a zero-based index by SpreadsheetReader::columnIndex. For
    // example "AE" becomes 30 and "C" becomes 2.
    QString column;
    QVariant value;
    // A text that toInt accepts, such as "14", is a built-in format index. Any other non-empty
    // text, such as "dd/mm/yyyy", is written as a format code of its own.
    QString format = QString();
};
using Sheet = QList<CellSpec>;

// ---- A small Excel 97-2003 workbook, written by hand ----

void putU16(QByteArray& b, int at, quint16 v) {
    // Little-endian: the low byte goes first. The array must already hold at + 2 bytes, because
    // this overwrites in place and never grows it.
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
// Writes the four bytes lowest first into room the caller has already made. For example 4096
// becomes 00 10 00 00.
void putU32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
// Returns a fresh two-byte array rather than writing into a buffer, so pieces can be joined with
// +.
QByteArray u16(quint16 v) {
    QByteArray b(2, '\0');
    putU16(b, 0, v);
    return b;
}
// The four-byte form of u16, used for counts, positions and sizes.
QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    putU32(b, 0, v);
    return b;
}
// Each record is its type, then its body length as 16 bits, then the body. record(0x000A, {}) is
// four bytes with a length of zero. The length field only holds bodies below 65,536 bytes, which
// is why the padding below is capped.
QByteArray record(quint16 type, const QByteArray& body) {
    return u16(type) + u16(quint16(body.size())) + body;
}
// UTF-16 code units, two bytes each and little-endian, with no length and no terminator. A
// character outside the basic plane gives its two surrogate units, and a lone surrogate passes
// through unchanged.
QByteArray utf16(const QString& s) {
    QByteArray b;
    for (QChar c : s)
        b += u16(c.unicode());
    return b;
}
// Opening record of a substream. Only kind varies: the globals pass 0x0005 and the worksheet
// 0x0010. The remaining fields are the same for both.
QByteArray bof(quint16 kind) {
    return record(0x0809, u16(0x0600) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
}

// The Workbook stream: globals with the formats and shared strings and one worksheet entry, then the
// worksheet's cells and any further cell records. splitText continues the shared strings in a CONTINUE record
// from the second character of the first text on, those characters one byte each.
QByteArray biffStream(const Sheet& cells, const QByteArray& moreCells = {}, bool splitText = false) {
    // Cell formats: XF 15 is the General one; every other number format used gets an XF of its own from 16 on,
    // format codes get format records from 164 on.
    QStringList formats{QString()};
    // Only the formats toInt refuses end up here. A code's position i gives it format id 164 + i,
    // both in its format record and in formatId.
    QStringList codes;
    // Keeps the first occurrence of each format, in sheet order. formats starts with the empty
    // General format, so formats index i matches XF 15 + i. For example, cells using "", "14" and
    // "dd/mm/yyyy" give formats {"", "14", "dd/mm/yyyy"} and XFs 15, 16 and 17.
    for (const CellSpec& c : cells) {
        if (formats.contains(c.format))
            continue;
        formats << c.format;
        bool builtIn = false;
        // The empty format never reaches this line because formats already holds it at index 0. A
        // purely numeric text counts as a built-in index even when it was meant as a code.
        c.format.toInt(&builtIn);
        if (!builtIn)
            codes << c.format;
    }
    // One record per format code: its id, its character count, a flag byte of 1 for two-byte
    // characters, then the code in UTF-16 as utf16 writes it.
    QByteArray formatRecords;
    for (int i = 0; i < codes.size(); ++i)
        formatRecords += record(0x041E, u16(quint16(164 + i)) + u16(quint16(codes.at(i).size())) +
                                            QByteArray(1, '\x01') + utf16(codes.at(i)));
    // Maps a format text to the id its XF refers to. Empty gives 0 (General), a number gives
    // itself, and a code gives 164 plus its place in codes. With codes {"dd/mm/yyyy", "h:mm
    // AM/PM"}, "h:mm AM/PM" gets 165.
    auto formatId = [&codes](const QString& format) {
        bool builtIn = false;
        const int id = format.toInt(&builtIn);
        return format.isEmpty() ? 0 : builtIn ? id : 164 + int(codes.indexOf(format));
    };

    QStringList strings;
    QByteArray cellRecords;
    // Highest row and column seen. They size the worksheet's range record, which covers rows
    // 0..lastRow and columns 0..lastCol.
    int lastRow = 0, lastCol = 0;
    for (const CellSpec& c : cells) {
        const int col = plat::SpreadsheetReader::columnIndex(c.column);
        lastRow = std::max(lastRow, c.row);
        lastCol = std::max(lastCol, col);
        // Cells without a format use XF 15. Others use 15 plus the format's place in formats,
        // which is the same order the XF loop below writes.
        const int xf = c.format.isEmpty() ? 15 : 15 + int(formats.indexOf(c.format));
        // The six bytes every cell record starts with: row, column and XF index, each 16 bits.
        const QByteArray where = u16(quint16(c.row)) + u16(quint16(col)) + u16(quint16(xf));
        // Every text gets its own shared-string entry, even a repeated one. The cell therefore
        // refers to the index the text was just given, strings.size() - 1.
        if (c.value.typeId() == QMetaType::QString) {
            strings << c.value.toString();
            cellRecords += record(0x00FD, where + u32(quint32(strings.size() - 1)));
        } else if (c.value.typeId() == QMetaType::Bool) {
            // Logical cell: one value byte, then a zero byte. The "error value" row of
            // xlsCellRecords_data puts a one in that second byte and expects "#N/A" back.
            cellRecords += record(0x0205, where + QByteArray(1, char(c.value.toBool() ? 1 : 0)) + QByteArray(1, '\0'));
        } else {
            // The double's eight bytes are copied as the machine holds them, not through putU32.
            const double d = c.value.toDouble();
            QByteArray bytes(8, '\0');
            memcpy(bytes.data(), &d, 8);
            cellRecords += record(0x0203, where + bytes);
        }
    }
    // Two counts followed by the texts. Both counts equal the number of texts because no text is
    // shared by two cells. Each text is its character count, a flag byte of 1, then UTF-16.
    QByteArray sst = u32(quint32(strings.size())) + u32(quint32(strings.size()));
    for (const QString& s : strings)
        sst += u16(quint16(s.size())) + QByteArray(1, '\x01') + utf16(s);

    QByteArray xfs; // the default cell formats, then one per number format the sheet's cells use
    // Fifteen default XFs with format 0, then one per entry of formats starting at XF 15. XF 15 is
    // therefore formats[0], the General format, whose formatId is 0.
    for (int i = 0; i < 15 + formats.size(); ++i) {
        const quint16 fmt = i < 15 ? 0 : quint16(formatId(formats.at(i - 15)));
        xfs += record(0x00E0, u16(0) + u16(fmt) + u16(i < 15 ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    }

    const QByteArray sheetName("Routes");
    // Record head of the worksheet entry. The body length counts a 4-byte stream position, 2 flag
    // bytes, a name-length byte, a flag byte and the name: 4 + 2 + 1 + 1 + 6 = 14 for "Routes".
    const QByteArray boundSheetHead = u16(0x0085) + u16(quint16(4 + 2 + 2 + sheetName.size()));
    // Order within the globals: opening record, then format records before the XFs that refer to
    // their ids.
    QByteArray globals = bof(0x0005) + record(0x0042, u16(1200)) + formatRecords + xfs;
    // Remembers where the worksheet entry starts. Its stream position can only be filled in at the
    // end, once the globals' size is final.
    const int boundSheetAt = globals.size();
    // The position is written as 0 for now and overwritten at the end. The name is stored one byte
    // per character, hence QByteArray.
    globals += boundSheetHead + u32(0) + QByteArray(2, '\0') + char(sheetName.size()) + char(0) + sheetName;
    // Splitting needs a first text of at least two characters. Otherwise the whole table goes into
    // one record.
    if (splitText && !strings.isEmpty() && strings.first().size() > 1) {
        const QString first = strings.first();
        // Both counts, the first text's full length and the two-byte flag, but only its first
        // character. The record ends partway through the text.
        const QByteArray head = u32(quint32(strings.size())) + u32(quint32(strings.size())) +
                                u16(quint16(first.size())) + QByteArray(1, '\x01') + utf16(first.left(1));
        globals += record(0x00FC, head);
        // The continuation starts with a flag byte of 0, so the rest of the first text follows one
        // byte per character; toLatin1 only keeps Latin-1 characters. After that comes the rest of
        // sst. For "ตsplit text" (11 characters) the first text takes 8 + 2 + 1 + 22 = 33 bytes of
        // sst, and head.size() + 2 × 10 = 13 + 20 = 33 skips exactly those.
        globals += record(0x003C, QByteArray(1, '\0') + first.mid(1).toLatin1() +
                                      sst.mid(head.size() + 2 * (first.size() - 1)));
    } else {
        globals += record(0x00FC, sst);
    }
    // Streams shorter than 4096 bytes would go to the mini stream; a padding record keeps this one plain.
    const int pad = std::max(0, 4096 - int(globals.size()) - 8);
    globals += record(0x01AF, QByteArray(std::min(pad, 8000), '\0'));
    globals += record(0x000A, QByteArray());
    // Skips the 4-byte record head and sets the worksheet's position: the globals' final size,
    // where the worksheet's opening record starts.
    putU32(globals, boundSheetAt + 4, quint32(globals.size()));

    QByteArray sheet = bof(0x0010);
    // Range record: first row 0, one past the last row, first column 0, one past the last column,
    // and a zero word. Cells reaching row 1 and column C give 2 rows and 3 columns.
    sheet += record(0x0200, u32(0) + u32(quint32(lastRow + 1)) + u16(0) + u16(quint16(lastCol + 1)) + u16(0));
    // The extra records go after the generated cells and before the worksheet's end record, so
    // they read as cells of the same sheet.
    sheet += cellRecords + moreCells + record(0x000A, QByteArray());
    QByteArray stream = globals + sheet;
    if (stream.size() < 4096)
        stream += QByteArray(4096 - stream.size(), '\0');
    return stream;
}

// A compound file holding one stream named "Workbook": its allocation table from sector 0 on, then the directory,
// then the stream.
bool writeXls(const QString& path, const Sheet& cells, const QByteArray& moreCells = {}, bool splitText = false) {
    const QByteArray stream = biffStream(cells, moreCells, splitText);
    // Whole 512-byte sectors, rounded up. For example, a 4400-byte stream needs 9 sectors.
    const int sectors = (int(stream.size()) + 511) / 512;
    // Each FAT sector holds 128 four-byte entries. They must cover the FAT sectors themselves, the
    // one directory sector and the stream. With 9 stream sectors, 1 × 128 ≥ 1 + 1 + 9, so one FAT
    // sector is enough.
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + sectors)
        ++fatSectors;
    // Layout: FAT sectors from sector 0, the directory right after them, then the stream. File
    // offsets are one header sector ahead of sector numbers.
    const int dirSector = fatSectors;
    const int firstStreamSector = fatSectors + 1;
    QByteArray header(512, '\0');
    // The compound-file signature that readers check before anything else.
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    putU16(header, 24, 0x003E);
    putU16(header, 26, 0x0003);
    putU16(header, 28, 0xFFFE);
    // Sector size as a power of two: 2^9 = 512, matching the 512-byte sectors laid out below. The
    // mini-sector size follows on the next line, though no mini stream is written.
    putU16(header, 30, 9);
    putU16(header, 32, 6);
    putU32(header, 44, quint32(fatSectors)); // FAT sectors
    putU32(header, 48, quint32(dirSector));  // first directory sector
    putU32(header, 56, 4096);                // mini stream cutoff
    putU32(header, 60, 0xFFFFFFFE);          // no mini FAT
    putU32(header, 68, 0xFFFFFFFE);          // no DIFAT sectors
    // The header lists the first 109 FAT sector numbers. Those in use are 0..fatSectors-1 and the
    // rest are marked free, so more than 109 FAT sectors would not be reachable.
    for (int i = 0; i < 109; ++i)
        putU32(header, 76 + 4 * i, i < fatSectors ? quint32(i) : 0xFFFFFFFF);

    // Every entry starts as 0xFFFFFFFF, free. Only the entries set below are in use.
    QByteArray fat(512 * fatSectors, '\xff');
    // Marks the FAT's own sectors. The directory then gets an end-of-chain entry on its own, being
    // one sector.
    for (int i = 0; i < fatSectors; ++i)
        putU32(fat, 4 * i, 0xFFFFFFFD);
    putU32(fat, 4 * dirSector, 0xFFFFFFFE);
    // Chains the stream: each sector points to the next and the last one ends the chain. With the
    // stream at sectors 2..10, entry 2 holds 3 and entry 10 holds the end marker.
    for (int i = 0; i < sectors; ++i)
        putU32(fat, 4 * (firstStreamSector + i), i + 1 < sectors ? quint32(firstStreamSector + i + 1) : 0xFFFFFFFE);

    // One directory sector holding four 128-byte entries. Only the first two are used.
    QByteArray dir(512, '\0');
    // Fills one entry: the UTF-16 name with its byte length plus 2 for the terminator (the zero
    // bytes already in dir), the type, a colour byte, no left or right sibling, the child, the
    // start sector and the size.
    auto entry = [&dir](int n, const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        const int at = 128 * n;
        const QByteArray nameBytes = utf16(name);
        dir.replace(at, nameBytes.size(), nameBytes);
        putU16(dir, at + 64, quint16(nameBytes.size() + 2));
        dir[at + 66] = char(type);
        dir[at + 67] = char(1);
        putU32(dir, at + 68, 0xFFFFFFFF);
        putU32(dir, at + 72, 0xFFFFFFFF);
        putU32(dir, at + 76, child);
        putU32(dir, at + 116, start);
        putU32(dir, at + 120, size);
    };
    // The root's child is entry 1. With no mini stream, the root's start is end-of-chain and its
    // size is 0.
    entry(0, QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
    // The stream entry gives the stream's exact size, not its padded sector size. At 4096 bytes or
    // more it is read from normal sectors rather than the mini stream.
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(firstStreamSector), quint32(stream.size()));
    // The two unused entries get "none" for both siblings and the child, so nothing leads from
    // them to another entry.
    for (int n = 2; n < 4; ++n) {
        putU32(dir, 128 * n + 68, 0xFFFFFFFF);
        putU32(dir, 128 * n + 72, 0xFFFFFFFF);
        putU32(dir, 128 * n + 76, 0xFFFFFFFF);
    }

    QByteArray body = stream;
    // Pads the stream to whole sectors so the file size matches the FAT.
    body.append(QByteArray(sectors * 512 - stream.size(), '\0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Succeeds only if every byte was written: header, FAT, directory and stream sectors. With one
    // FAT sector and 9 stream sectors that is 512 × 12 = 6144 bytes.
    return f.write(header + fat + dir + body) == 512 * (2 + fatSectors + sectors);
}

// Writes an .xlsx workbook whose first worksheet holds the cells; a second worksheet holds a decoy row.
// inlineStrings writes texts into the cells instead of the shared-string table.
bool writeWorkbook(const QString& path, const Sheet& cells, bool inlineStrings = false) {
    lxw_workbook_options options = {};
    // In libxlsxwriter's constant-memory mode, strings are written into the cells rather than into
    // a shared-string table. That is the inline form the reader must handle.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Routes");
    QList<CellSpec> sorted = cells; // constant-memory mode writes rows in order only
    // stable_sort orders by row only, so cells of one row keep the order they were given in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CellSpec& a, const CellSpec& b) { return a.row < b.row; });
    // One format object per distinct format text, shared by every cell that uses it.
    QHash<QString, lxw_format*> formats;
    for (const CellSpec& c : sorted) {
        lxw_format* format = nullptr;
        if (!c.format.isEmpty()) {
            format = formats.value(c.format);
            if (!format) {
                format = workbook_add_format(wb);
                bool builtIn = false;
                const int id = c.format.toInt(&builtIn);
                if (builtIn)
                    format_set_num_format_index(format, uint8_t(id));
                else
                    format_set_num_format(format, c.format.toUtf8().constData());
                formats.insert(c.format, format);
            }
        }
        const auto col = static_cast<lxw_col_t>(plat::SpreadsheetReader::columnIndex(c.column));
        if (c.value.typeId() == QMetaType::QString)
            worksheet_write_string(ws, c.row, col, c.value.toString().toUtf8().constData(), format);
        else if (c.value.typeId() == QMetaType::Bool)
            worksheet_write_boolean(ws, c.row, col, c.value.toBool(), format);
        else
            worksheet_write_number(ws, c.row, col, c.value.toDouble(), format);
    }
    // A second sheet whose A1 and C1 would read as route and booth. A reader that took any sheet
    // but the first would store a "DECOY-ID" booth.
    lxw_worksheet* other = workbook_add_worksheet(wb, "Other");
    worksheet_write_string(other, 0, 0, "DECOY", nullptr);
    worksheet_write_string(other, 0, 2, "DECOY-ID", nullptr);
    // Closing writes the file and frees wb, so a failure here is the only sign that the workbook
    // was not saved.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Parts of a hand-made .xlsx besides its worksheet: zip path and content.
using Parts = QList<QPair<QByteArray, QByteArray>>;

// An .xlsx workbook made by hand: its first worksheet, whose rows are given as XML, and any other parts.
// level 0 stores the parts' bytes as they are (in stored deflate blocks), so that a test can change one.
bool writeSheetXml(const QString& path, const QByteArray& rowsXml, const Parts& parts = {},
                   int level = Z_DEFAULT_COMPRESSION) {
    // The rows are inserted without any checking, so a case can pass rows that break the XML or
    // the limits.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheetData>" +
                           rowsXml + "</sheetData></worksheet>";
    // APPEND_STATUS_CREATE starts a new zip at path rather than adding to one already there.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // The worksheet is always first, as xl/worksheets/sheet1.xml, followed by the given parts.
    // With namedSheetParts the workbook names routes.xml instead, so the rows given here are not
    // the ones read.
    for (const auto& part : Parts{{"xl/worksheets/sheet1.xml", xml}} + parts) {
        // The && chain stops writing at the first failed call. Later parts are skipped, but the
        // zip is still closed below.
        ok = ok &&
             zipOpenNewFileInZip64(zip, part.first.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   level, 1) == ZIP_OK &&
             zipWriteInFileInZip(zip, part.second.constData(), unsigned(part.second.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs even after a failed part, so the file is closed either way. The result is true
    // only if every part and the close succeeded.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The parts of a workbook whose first worksheet is the part its relationships name, "xl/worksheets/routes.xml",
// holding the given bytes.
Parts namedSheetParts(const QByteArray& sheet) {
    // A workbook part and its relationships pointing the sheet "Routes" at worksheets/routes.xml,
    // a target relative to xl/. No content-types part is written.
    return {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Routes\" sheetId=\"1\" r:id=\"rId1\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
                                "</sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/routes.xml\"/></Relationships>"},
            {"xl/worksheets/routes.xml", sheet}};
}

// One row of a hand-made worksheet: route in A, booth in C, as inline texts.
QByteArray sheetRow(int row, const QString& booth) {
    // sheetRow(3, "B300") gives row 3 with "R01" in A3 and "B300" in C3. The booth is pasted into
    // the XML as it is, so it may hold no markup characters.
    return QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>R01</t></is></c>"
                          "<c r=\"C%1\" t=\"inlineStr\"><is><t>%2</t></is></c></row>")
        .arg(row)
        .arg(booth)
        .toUtf8();
}

// A full booth row of the sheet: every mapped column filled, plus a value in column B that no field takes.
Sheet boothRow(int row, const QString& route, const QString& booth, const QString& type = QStringLiteral("ตู้ นม")) {
    // Columns A, C, G, M, R, W and AE land, in that order, in the seven fields storedRows reads:
    // route, booth, type, series, Route_opt, location and From. kFullRow shows the result.
    return {{row, "A", route},
            {row, "B", QStringLiteral("not imported")},
            {row, "C", booth},
            {row, "G", type},
            {row, "M", QStringLiteral("CIA372")},
            {row, "R", QStringLiteral("สมชาย")},
            {row, "W", QStringLiteral("ตลาดสด")},
            {row, "AE", QStringLiteral("ชั้น 1")}};
}

// Rows of route R01 with the booths B0, B1, ... in column C.
Sheet longSheet(int rows) {
    // Row r holds booth "B" followed by r, counted from 0. The last of n stored rows is therefore
    // "B" followed by n-1.
    Sheet sheet;
    for (int r = 0; r < rows; ++r)
        sheet << CellSpec{r, "A", QStringLiteral("R01")} << CellSpec{r, "C", QStringLiteral("B%1").arg(r)};
    return sheet;
}

// Stored rows, every field joined by "|", in table order.
QStringList storedRows() {
    // Reads the main connection directly, not through the window's table, so what it returns is
    // what was committed.
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    // From is quoted because it is an SQL keyword. Ordering by rowid gives rows in the order they
    // were inserted.
    q.exec(QStringLiteral("select Route_Name, BoothID, BoothType, Series, Route_opt, Location, \"From\" "
                          "from TbRouteDetail order by rowid"));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        // Seven fields. A NULL reads as an empty string, so a NULL field and an empty one look the
        // same here.
        for (int i = 0; i < 7; ++i)
            fields << q.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// What boothRow(0, "R01", "B100") stores after import, with column B left out.
const QString kFullRow = QStringLiteral("R01|B100|ตู้ นม|CIA372|สมชาย|ตลาดสด|ชั้น 1");

} // namespace

// Lets Sheet, a QList of CellSpec, and Parts serve as QTest data columns.
Q_DECLARE_METATYPE(CellSpec)
Q_DECLARE_METATYPE(Parts)

class TstRouteImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void columnIndex_data();
    void columnIndex();
    void sameTextFromBothFormats();
    void xlsCellRecords_data();
    void xlsCellRecords();
    void damagedWorkbookIsReadOrRefused_data();
    void damagedWorkbookIsReadOrRefused();

    void importMapsColumns_data();
    void importMapsColumns();
    void importKeepsExistingRows();
    void emptyThenImportLeavesOnlyWorkbook();
    void emptyOnEmptyTable();
    void unreadableWorkbook_data();
    void unreadableWorkbook();
    void unreadableRowKeepsRowsBefore_data();
    void unreadableRowKeepsRowsBefore();
    void refusedRowStopsImport_data();
    void refusedRowStopsImport();
    void workbookBeyondLimitsStopsImport_data();
    void workbookBeyondLimitsStopsImport();
    void readerHoldsOneRowAtATime();
    void xmlKeptWholeByParserRefused_data();
    void xmlKeptWholeByParserRefused();
    void partsInEveryEncodingRead_data();
    void partsInEveryEncodingRead();
    void rowsCountedAsHandedOver_data();
    void rowsCountedAsHandedOver();
    void sharedTextSharedByItsCells();
    void xlsxEscapesRead_data();
    void xlsxEscapesRead();
    void damagedEntryRefusedWhole_data();
    void damagedEntryRefusedWhole();
    void brokenCharacterMendedAndTold();
    void importCancelledKeepsRowsBefore();
    void importShowsProgress();
    void importFinishesRowBeingEdited();
    void importThroughFileDialog();
    void cancelledFileDialogDoesNothing();
    void modalDriverTimeoutClosesOpenWindows();

    void search_data();
    void search();
    void searchNeedsText();

    void addSaveCancel_data();
    void addSaveCancel();
    void editTypesOutsidePickList();
    void pickListKeysStoredAsTyped_data();
    void pickListKeysStoredAsTyped();
    void deleteAsks_data();
    void deleteAsks();
    void buttonsAtOpen_data();
    void buttonsAtOpen();
    void exitClosesAndFrees();

private:
    // Every file goes into the one temporary directory. Names such as "routes.xlsx" are simply
    // written again by each test that uses them.
    QString path(const QString& name) const { return m_files.filePath(name); }
    void addRow(const QString& route, const QString& booth);
    // A fresh installation per test function and per data row, because init and cleanup run around
    // each.
    std::unique_ptr<Installation> m_inst;
    QTemporaryDir m_files;
    // QPointer turns null when the window is destroyed. cleanup's delete then does nothing for
    // tests that destroyed it themselves.
    QPointer<TfrmRouthImport> m_window;
};

void TstRouteImport::init() {
    // Built anew before each row. The window opened afterwards works on this installation's
    // database.
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // From here on, every message box the window raises is recorded instead of shown, and
    // questions take queued answers.
    plat::MessageHook::install();
}

void TstRouteImport::cleanup() {
    // 0 puts back the default part limit that workbookBeyondLimitsStopsImport lowers.
    plat::SpreadsheetReader::setMaxPartSize(0);
    // Drops modal-window actions a failed test left waiting, so they cannot act on the next test's
    // windows.
    ModalDriver::cancelAll();
    TfrmRouthImport::setWorkbookChoiceHook({});
    // The window goes before the installation is reset.
    delete m_window.data();
    m_inst.reset();
    plat::MessageHook::uninstall();
    // Back to the main edition, which buttonsAtOpen may have replaced.
    ovex::installEdition(nullptr);
}

void TstRouteImport::addRow(const QString& route, const QString& booth) {
    // Only route, booth and type are set, so stored rows read like "R09|OLD1|ตู้ นม||||" with four
    // empty fields.
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), route},
                                                        {QStringLiteral("BoothID"), booth},
                                                        {QStringLiteral("BoothType"), QStringLiteral("ตู้ นม")}});
}

// ---- Column letters ----

void TstRouteImport::columnIndex_data() {
    // Letters are base 26 with A counting 1, minus one at the end: "AE" is 1 × 26 + 5 - 1 = 30.
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("index");
    QTest::newRow("A") << "A" << 0;
    QTest::newRow("C") << "C" << 2;
    QTest::newRow("Z") << "Z" << 25;
    QTest::newRow("AA") << "AA" << 26;
    QTest::newRow("AE") << "AE" << 30;
    QTest::newRow("lower case") << "ae" << 30;
    // Anything that is not only letters, including nothing at all, gives -1.
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("digit") << "A1" << -1;
}

void TstRouteImport::columnIndex() {
    QFETCH(QString, letters);
    QFETCH(int, index);
    QCOMPARE(plat::SpreadsheetReader::columnIndex(letters), index);
}

// ---- One workbook saved in both formats gives the same texts ----

void TstRouteImport::sameTextFromBothFormats() {
    struct Case {
        const char* name;
        QVariant value;
        QString format;
        QString text;
    };
    // Serials count days in the 1900 system, where 60 is the non-existent 1900-02-29, so 45296 is
    // 2024-01-05. Fractions are times: .3 of a day is 7.2 hours, shown as 07:12:00, and 0.5208333
    // is 12.5 hours. A time within half a second of midnight rolls over to the next day. A format
    // with time only, such as "h:mm AM/PM", drops the whole days of 1.75 and keeps 18:00:00.
    const QList<Case> cases = {
        {"text", QStringLiteral("R01"), "", "R01"},
        {"Thai text", QStringLiteral("ตู้ นม"), "", "ตู้ นม"},
        {"whole number", 7001.0, "", "7001"},
        {"fraction", 460.5, "", "460.5"},
        {"true", true, "", "True"},
        {"false", false, "", "False"},
        {"short date", 45296.0, "14", "2024-01-05"},
        {"date code", 45296.0, "dd/mm/yyyy", "2024-01-05"},
        {"Thai date code", 45296.0, "[$-41E]d mmmm bbbb", "2024-01-05"},
        {"date shows no time", 45296.75, "14", "2024-01-05"},
        {"date and time", 45296.5, "22", "2024-01-05 12:00:00"},
        {"time rounded to the second", 45296.3, "dd/mm/yyyy hh:mm", "2024-01-05 07:12:00"},
        {"time rounding to midnight", 45296.99999999, "22", "2024-01-06 00:00:00"},
        {"time", 0.5208333333333334, "21", "12:30:00"},
        {"time of a date", 1.75, "h:mm AM/PM", "18:00:00"},
        {"time rounding to midnight alone", 0.99999999, "21", "00:00:00"},
        {"day before the false leap day", 59.0, "14", "1900-02-28"},
        {"false leap day", 60.0, "14", "1900-02-29"},
        {"day after it", 61.0, "14", "1900-03-01"},
        {"decimal format", 12.5, "0.00", "12.5"},
        {"thousands format", 1234.0, "#,##0", "1234"},
        {"quoted letters are no date", 45296.0, "\"Day\" 0", "45296"},
        {"one date letter is no date", 45296.0, "mmm", "45296"},
    };
    // Case i goes to row i, column C, so its text is read back as cell(i, 2).
    Sheet cells;
    for (int i = 0; i < cases.size(); ++i)
        cells << CellSpec{i, "C", cases.at(i).value, cases.at(i).format};
    // The same cells in both formats. Each case must give the same text from each file.
    QVERIFY(writeXls(path("same.xls"), cells));
    QVERIFY(writeWorkbook(path("same.xlsx"), cells));
    plat::SpreadsheetReader xls, xlsx;
    QVERIFY2(xls.read(path("same.xls")), qPrintable(xls.errorString()));
    QVERIFY2(xlsx.read(path("same.xlsx")), qPrintable(xlsx.errorString()));
    for (int i = 0; i < cases.size(); ++i) {
        const QString what = QString::fromLatin1(cases.at(i).name);
        QVERIFY2(xls.cell(i, 2) == cases.at(i).text, qPrintable(what + ": .xls gives " + xls.cell(i, 2)));
        QVERIFY2(xlsx.cell(i, 2) == cases.at(i).text, qPrintable(what + ": .xlsx gives " + xlsx.cell(i, 2)));
    }
}

void TstRouteImport::xlsCellRecords_data() {
    // The kinds of cell record an Excel 97-2003 worksheet holds, each for cell C1 of a hand-made workbook.
    QTest::addColumn<Sheet>("cells");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("splitText");
    QTest::addColumn<QString>("text"); // of C1; empty with error: the message
    QTest::addColumn<QString>("error");
    // Head of a record for C1: row 0, column 2 and XF 15, the General format.
    const QByteArray c1 = u16(0) + u16(2) + u16(15);
    auto number = [](double d) {
        QByteArray bytes(8, '\0');
        memcpy(bytes.data(), &d, 8);
        return bytes;
    };
    // The fields after a formula's result, all zero. Each formula case appends them.
    const QByteArray formulaTail = u16(0) + u32(0) + u16(0);
    // The value shifted up two bits with flag 2 reads as 7001. With flag 3, 1234 reads as 12.34, a
    // hundredth of it.
    QTest::newRow("whole number in 30 bits") << Sheet() << record(0x027E, c1 + u32((7001u << 2) | 2)) << false << "7001"
                                             << "";
    QTest::newRow("hundredths in 30 bits") << Sheet() << record(0x027E, c1 + u32((1234u << 2) | 3)) << false << "12.34"
                                           << "";
    // A run starting at column 1 of row 0 with two values and a last column of 2. Its second
    // value, 6, lands in C1.
    QTest::newRow("run of numbers") << Sheet()
                                    << record(0x00BD, u16(0) + u16(1) + u16(15) + u32((5u << 2) | 2) + u16(15) +
                                                          u32((6u << 2) | 2) + u16(2))
                                    << false << "6"
                                    << "";
    // Character count 3 and flag byte 0, so the text follows one byte per character.
    QTest::newRow("text in the cell") << Sheet() << record(0x0204, c1 + u16(3) + '\0' + QByteArray("ABC")) << false
                                      << "ABC"
                                      << "";
    QTest::newRow("Thai text in the cell")
        << Sheet() << record(0x0204, c1 + u16(3) + '\x01' + utf16(QStringLiteral("ตู้"))) << false << "ตู้"
        << "";
    QTest::newRow("formula number") << Sheet() << record(0x0006, c1 + number(42) + formulaTail) << false << "42"
                                    << "";
    // The formula's result is a text, and the text itself follows in the next record.
    QTest::newRow("formula text") << Sheet()
                                  << record(0x0006, c1 + QByteArray::fromHex("000000000000FFFF") + formulaTail) +
                                         record(0x0207, u16(2) + '\0' + QByteArray("OK"))
                                  << false << "OK"
                                  << "";
    QTest::newRow("formula logical") << Sheet()
                                     << record(0x0006, c1 + QByteArray::fromHex("010001000000FFFF") + formulaTail)
                                     << false << "True"
                                     << "";
    QTest::newRow("error value") << Sheet() << record(0x0205, c1 + '\x2A' + '\x01') << false << "#N/A"
                                 << "";
    // No extra records here: the shared-string table itself is split across two records by
    // writeXls' splitText.
    QTest::newRow("shared text going on in the next record")
        << Sheet{{0, "C", QStringLiteral("ตsplit text")}} << QByteArray() << true << "ตsplit text"
        << "";
    // The record claims 60,000 characters but holds two bytes, so the sheet is refused at its
    // first row.
    QTest::newRow("text count past its record")
        << Sheet() << record(0x0204, c1 + u16(60000) + '\x01' + QByteArray("AB")) << false << ""
        << "The first worksheet of %1 cannot be read at row 1";
    // Only the six-byte cell head with no number after it.
    QTest::newRow("number record too short") << Sheet() << record(0x0203, c1) << false << ""
                                             << "The first worksheet of %1 cannot be read at row 1";
    // The only shared text is the "R01" that xlsCellRecords adds in A2, index 0, so index 7 points
    // past the table.
    QTest::newRow("no such shared text") << Sheet() << record(0x00FD, c1 + u32(7)) << false << ""
                                         << "The first worksheet of %1 cannot be read at row 1";
    // 32,767 characters is the longest text accepted. One more is refused with the message in Thai
    // and English.
    QTest::newRow("text as long as a cell holds")
        << Sheet() << record(0x0204, c1 + u16(32767) + '\0' + QByteArray(32767, 'x')) << false
        << QString(32767, QLatin1Char('x')) << "";
    QTest::newRow("text longer than a cell holds")
        << Sheet() << record(0x0204, c1 + u16(32768) + '\0' + QByteArray(32768, 'x')) << false << ""
        << "Workbook ใน %1 มีข้อความยาวเกินกว่าที่เซลล์หนึ่งเก็บได้\r\n"
           "Workbook in %1 holds a text longer than a cell can hold";
    // A high surrogate followed by a digit instead of its low half reads back as U+FFFD in its
    // place.
    QTest::newRow("half of a surrogate pair")
        << Sheet() << record(0x0204, c1 + u16(3) + '\x01' + u16(0x0042) + u16(0xD83D) + u16(0x0031)) << false
        << QStringLiteral("B\uFFFD1") << "";
    // Column index 256 is IW, one past the last of the 256 columns numbered 0 to 255.
    QTest::newRow("cell beyond the last column")
        << Sheet() << record(0x0204, u16(0) + u16(256) + u16(15) + u16(1) + '\0' + QByteArray("X")) << false << ""
        << "เซลล์ IW1 ในแถวที่ 1 ของแผ่นงานแรกใน %1 เกิน 256 คอลัมน์ที่แผ่นงานมีได้\r\n"
           "Cell IW1 in row 1 of the first worksheet of %1 is beyond the 256 columns a worksheet can have";
}

void TstRouteImport::xlsCellRecords() {
    QFETCH(Sheet, cells);
    QFETCH(QByteArray, records);
    QFETCH(bool, splitText);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const QString file = path("records.xls");
    // Every case also gets "R01" in A2 through the shared strings, so the stream always has a
    // shared-string table the records can refer to.
    QVERIFY(writeXls(file, cells + Sheet{{1, "A", QStringLiteral("R01")}}, records, splitText));
    plat::SpreadsheetReader reader;
    // read must succeed exactly when no error is expected, and its message must then be empty.
    QCOMPARE(reader.read(file), error.isEmpty());
    QCOMPARE(reader.errorString(), error.isEmpty() ? QString() : error.arg(file));
    if (error.isEmpty())
        QCOMPARE(reader.cell(0, 2), text);
}

void TstRouteImport::damagedWorkbookIsReadOrRefused_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void TstRouteImport::damagedWorkbookIsReadOrRefused() {
    // Every byte of a small workbook with texts, dates and logical cells spoilt in turn: the reader reads what it
    // can or refuses the file with a reason, and never crashes.
    QFETCH(QString, format);
    // A full booth row plus logical cells and date cells, so the spoilt bytes hit every kind of
    // cell the writers produce.
    const Sheet cells = boothRow(0, "R01", "B100") +
                        Sheet{{1, "A", true}, {1, "C", false}, {2, "A", 45296.5, "22"}, {2, "C", 45296.0, "14"}};
    const QString file = path("spoilt." + format);
    QVERIFY(format == QLatin1String("xls") ? writeXls(file, cells) : writeWorkbook(file, cells));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // Which bytes are spoilt: in the .xls every byte of the container's header, allocation table and directory
    // (the first three sectors) and every byte of the workbook stream that is not zero padding; in the .xlsx
    // every third byte.
    auto spoil = [&format, &good](int at) {
        if (format == QLatin1String("xlsx"))
            return at % 3 == 0;
        // 1536 bytes are the first three 512-byte sectors: header, FAT and directory, with one FAT
        // sector. Beyond them, bytes of zero padding are left alone.
        return at < 1536 || good.at(at) != 0;
    };
    int refused = 0;
    for (int at = 0; at < good.size(); ++at) {
        if (!spoil(at))
            continue;
        // Each chosen byte is set once to 0x00 and once to 0xFF, skipping a value the byte already
        // has, since that would change nothing.
        for (const char value : {'\x00', '\xff'}) {
            if (good.at(at) == value)
                continue;
            QByteArray bad = good;
            bad[at] = value;
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bad);
            f.close();
            plat::SpreadsheetReader reader;
            // A refusal must come with a reason. On failure the offset of the spoilt byte is
            // printed.
            if (!reader.read(file)) {
                ++refused;
                QVERIFY2(!reader.errorString().isEmpty(), qPrintable(QString::number(at)));
            }
        }
    }
    // At least one spoilt byte must be refused, so the loop is known to have reached the reader's
    // checks.
    QVERIFY(refused > 0);
}

// ---- Import ----

void TstRouteImport::importMapsColumns_data() {
    QTest::addColumn<Sheet>("sheet");
    QTest::addColumn<QString>("format"); // "xlsx", "xlsx inline" (texts in the cells) or "xls"
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("full row, column B ignored") << boothRow(0, "R01", "B100") << "xlsx" << QStringList{kFullRow};
    QTest::newRow("xls workbook") << boothRow(0, "R01", "B100") << "xls" << QStringList{kFullRow};
    // Numbers come out as their shortest text: 7001.0 gives "7001" and 460.5 gives "460.5". The
    // unset fields stay empty.
    QTest::newRow("xls numeric booth ID") << Sheet{{0, "A", QStringLiteral("R07")}, {0, "C", 7001.0}, {0, "M", 460.5}}
                                          << "xls" << QStringList{"R07|7001||460.5|||"};
    QTest::newRow("inline texts") << boothRow(0, "R01", "B100") << "xlsx inline" << QStringList{kFullRow};
    QTest::newRow("booth ID and route only")
        << Sheet{{0, "A", QStringLiteral("R07")}, {0, "B", QStringLiteral("x")}, {0, "C", QStringLiteral("7001")}}
        << "xlsx" << QStringList{"R07|7001|||||"};
    QTest::newRow("numeric booth ID as whole number")
        << Sheet{{0, "A", QStringLiteral("R07")}, {0, "C", 7001.0}, {0, "M", 460.5}} << "xlsx"
        << QStringList{"R07|7001||460.5|||"};
    QTest::newRow("booth type outside the pick list") << boothRow(0, "R01", "B100", QStringLiteral("ตู้ไอศกรีม")) << "xlsx"
                                                      << QStringList{"R01|B100|ตู้ไอศกรีม|CIA372|สมชาย|ตลาดสด|ชั้น 1"};
    // D, F, H, AD and AF border the mapped columns. Only AE, the From field, is taken.
    QTest::newRow("columns next to the mapped ones ignored")
        << Sheet{{0, "A", QStringLiteral("R02")},    {0, "D", QStringLiteral("no")},  {0, "F", QStringLiteral("no")},
                 {0, "H", QStringLiteral("no")},     {0, "AD", QStringLiteral("no")}, {0, "AF", QStringLiteral("no")},
                 {0, "AE", QStringLiteral("ทางเข้า")}}
        << "xlsx" << QStringList{"R02||||||ทางเข้า"};
    // Row 3 follows two blank rows. The blank rows give no stored rows and the order is kept.
    Sheet rows = boothRow(0, "R01", "B100") + boothRow(3, "R02", "B200");
    QTest::newRow("rows in order, blank rows skipped")
        << rows << "xlsx" << QStringList{kFullRow, "R02|B200|ตู้ นม|CIA372|สมชาย|ตลาดสด|ชั้น 1"};
    // Row 0 has only column B, which no field takes, so it is skipped. Row 1 stores a route alone.
    QTest::newRow("row with only an unmapped column skipped")
        << Sheet{{0, "B", QStringLiteral("x")}, {1, "A", QStringLiteral("R03")}} << "xlsx" << QStringList{"R03||||||"};
}

void TstRouteImport::importMapsColumns() {
    QFETCH(Sheet, sheet);
    QFETCH(QString, format);
    QFETCH(QStringList, expected);

    // The file name follows the format, so the reader must tell .xls from .xlsx.
    const QString file = path(format == QLatin1String("xls") ? "routes.xls" : "routes.xlsx");
    if (format == QLatin1String("xls"))
        QVERIFY(writeXls(file, sheet));
    else
        QVERIFY(writeWorkbook(file, sheet, format == QLatin1String("xlsx inline")));
    m_window = new TfrmRouthImport;
    // importFile reads the given file without the file dialog.
    m_window->importFile(file);
    // A good import raises no message at all, not even a count.
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(storedRows(), expected);
    // The grid's table shows what was appended.
    QCOMPARE(m_window->Table1->recordCount(), expected.size());
}

void TstRouteImport::importKeepsExistingRows() {
    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    QVERIFY(writeWorkbook(path("routes.xlsx"), boothRow(0, "R01", "B100")));
    m_window = new TfrmRouthImport;
    m_window->importFile(path("routes.xlsx"));
    // Import appends: the row already stored stays first.
    QCOMPARE(storedRows(), (QStringList{"R09|OLD1|ตู้ นม||||", kFullRow}));
}

void TstRouteImport::emptyThenImportLeavesOnlyWorkbook() {
    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    addRow(QStringLiteral("R09"), QStringLiteral("OLD2"));
    QVERIFY(writeWorkbook(path("routes.xlsx"), boothRow(0, "R01", "B100") + boothRow(1, "R01", "B101")));
    m_window = new TfrmRouthImport;
    // The cursor is on the last row, yet EMPTY removes every row, not only those from the cursor
    // on.
    m_window->Table1->last();
    // RzButton3 is the EMPTY button, as buttonsAtOpen's captions show.
    m_window->RzButton3->click();
    QCOMPARE(storedRows(), QStringList());
    QVERIFY(plat::MessageHook::texts().isEmpty()); // no question before emptying
    m_window->importFile(path("routes.xlsx"));
    QCOMPARE(storedRows(), (QStringList{kFullRow, "R01|B101|ตู้ นม|CIA372|สมชาย|ตลาดสด|ชั้น 1"}));
    QCOMPARE(m_window->Table1->recordCount(), 2);
}

void TstRouteImport::emptyOnEmptyTable() {
    m_window = new TfrmRouthImport;
    // Emptying a table that is already empty raises neither an error nor a question.
    m_window->RzButton3Click();
    QCOMPARE(storedRows(), QStringList());
    QVERIFY(plat::MessageHook::texts().isEmpty());
}

void TstRouteImport::unreadableWorkbook_data() {
    // The file is always named broken.xls, so only its content tells the reader what it is.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Route_Name,BoothID\r\nR01,B100\r\n");
    // The compound-file signature followed by bytes that make no valid header.
    QTest::newRow("damaged xls") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x01');
    // The zip signature with nothing after it but zeros.
    QTest::newRow("zip without a worksheet") << QByteArray("PK\x03\x04") + QByteArray(100, '\0');
}

void TstRouteImport::unreadableWorkbook() {
    QFETCH(QByteArray, content);
    const QString file = path("broken.xls");
    // Empty content writes nothing, so the "missing file" case has no file at all.
    if (!content.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    m_window = new TfrmRouthImport;
    m_window->importFile(file);
    // The row stored before the import is untouched.
    QCOMPARE(storedRows(), QStringList{"R09|OLD1|ตู้ นม||||"});
    const auto messages = plat::MessageHook::messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, plat::MsgKind::Warning);
    // Exactly one warning, whose text reports that no row was stored.
    QVERIFY2(messages.first().text.contains(QStringLiteral("after 0 row")), qPrintable(messages.first().text));
}

void TstRouteImport::unreadableRowKeepsRowsBefore_data() {
    QTest::addColumn<QByteArray>("badRow"); // the third row of the worksheet
    // Shared-string index 7 with no shared-string part in the file.
    QTest::newRow("no such shared text") << QByteArray("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>7</v></c></row>");
    // "3A" puts the digit first, so no column can be read from it.
    QTest::newRow("no cell reference") << QByteArray("<row r=\"3\"><c r=\"3A\"><v>1</v></c></row>");
    // The <v> element is never closed.
    QTest::newRow("broken XML") << QByteArray("<row r=\"3\"><c r=\"A3\"><v>1</c></row>");
}

void TstRouteImport::unreadableRowKeepsRowsBefore() {
    // The import stops at a row it cannot read: the rows before it are stored, the rest of the sheet is not.
    QFETCH(QByteArray, badRow);
    QVERIFY(
        writeSheetXml(path("routes.xlsx"), sheetRow(1, "B100") + sheetRow(2, "B200") + badRow + sheetRow(4, "B400")));
    m_window = new TfrmRouthImport;
    m_window->importFile(path("routes.xlsx"));
    // Rows 1 and 2 are stored. Row 4, which follows the bad row 3, is not.
    QCOMPARE(storedRows(), (QStringList{"R01|B100|||||", "R01|B200|||||"}));
    const QStringList texts = plat::MessageHook::texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("Import stopped after 2 row(s): ")), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(QStringLiteral("cannot be read at row 3")), qPrintable(texts.first()));
    QCOMPARE(m_window->Table1->recordCount(), 2);
}

void TstRouteImport::refusedRowStopsImport_data() {
    QTest::addColumn<QString>("refusal"); // how the trigger refuses the booth "BAD"
    QTest::addColumn<QStringList>("sheetBooths");
    QTest::addColumn<int>("storedBefore");
    // storedBefore is how many booths come before "BAD" in the sheet, and so how many rows stay.
    QTest::newRow("row refused") << "abort" << QStringList{"B100", "BAD", "B300"} << 1;
    // With ROLLBACK the transaction is undone, yet the two rows before BAD must remain.
    QTest::newRow("refusal rolls the transaction back")
        << "rollback" << QStringList{"B100", "B101", "BAD", "B300"} << 2;
    QTest::newRow("first row refused") << "abort" << QStringList{"BAD", "B300"} << 0;
}

void TstRouteImport::refusedRowStopsImport() {
    // The database refuses one booth; rows before it stay, the rest of the sheet is not read in.
    QFETCH(QString, refusal);
    QFETCH(QStringList, sheetBooths);
    QFETCH(int, storedBefore);
    // The trigger fails any insert of booth "BAD" with the text "booth refused", using the ABORT
    // or ROLLBACK given by the row.
    m_inst->exec(QStringLiteral("create trigger refuse_bad before insert on TbRouteDetail when new.BoothID = 'BAD' "
                                "begin select raise(%1, 'booth refused'); end")
                     .arg(refusal));
    Sheet sheet;
    QStringList expected;
    // Only the booths before BAD are expected, each as a full row.
    for (int i = 0; i < sheetBooths.size(); ++i) {
        sheet += boothRow(i, "R01", sheetBooths.at(i));
        if (i < storedBefore)
            expected << QStringLiteral("R01|%1|ตู้ นม|CIA372|สมชาย|ตลาดสด|ชั้น 1").arg(sheetBooths.at(i));
    }
    QVERIFY(writeWorkbook(path("routes.xlsx"), sheet));
    m_window = new TfrmRouthImport;
    m_window->importFile(path("routes.xlsx"));
    QCOMPARE(storedRows(), expected);
    const QStringList texts = plat::MessageHook::texts();
    QCOMPARE(texts.size(), 1);
    // The message reports how many rows were stored and includes the database's own text.
    QVERIFY2(texts.first().contains(QStringLiteral("after %1 row").arg(storedBefore)), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(QStringLiteral("booth refused")), qPrintable(texts.first()));
    // The window goes on working with the table.
    QCOMPARE(m_window->Table1->state(), plat::DataSetState::Browse);
    QCOMPARE(m_window->Table1->recordCount(), storedBefore);
}

void TstRouteImport::workbookBeyondLimitsStopsImport_data() {
    // A small crafted workbook whose third row is beyond what a worksheet can have, or which unpacks to more than
    // the part limit (lowered to 1 MB here, 0: the default). %1 in the reason is the file.
    QTest::addColumn<QByteArray>("rest"); // the sheet after its two good rows
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<qint64>("partLimit");
    QTest::addColumn<int>("storedBefore");
    QTest::addColumn<QString>("reason");
    // %1 is left for the file name and %2 is filled in per row. rowBeyond.arg("%1", "2000000000")
    // puts "%1" back for %1 and the number for %2, so reason.arg(file) finishes it later.
    const QString rowBeyond = QStringLiteral("แถวที่ %2 ของแผ่นงานแรกใน %1 เกิน 1,048,576 แถวที่แผ่นงานมีได้\r\n"
                                             "Row %2 of the first worksheet of %1 is beyond the 1,048,576 rows a "
                                             "worksheet can have");
    const QString columnBeyond = QStringLiteral("เซลล์ %2 ในแถวที่ 3 ของแผ่นงานแรกใน %1 เกิน 16,384 คอลัมน์ที่แผ่นงานมีได้\r\n"
                                                "Cell %2 in row 3 of the first worksheet of %1 is beyond the 16,384 "
                                                "columns a worksheet can have");
    const QString tooBig = QStringLiteral("%2 ใน %1 เมื่อแตกไฟล์แล้วมีขนาดเกิน 1 MB\r\n%2 in %1 unpacks to more than 1 MB");
    const QString tooLong = QStringLiteral("xl/worksheets/sheet1.xml ใน %1 มีข้อความยาวเกินกว่าที่เซลล์หนึ่งเก็บได้\r\n"
                                           "xl/worksheets/sheet1.xml in %1 holds a text longer than a cell can hold");
    // A cell with no reference, so its column is the one after the previous cell.
    const QByteArray cellX = "<c t=\"inlineStr\"><is><t>B999</t></is></c>";

    QTest::newRow("row number beyond the last row") << QByteArray("<row r=\"2000000000\">" + cellX + "</row>")
                                                    << Parts() << qint64(0) << 2 << rowBeyond.arg("%1", "2000000000");
    QTest::newRow("row number larger than any number")
        << QByteArray("<row r=\"99999999999999999999999\">" + cellX + "</row>") << Parts() << qint64(0) << 2
        << rowBeyond.arg("%1", "99999999999999999999999");
    QTest::newRow("cell in a row beyond the last row")
        << QByteArray("<row r=\"3\"><c r=\"A200000000\" t=\"inlineStr\"><is><t>B999</t></is></c></row>") << Parts()
        << qint64(0) << 2 << rowBeyond.arg("%1", "200000000");
    // An empty row 1,048,576, then a row with no number, which therefore counts as 1,048,577.
    QTest::newRow("row after the last row") << QByteArray("<row r=\"1048576\"/><row>" + cellX + "</row>") << Parts()
                                            << qint64(0) << 2 << rowBeyond.arg("%1", "1048577");
    QTest::newRow("cell beyond the last column")
        << QByteArray("<row r=\"3\"><c r=\"XFE3\" t=\"inlineStr\"><is><t>B999</t></is></c></row>") << Parts()
        << qint64(0) << 2 << columnBeyond.arg("%1", "XFE3");
    QTest::newRow("column of four letters")
        << QByteArray("<row r=\"3\"><c r=\"AAAA3\" t=\"inlineStr\"><is><t>B999</t></is></c></row>") << Parts()
        << qint64(0) << 2 << columnBeyond.arg("%1", "AAAA3");
    // 16,384 cells without references fill columns A to XFD, so cellX falls in column 16,385, XFE.
    QTest::newRow("cells without reference past the last column")
        << QByteArray("<row r=\"3\">" + QByteArray("<c/>").repeated(16384) + cellX + "</row>") << Parts() << qint64(0)
        << 2 << columnBeyond.arg("%1", "XFE3");
    QTest::newRow("cell text longer than a cell holds")
        << QByteArray("<row r=\"3\"><c t=\"inlineStr\"><is><t>" + QByteArray(32768, 'x') + "</t></is></c></row>")
        << Parts() << qint64(0) << 2 << tooLong;
    // A megabyte and a byte of blanks, which the reader must not keep whole. It is refused with
    // the message about a text too long.
    QTest::newRow("a megabyte without markup")
        << QByteArray((1 << 20) + 1, ' ') + "<row>" + cellX + "</row>" << Parts() << qint64(0) << 2 << tooLong;
    // Markup the parser would keep whole and scan again for every piece that comes: cut off at a megabyte, so
    // that reading a part takes time in proportion to its size.
    const QByteArray lts((2 << 20), '<');
    QTest::newRow("comment full of markup")
        << QByteArray("<!--" + lts + "-->") + "<row>" + cellX + "</row>" << Parts() << qint64(0) << 2 << tooLong;
    QTest::newRow("processing instruction full of markup")
        << QByteArray("<?pi " + lts + "?>") + "<row>" + cellX + "</row>" << Parts() << qint64(0) << 2 << tooLong;
    QTest::newRow("CDATA section full of markup")
        << QByteArray("<row r=\"3\"><c t=\"inlineStr\"><is><t><![CDATA[" + lts + "]]></t></is></c></row>") << Parts()
        << qint64(0) << 2 << tooLong;
    // Blank rows that pack to a few kilobytes and unpack beyond the limit.
    QTest::newRow("worksheet unpacking beyond the limit")
        << QByteArray("<row/>").repeated(200000) << Parts() << (qint64(1) << 20) << 2
        << tooBig.arg("%1", "xl/worksheets/sheet1.xml");
    // 70,000 × 17 bytes unpack to 1,190,000. The shared strings are refused before any row is
    // stored, so storedBefore is 0.
    QTest::newRow("shared strings unpacking beyond the limit")
        << QByteArray() << Parts{{"xl/sharedStrings.xml", "<sst>" + QByteArray("<si><t>x</t></si>").repeated(70000)}}
        << (qint64(1) << 20) << 0 << tooBig.arg("%1", "xl/sharedStrings.xml");
}

void TstRouteImport::workbookBeyondLimitsStopsImport() {
    // The import stops at the row beyond the limit with a message in Thai and English; the rows before it are
    // stored, and the next workbook is imported as any other.
    QFETCH(QByteArray, rest);
    QFETCH(Parts, parts);
    QFETCH(qint64, partLimit);
    QFETCH(int, storedBefore);
    QFETCH(QString, reason);
    // Stays in force for the whole test. cleanup sets it back to 0.
    plat::SpreadsheetReader::setMaxPartSize(partLimit);
    const QString bad = path("bad.xlsx");
    QVERIFY(writeSheetXml(bad, sheetRow(1, "B100") + sheetRow(2, "B200") + rest, parts));
    // Every case comes from a small file, so what is refused is what it unpacks or contains, not
    // its size on disk.
    QVERIFY(QFileInfo(bad).size() < 200000);
    m_window = new TfrmRouthImport;
    m_window->importFile(bad);
    // The first storedBefore of the two good rows.
    const QStringList before = QStringList{"R01|B100|||||", "R01|B200|||||"}.mid(0, storedBefore);
    QCOMPARE(storedRows(), before);
    // The reason's Thai and English lines go separately into the two lines of the import's
    // message.
    const QStringList lines = reason.arg(bad).split(QStringLiteral("\r\n"));
    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("นำเข้าได้ %1 แถวแล้วหยุด: %2\r\nImport stopped after %1 row(s): %3")
                             .arg(storedBefore)
                             .arg(lines.at(0), lines.at(1))});
    QCOMPARE(m_window->Table1->recordCount(), storedBefore);

    // The same window imports the next workbook with no message left over.
    plat::MessageHook::clear();
    QVERIFY(writeWorkbook(path("good.xlsx"), boothRow(0, "R01", "B300")));
    m_window->importFile(path("good.xlsx"));
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(storedRows(), before + QStringList{"R01|B300|ตู้ นม|CIA372|สมชาย|ตลาดสด|ชั้น 1"});
}

void TstRouteImport::readerHoldsOneRowAtATime() {
    // Each row is handed over as soon as it is read and the reader keeps none of them: the heap in use stays the
    // same from the first thousand rows of a 20,000-row sheet to its last, while keeping the rows would take
    // megabytes. A handler that stops the reading stops it there, before a damaged end it never reaches.
    const int rows = 20000;
    QByteArray xml;
    for (int r = 1; r <= rows; ++r)
        xml += sheetRow(r, QStringLiteral("ตู้ B%1 ตลาดสด").arg(r));
    // The broken row 20,001 comes after every good row.
    QVERIFY(writeSheetXml(path("long.xlsx"), xml + "<row r=\"20001\"><c r=\"A20001\"><v>1</c></row>"));

    plat::SpreadsheetReader reader;
    int handed = 0;
    qint64 heapAtFirst = 0;
    qint64 heapAtLast = 0;
    // glibc's bytes in use, counting both allocated blocks and mmapped ones. Elsewhere it returns
    // 0, so the growth check always passes.
    auto heap = [] {
#ifdef __GLIBC__
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
#else
        return qint64(0);
#endif
    };
    // Stops by returning false if a row arrives out of order or with the wrong booth in column C.
    // That turns ok false with the handed count short.
    const bool ok = reader.readRows(path("long.xlsx"), [&](int row, const QStringList& cells) {
        if (row != handed || cells.value(2) != QStringLiteral("ตู้ B%1 ตลาดสด").arg(row + 1))
            return false;
        ++handed;
        if (handed == 1000)
            heapAtFirst = heap();
        if (handed == rows)
            heapAtLast = heap();
        // Returns false on the 20,000th row, so reading stops before the broken row and readRows
        // still succeeds.
        return handed < rows;
    });
    QVERIFY2(ok, qPrintable(reader.errorString()));
    QCOMPARE(handed, rows);
    QCOMPARE(reader.errorString(), QString());
    // readRows keeps no rows, so rowCount stays 0.
    QCOMPARE(reader.rowCount(), 0);
    // Growth under 256 KB between row 1,000 and row 20,000. Keeping 19,000 rows would take
    // megabytes.
    QVERIFY2(heapAtLast - heapAtFirst < 256 * 1024,
             qPrintable(QStringLiteral("heap grew by %1 bytes").arg(heapAtLast - heapAtFirst)));

    // Read to its end, the damaged row stops it with the rows before handed over.
    handed = 0;
    // This handler never stops the reading, so it reaches row 20,001 and fails with all earlier
    // rows handed over.
    QVERIFY(!reader.readRows(path("long.xlsx"), [&handed](int, const QStringList&) { return ++handed > 0; }));
    QCOMPARE(handed, rows);
    QVERIFY2(reader.errorString().contains(QStringLiteral("cannot be read at row 20001")),
             qPrintable(reader.errorString()));
}

void TstRouteImport::xmlKeptWholeByParserRefused_data() {
    // XML the parser would keep in memory however much of it comes, so that a few kilobytes packed could take
    // gigabytes: open elements, and the entity declarations of a document type, which no workbook part has. Here
    // the worksheet is the one the workbook's relationships name.
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QString>("error");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray open =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // A thousand open <x> elements, ten times the limit of 100. The two rows before them are kept.
    QTest::newRow("elements nested too deep")
        << head + open + sheetRow(1, "B100") + sheetRow(2, "B200") + "<row r=\"3\">" + QByteArray("<x>").repeated(1000)
        << 2 << "The first worksheet of %1 cannot be read at row 3: Elements nested more than 100 deep";
    // A DOCTYPE that declares an entity used in C1. It is refused at row 1 with nothing kept.
    const QByteArray doctype =
        head + "<!DOCTYPE worksheet [<!ENTITY b \"B100\">]>" + open +
        "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
    QTest::newRow("document type declaration") << doctype << 0 << "The first worksheet of %1 cannot be read at row 1";
    // However the part is encoded, and whatever encoding it declares.
    const QString text = QString::fromUtf8(doctype).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    QTest::newRow("document type declaration in UTF-16")
        << QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
               .encode(text)
               .
               operator QByteArray()
        << 0 << "The first worksheet of %1 cannot be read at row 1";
    QTest::newRow("document type declaration in UTF-16 without a byte-order mark")
        << QStringEncoder(QStringConverter::Utf16BE).encode(text).operator QByteArray() << 0
        << "The first worksheet of %1 cannot be read at row 1";
    QTest::newRow("document type declaration in UTF-32")
        << QStringEncoder(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom)
               .encode(text)
               .
               operator QByteArray()
        << 0 << "The first worksheet of %1 cannot be read at row 1";
    // The declaration in single bytes, then the rest in UTF-16 with no byte-order mark.
    QTest::newRow("UTF-16 declared, document type declaration after it")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") +
               QStringEncoder(QStringConverter::Utf16LE)
                   .encode(text.mid(text.indexOf(QStringLiteral("?>")) + 2))
                   .
                   operator QByteArray()
        << 0 << "The first worksheet of %1 cannot be read at row 1";
}

void TstRouteImport::xmlKeptWholeByParserRefused() {
    QFETCH(QByteArray, sheet);
    QFETCH(int, rowsBefore);
    QFETCH(QString, error);
    const Parts parts = namedSheetParts(sheet);
    // sheet1.xml holds an empty sheet. The crafted part is routes.xml, which the reader only finds
    // through the workbook's relationships.
    QVERIFY(writeSheetXml(path("crafted.xlsx"), QByteArray(), parts));
    plat::SpreadsheetReader reader;
    QVERIFY(!reader.read(path("crafted.xlsx")));
    // Text the parser found wrong adds its own words after a colon.
    const QString expected = error.arg(path("crafted.xlsx"));
    // Either the message exactly, or the message followed by the parser's words after ": ".
    QVERIFY2(reader.errorString() == expected || reader.errorString().startsWith(expected + QStringLiteral(": ")),
             qPrintable(reader.errorString()));
    // Rows read before the failure stay in the reader: 2 for the nesting case, 0 for the others.
    QCOMPARE(reader.rowCount(), rowsBefore);
}

void TstRouteImport::partsInEveryEncodingRead_data() {
    // A worksheet part written in each encoding XML allows, as the workbook's relationships name it.
    QTest::addColumn<QByteArray>("sheet");
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"%1\"?>\n<worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"inlineStr\"><is><t>R01</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>ตู้ 1\U0001F600"
        "</t></is></c></row></sheetData></worksheet>");
    using E = QStringConverter;
    QTest::newRow("UTF-8") << xml.arg("UTF-8").toUtf8();
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + xml.arg("UTF-8").toUtf8();
    QTest::newRow("UTF-16 little-endian")
        << QByteArray(QStringEncoder(E::Utf16LE, E::Flag::WriteBom)(xml.arg("UTF-16")));
    QTest::newRow("UTF-16 big-endian") << QByteArray(QStringEncoder(E::Utf16BE, E::Flag::WriteBom)(xml.arg("UTF-16")));
    QTest::newRow("UTF-16 without a byte-order mark") << QByteArray(QStringEncoder(E::Utf16LE)(xml.arg("UTF-16")));
    QTest::newRow("UTF-32") << QByteArray(QStringEncoder(E::Utf32LE, E::Flag::WriteBom)(xml.arg("UTF-32")));
    // The reader takes a part in pieces of 64 KB: blanks before the first row put the emoji's two halves in two
    // pieces.
    QString cut = xml.arg("UTF-16");
    const qsizetype rowAt = cut.indexOf(QStringLiteral("<row"));
    const qsizetype emojiAt = cut.indexOf(QChar(char16_t(0xD83D)));
    cut.insert(rowAt, QString(32766 - emojiAt, QLatin1Char(' '))); // the high half ends the first 65,536 bytes
    QTest::newRow("UTF-16, a character cut between pieces")
        << QByteArray(QStringEncoder(E::Utf16LE, E::Flag::WriteBom)(cut));
}

void TstRouteImport::partsInEveryEncodingRead() {
    QFETCH(QByteArray, sheet);
    const Parts parts = namedSheetParts(sheet);
    QVERIFY(writeSheetXml(path("encoded.xlsx"), QByteArray(), parts));
    plat::SpreadsheetReader reader;
    QVERIFY2(reader.read(path("encoded.xlsx")), qPrintable(reader.errorString()));
    // Column B is absent and reads as an empty cell, so the row has three cells.
    QCOMPARE(reader.rows(), (QList<QStringList>{{"R01", "", QStringLiteral("ตู้ 1\U0001F600")}}));
}

void TstRouteImport::rowsCountedAsHandedOver_data() {
    // Rows given again under the same numbers: the limit counts the rows handed over, as the import stores each.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("limit");
    QTest::newRow("xlsx") << "xlsx" << 1048576;
    QTest::newRow("xls") << "xls" << 65536;
}

void TstRouteImport::rowsCountedAsHandedOver() {
    QFETCH(QString, format);
    QFETCH(int, limit);
    const QString file = path("again." + format);
    if (format == QLatin1String("xlsx")) {
        // limit + 1 rows all numbered 1. The count must come from the rows handed over, not from
        // their numbers.
        QVERIFY(writeSheetXml(file, QByteArray("<row r=\"1\"><c><v>1</v></c></row>").repeated(limit + 1)));
    } else {
        QByteArray records;
        for (int i = 0; i <= limit; ++i)
            records += record(0x027E, u16(quint16(i % 2)) + u16(2) + u16(15) + u32((1u << 2) | 2));
        QVERIFY(writeXls(file, Sheet(), records));
    }
    plat::SpreadsheetReader reader;
    int handed = 0;
    QVERIFY(!reader.readRows(file, [&handed](int, const QStringList&) { return ++handed > 0; }));
    // The first limit rows are handed over and the next one fails.
    QCOMPARE(handed, limit);
    // English grouping: 1048576 becomes "1,048,576" and 65536 becomes "65,536".
    const QString count = QLocale(QLocale::English).toString(limit);
    QCOMPARE(reader.errorString(),
             QStringLiteral("แถวที่ %2 ของแผ่นงานแรกใน %1 เกิน %3 แถวที่แผ่นงานมีได้\r\n"
                            "Row %2 of the first worksheet of %1 is beyond the %3 rows a worksheet can have")
                 .arg(file, QString::number(limit + 1), count));
}

void TstRouteImport::sharedTextSharedByItsCells() {
    // One shared text as long as a cell holds, in every cell of a wide row: the row holds it once, not once per
    // cell (some 256 MB for these 4,096 cells), whether the whole row is read or only the import's columns.
    const QByteArray sst = "<sst><si><t>" + QByteArray(32767, 'x') + "</t></si></sst>";
    QVERIFY(writeSheetXml(path("wide.xlsx"),
                          "<row r=\"1\">" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(4096) + "</row>",
                          Parts{{"xl/sharedStrings.xml", sst}}));
    auto heap = [] {
#ifdef __GLIBC__
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
#else
        return qint64(0);
#endif
    };
    for (const bool someColumns : {false, true}) {
        plat::SpreadsheetReader reader;
        if (someColumns)
            reader.setColumns({0, 2, 30});
        const qint64 before = heap();
        qint64 during = 0;
        int cells = 0;
        QVERIFY(reader.readRows(path("wide.xlsx"), [&](int, const QStringList& row) {
            during = heap();
            cells = int(row.size());
            return true;
        }));
        QCOMPARE(cells, someColumns ? 31 : 4096);
        // The row must add less than 16 MB to the heap, far below one copy per cell.
        QVERIFY2(during - before < 16 * 1024 * 1024,
                 qPrintable(QStringLiteral("the row took %1 bytes").arg(during - before)));
    }
}

void TstRouteImport::xlsxEscapesRead_data() {
    // Texts as an .xlsx writes them, escapes and all, and the characters the same cell gives in an .xls.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("text");
    // _xHHHH_ with four hex digits stands for that character.
    QTest::newRow("control character") << QByteArray("E_x001B_@1") << QStringLiteral("E\x1B@1");
    // _x005F_ stands for an underscore, so the rest stays as written: "_x0041_".
    QTest::newRow("escaped underscore") << QByteArray("_x005F_x0041_") << QStringLiteral("_x0041_");
    QTest::newRow("lower-case digits") << QByteArray("caf_x00e9_") << QStringLiteral("café");
    QTest::newRow("two in a row") << QByteArray("_x0041__x0042_") << QStringLiteral("AB");
    // Fewer than four digits, digits that are not hex, or a text ending partway through an escape
    // leave the text as written.
    QTest::newRow("too few digits") << QByteArray("a_x12_b") << QStringLiteral("a_x12_b");
    QTest::newRow("no hex digits") << QByteArray("_xZZZZ_") << QStringLiteral("_xZZZZ_");
    QTest::newRow("cut short") << QByteArray("end_x004") << QStringLiteral("end_x004");
}

void TstRouteImport::xlsxEscapesRead() {
    QFETCH(QByteArray, written);
    QFETCH(QString, text);
    // In the cell, and in the shared strings.
    QVERIFY(writeSheetXml(path("escaped.xlsx"),
                          "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>" + written +
                              "</t></is></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>",
                          Parts{{"xl/sharedStrings.xml", "<sst><si><t>" + written + "</t></si></sst>"}}));
    // The .xls holds the decoded text itself, so both files must give the same characters.
    QVERIFY(writeXls(path("escaped.xls"), Sheet{{0, "C", text}, {0, "D", text}}));
    for (const QString& name : {QStringLiteral("escaped.xlsx"), QStringLiteral("escaped.xls")}) {
        plat::SpreadsheetReader reader;
        QVERIFY2(reader.read(path(name)), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(0, 2), text);
        QCOMPARE(reader.cell(0, 3), text);
    }
}

void TstRouteImport::damagedEntryRefusedWhole_data() {
    // A part whose bytes were changed after it was packed: its booth reads "7001" where "1001" was written.
    QTest::addColumn<QByteArray>("part");
    QTest::newRow("worksheet") << QByteArray("xl/worksheets/sheet1.xml");
    QTest::newRow("shared strings") << QByteArray("xl/sharedStrings.xml");
}

void TstRouteImport::damagedEntryRefusedWhole() {
    QFETCH(QByteArray, part);
    const QString file = path("damaged.xlsx");
    const bool inSheet = part == "xl/worksheets/sheet1.xml";
    QByteArray rows = sheetRow(1, "B100") + sheetRow(2, "B200");
    // In the sheet case "1001" is written in the worksheet. Otherwise it is shared string 1, used
    // by C3.
    rows += inSheet ? sheetRow(3, "1001")
                    : QByteArray("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"C3\" t=\"s\"><v>1</v></c></row>");
    QVERIFY(writeSheetXml(file, rows,
                          Parts{{"xl/sharedStrings.xml", "<sst><si><t>R01</t></si><si><t>1001</t></si></sst>"}}, 0));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The first match. In the sheet case sheet1.xml comes before the shared strings in the zip, so
    // the worksheet's copy is the one found.
    const qsizetype at = bytes.indexOf(">1001<");
    QVERIFY(at > 0);
    // Changes the digit after the checksum was computed, so the part no longer matches it.
    bytes[at + 1] = '7';
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();

    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    m_window = new TfrmRouthImport;
    m_window->importFile(file);
    // Nothing of the workbook is stored, the good rows before the damage neither.
    QCOMPARE(storedRows(), QStringList{"R09|OLD1|ตู้ นม||||"});
    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("นำเข้าได้ 0 แถวแล้วหยุด: %1 เสียหาย: %2 ไม่ตรงกับค่าตรวจสอบของตัวเอง "
                                        "จึงไม่ได้อ่านข้อมูลใดจากส่วนนี้\r\nImport stopped after 0 row(s): %1 is "
                                        "damaged: %2 does not match its checksum, so nothing of it was read")
                             .arg(file, QString::fromLatin1(part))});
}

void TstRouteImport::brokenCharacterMendedAndTold() {
    // Half of a pair of UTF-16 units in an .xls text (a broken emoji) is stored as U+FFFD, valid UTF-8 that every
    // reader of the database takes, and the import says so.
    QVERIFY(writeXls(path("broken.xls"), Sheet{{0, "A", QStringLiteral("R01")},
                                               {0, "C", QString(QChar(u'B')) + QChar(char16_t(0xD83D)) + QChar(u'1')},
                                               {1, "A", QStringLiteral("R01")},
                                               {1, "C", QStringLiteral("B2")}}));
    m_window = new TfrmRouthImport;
    m_window->importFile(path("broken.xls"));
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("R01|B\uFFFD1|||||"), "R01|B2|||||"}));
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    QVERIFY(q.exec(QStringLiteral("select hex(BoothID) from TbRouteDetail order by rowid")) && q.next());
    // 42 and 31 are "B" and "1". EF BF BD is U+FFFD in UTF-8.
    QCOMPARE(q.value(0).toString(), QStringLiteral("42EFBFBD31"));
    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("ข้อความ 1 ช่องมีอักขระที่ขาดครึ่ง (อักขระ UTF-16 ที่ถูกตัด) จึงเก็บเป็น \uFFFD แทน\r\n"
                                        "1 text(s) held half of a character (a cut UTF-16 pair), stored with \uFFFD in "
                                        "its place")});
}

void TstRouteImport::importCancelledKeepsRowsBefore() {
    // The operator cancels a long import: it stops at its next turn, the rows stored before stay, and it says so.
    const int rows = 20000;
    QVERIFY(writeWorkbook(path("long.xlsx"), longSheet(rows)));
    m_window = new TfrmRouthImport;
    m_window->show();
    // Queued, so it runs from the event loop only once the import is running and its progress
    // dialog exists.
    QMetaObject::invokeMethod(
        m_window.data(),
        [this] {
            auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
            QVERIFY(progress);
            auto* bar = progress->findChild<QProgressBar*>();
            auto* cancel = progress->findChild<QPushButton*>();
            QVERIFY(bar && cancel);
            QCOMPARE(cancel->text(), QStringLiteral("ยกเลิก / Cancel"));
            // Clicks Cancel at the first bar value from 1,000 up that is short of the end, so some
            // rows are stored and some are left.
            QObject::connect(bar, &QProgressBar::valueChanged, cancel, [bar, cancel] {
                if (bar->value() >= 1000 && bar->value() < bar->maximum())
                    cancel->click();
            });
        },
        Qt::QueuedConnection);
    m_window->importFile(path("long.xlsx"));

    const int stored = int(storedRows().size());
    // The cancel takes effect at the import's next turn, so the exact count can vary within this
    // range.
    QVERIFY2(stored >= 1000 && stored < rows, qPrintable(QString::number(stored)));
    // The last stored row is the one numbered stored - 1, so no row was skipped.
    QCOMPARE(storedRows().constLast(), QStringLiteral("R01|B%1|||||").arg(stored - 1));
    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("นำเข้าได้ %1 แถวแล้วหยุด: ยกเลิกการนำเข้าแล้ว แถวที่นำเข้าก่อนหน้านี้ยังเก็บไว้\r\n"
                                        "Import stopped after %1 row(s): the import was cancelled; the rows imported "
                                        "before stay stored")
                             .arg(stored)});
    QCOMPARE(m_window->Table1->recordCount(), stored);
    // The progress dialog is gone once the import ends.
    QCOMPARE(m_window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress")), nullptr);
}

void TstRouteImport::importShowsProgress() {
    // A sheet long enough for the bar to move in steps while its rows are stored.
    const int rows = 2500;
    QVERIFY(writeWorkbook(path("long.xlsx"), longSheet(rows)));
    m_window = new TfrmRouthImport;
    m_window->show();

    // Runs from the event loop while the import is going on: the window is not frozen.
    bool ranDuringImport = false;
    bool progressModal = false;
    QString label;
    QStringList barTexts;
    // Runs during the import. It records whether the progress dialog is up and modal, and every
    // bar text shown.
    QMetaObject::invokeMethod(
        m_window.data(),
        [&] {
            auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
            ranDuringImport = progress != nullptr;
            if (!progress)
                return;
            progressModal = progress->isVisible() && QApplication::activeModalWidget() == progress;
            label = progress->labelText();
            auto* bar = progress->findChild<QProgressBar*>();
            QObject::connect(bar, &QProgressBar::valueChanged, [bar, &barTexts] { barTexts << bar->text(); });
        },
        Qt::QueuedConnection);
    m_window->importFile(path("long.xlsx"));

    QVERIFY(ranDuringImport);
    QVERIFY(progressModal);
    QCOMPARE(label, QStringLiteral("Importing..."));
    // The bar reads "stored / total rows stored", with 1000 as one of its steps.
    QVERIFY2(barTexts.contains(QStringLiteral("1000 / 2500 rows stored")), qPrintable(barTexts.join(", ")));
    QCOMPARE(barTexts.last(), QStringLiteral("2500 / 2500 rows stored"));
    QCOMPARE(m_window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress")), nullptr);
    QCOMPARE(storedRows().size(), rows);
    QCOMPARE(m_window->Table1->recordCount(), rows);
    // The cursor ends on the last imported row, booth B2499.
    QCOMPARE(m_window->Table1->fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("B2499"));
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

void TstRouteImport::importFinishesRowBeingEdited() {
    // The operator types a booth into the grid and presses IMPORT before leaving the row: the row is kept.
    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    QVERIFY(writeWorkbook(path("routes.xlsx"), boothRow(0, "R01", "B100")));
    m_window = new TfrmRouthImport;
    // Starts a new row in insert state. The typed cells are not stored yet.
    m_window->AddBtnClick();
    plat::DataSetModel* model = m_window->DBGrid1->dataModel();
    const int row = m_window->Table1->currentRow();
    QVERIFY(model->setData(model->index(row, 0), QStringLiteral("R05")));
    QVERIFY(model->setData(model->index(row, 1), QStringLiteral("N1")));
    m_window->importFile(path("routes.xlsx"));
    // The typed row is stored before the workbook's rows, so it comes between the old row and the
    // imported one.
    QCOMPARE(storedRows(), (QStringList{"R09|OLD1|ตู้ นม||||", "R05|N1|||||", kFullRow}));
    QCOMPARE(m_window->Table1->state(), plat::DataSetState::Browse);
    QCOMPARE(m_window->Table1->recordCount(), 3);
}

void TstRouteImport::importThroughFileDialog() {
    QVERIFY(writeWorkbook(path("routes.xlsx"), boothRow(0, "R01", "B100")));
    m_window = new TfrmRouthImport;
    const QString file = path("routes.xlsx");
    // The dialog is handed over set up as the operator would see it; the hook answers in its place.
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString name;
    // Receives the configured dialog and returns a path instead of showing it.
    TfrmRouthImport::setWorkbookChoiceHook([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        name = dialog->objectName();
        return file;
    });
    // RzButton2 is the IMPORT button.
    m_window->RzButton2->click();
    QCOMPARE(filters, QStringList{"All Files (*)"});
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(name, QStringLiteral("OpenDialog1"));
    QCOMPARE(storedRows(), QStringList{kFullRow});
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

void TstRouteImport::cancelledFileDialogDoesNothing() {
    addRow(QStringLiteral("R09"), QStringLiteral("OLD1"));
    m_window = new TfrmRouthImport;
    // The real dialog, shown modally and closed: closing needs nothing of what the dialog gathers meanwhile.
    ModalDriver::onNext([](QWidget* w) { ModalDriver::closeWindow(w); }, 60000);
    m_window->RzButton2Click();
    // The queued action was used, so the dialog really opened and was closed.
    QCOMPARE(ModalDriver::pending(), 0);
    QCOMPARE(storedRows(), QStringList{"R09|OLD1|ตู้ นม||||"});
    QVERIFY(plat::MessageHook::texts().isEmpty());
}

void TstRouteImport::modalDriverTimeoutClosesOpenWindows() {
    // The helper waits for a window that never comes while a dialog is in its modal loop: it closes that dialog,
    // so the test goes on and fails instead of hanging in the loop.
    QDialog open;
    open.setWindowTitle(QStringLiteral("left open"));
    ModalDriver::clearFailures();
    // The first window, "open", only registers a second wait of 200 ms that no window meets. On
    // that timeout the helper closes the dialog still in its loop.
    ModalDriver::onNext([](QWidget*) { ModalDriver::onNext([](QWidget*) {}, 200); });
    // The helper records its own timeout as a failure, which is expected here.
    QEXPECT_FAIL("", "the helper reports its own timeout", Continue);
    const int answer = open.exec();
    // Closed by the helper, the dialog returns Rejected.
    QCOMPARE(answer, int(QDialog::Rejected));
    QCOMPARE(ModalDriver::pending(), 0);
    const QStringList failures = ModalDriver::failures();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(QStringLiteral("closed the open QDialog \"left open\"")),
             qPrintable(failures.first()));
    ModalDriver::clearFailures();
}

// ---- Search ----

void TstRouteImport::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("foundBooth"); // booth of the current row afterwards

    QTest::newRow("same case") << "AB12"
                               << "AB12";
    QTest::newRow("other letter case") << "ab12"
                                       << "AB12";
    QTest::newRow("mixed case, later row") << "xY9"
                                           << "Xy9";
    // A booth that is not found leaves the cursor on C3, where locate put it.
    QTest::newRow("no such booth keeps the cursor") << "ZZZ"
                                                    << "C3";
    // Only the whole ID matches, whatever the letter case.
    QTest::newRow("part of an ID is no match") << "AB1"
                                               << "C3";
}

void TstRouteImport::search() {
    QFETCH(QString, text);
    QFETCH(QString, foundBooth);
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    addRow(QStringLiteral("R01"), QStringLiteral("AB12"));
    addRow(QStringLiteral("R01"), QStringLiteral("C3"));
    addRow(QStringLiteral("R02"), QStringLiteral("Xy9"));
    m_window = new TfrmRouthImport;
    m_window->Table1->locate(QStringLiteral("BoothID"), {QStringLiteral("C3")});
    m_window->Edit1->setText(text);
    m_window->RzButton1->click();
    QCOMPARE(m_window->Table1->fieldByName(QStringLiteral("BoothID")).asString(), foundBooth);
    QVERIFY(plat::MessageHook::texts().isEmpty());
    // Searching leaves the add, edit and delete buttons on.
    QVERIFY(m_window->AddBtn->isEnabled() && m_window->EditBtn->isEnabled() && m_window->DeleteBtn->isEnabled());
}

void TstRouteImport::searchNeedsText() {
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    addRow(QStringLiteral("R01"), QStringLiteral("B2"));
    m_window = new TfrmRouthImport;
    // The cursor on the second row must stay there after the refused search.
    m_window->Table1->last();
    m_window->RzButton1Click();
    const auto messages = plat::MessageHook::messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, plat::MsgKind::Warning);
    QCOMPARE(messages.first().text, QStringLiteral("กรุณาใส่หมาเลขตู้"));
    QCOMPARE(m_window->Table1->recNo(), 2);
}

// ---- Hand edits ----

void TstRouteImport::addSaveCancel_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("save stores the row") << true;
    QTest::newRow("cancel discards the row") << false;
}

void TstRouteImport::addSaveCancel() {
    QFETCH(bool, save);
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    addRow(QStringLiteral("R01"), QStringLiteral("B2"));
    m_window = new TfrmRouthImport;
    // The cursor is on the first row, yet the new row is at index 2, after both stored rows.
    m_window->Table1->first();
    m_window->AddBtn->click();
    QVERIFY(m_window->SaveBtn->isEnabled() && m_window->CanCelBtn->isEnabled());
    QCOMPARE(m_window->Table1->state(), plat::DataSetState::Insert);
    // The grid is editable while the row is being added.
    QVERIFY(!m_window->DBGrid1->readOnly());

    // Typed into the grid's cells like the operator does.
    plat::DataSetModel* model = m_window->DBGrid1->dataModel();
    const int row = m_window->Table1->currentRow();
    QCOMPARE(row, 2);
    QVERIFY(model->setData(model->index(row, 0), QStringLiteral("R05")));
    QVERIFY(model->setData(model->index(row, 1), QStringLiteral("N1")));
    // "&" is kept as typed.
    QVERIFY(model->setData(model->index(row, 2), QStringLiteral("ตู้ CAN & PACK")));

    (save ? m_window->SaveBtn : m_window->CanCelBtn)->click();
    QVERIFY(!m_window->SaveBtn->isEnabled() && !m_window->CanCelBtn->isEnabled());
    QVERIFY(m_window->DBGrid1->readOnly());
    QCOMPARE(m_window->Table1->state(), plat::DataSetState::Browse);
    QStringList expected{"R01|A1|ตู้ นม||||", "R01|B2|ตู้ นม||||"};
    if (save)
        expected << "R05|N1|ตู้ CAN & PACK||||";
    QCOMPARE(storedRows(), expected);
    QCOMPARE(m_window->Table1->recordCount(), expected.size());
}

void TstRouteImport::editTypesOutsidePickList() {
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    m_window = new TfrmRouthImport;
    m_window->EditBtnClick();
    QCOMPARE(m_window->Table1->state(), plat::DataSetState::Edit);
    plat::DataSetModel* model = m_window->DBGrid1->dataModel();
    // A booth type that is not in the pick list is kept as typed.
    QVERIFY(model->setData(model->index(0, 2), QStringLiteral("ตู้ผลไม้สด")));
    // Column 3 is the series.
    QVERIFY(model->setData(model->index(0, 3), QStringLiteral("NEW-900")));
    m_window->SaveBtnClick();
    QCOMPARE(storedRows(), QStringList{"R01|A1|ตู้ผลไม้สด|NEW-900|||"});
}

void TstRouteImport::pickListKeysStoredAsTyped_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("stored");
    QTest::newRow("booth type: beginning of a listed one") << 2 << "ตู้ CAN"
                                                           << "R01|A1|ตู้ CAN||||";
    QTest::newRow("series: beginning of a listed one") << 3 << "JV"
                                                       << "R01|A1|ตู้ นม|JV|||";
    QTest::newRow("series: other case of a listed one") << 3 << "jvs"
                                                        << "R01|A1|ตู้ นม|jvs|||";
    QTest::newRow("series: listed one") << 3 << "SG460"
                                        << "R01|A1|ตู้ นม|SG460|||";
}

void TstRouteImport::pickListKeysStoredAsTyped() {
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    m_window = new TfrmRouthImport;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->EditBtnClick();
    // Keys into the cell's own editor, ended with Enter, as the operator types them.
    plat::DBGrid* grid = m_window->DBGrid1;
    const QModelIndex index = grid->model()->index(0, column);
    grid->setCurrentIndex(index);
    grid->edit(index);
    // The cell's editor is a combo box in the grid's viewport, and there must be exactly one.
    const QList<QComboBox*> boxes = grid->viewport()->findChildren<QComboBox*>();
    QCOMPARE(boxes.size(), 1);
    QLineEdit* line = boxes.first()->lineEdit();
    QVERIFY(line);
    line->clear();
    ModalDriver::typeText(line, keys); // key by key; QTest's own typing knows no Thai letters
    QTest::keyClick(line, Qt::Key_Return);
    // Waits until the value is committed to the model.
    QTRY_COMPARE(grid->model()->data(index, Qt::EditRole).toString(), keys);
    m_window->SaveBtnClick();
    QCOMPARE(storedRows(), QStringList{stored});
}

void TstRouteImport::deleteAsks_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes deletes the current row") << true;
    QTest::newRow("no keeps it") << false;
}

void TstRouteImport::deleteAsks() {
    QFETCH(bool, yes);
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    addRow(QStringLiteral("R01"), QStringLiteral("B2"));
    addRow(QStringLiteral("R01"), QStringLiteral("C3"));
    m_window = new TfrmRouthImport;
    // Searching for "b2" puts the cursor on B2, whatever the letter case.
    m_window->Edit1->setText(QStringLiteral("b2"));
    m_window->RzButton1Click();
    // The answer is queued before the click, because the question is asked during it.
    plat::MessageHook::queueAnswer(yes);
    m_window->DeleteBtn->click();
    const auto messages = plat::MessageHook::messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, plat::MsgKind::Question);
    QCOMPARE(messages.first().text, QStringLiteral("ต้องการลบข้อมูลหรือไม่\r\nยืนยันกด 'Yes'\r\nยกเลิกกด 'No'"));
    const QStringList expected = yes ? QStringList{"R01|A1|ตู้ นม||||", "R01|C3|ตู้ นม||||"}
                                     : QStringList{"R01|A1|ตู้ นม||||", "R01|B2|ตู้ นม||||", "R01|C3|ตู้ นม||||"};
    QCOMPARE(storedRows(), expected);
}

void TstRouteImport::buttonsAtOpen_data() {
    QTest::addColumn<bool>("receiveEdition");
    QTest::addColumn<QString>("searchCaption");
    QTest::addColumn<QString>("importCaption");
    QTest::newRow("main edition") << false << "ค้นหา"
                                  << "IMPORT";
    QTest::newRow("receive edition") << true << "    ค้นหา"
                                     << "IMPORT ROUTE";
}

void TstRouteImport::buttonsAtOpen() {
    QFETCH(bool, receiveEdition);
    QFETCH(QString, searchCaption);
    QFETCH(QString, importCaption);
    // The edition is installed before the window is built, since it sets the captions.
    ovex::installEdition(receiveEdition ? receive::makeEdition() : nullptr);
    m_window = new TfrmRouthImport;
    QCOMPARE(m_window->RzButton1->text(), searchCaption);
    QCOMPARE(m_window->RzButton2->text(), importCaption);
    QCOMPARE(m_window->RzButton3->text(), QStringLiteral("EMPTY"));
    QCOMPARE(m_window->RzButton4->text(), QStringLiteral("Exit"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Import Route detail"));
    QVERIFY(m_window->AddBtn->isEnabled() && m_window->EditBtn->isEnabled() && m_window->DeleteBtn->isEnabled());
    QVERIFY(!m_window->SaveBtn->isEnabled() && !m_window->CanCelBtn->isEnabled());
    QVERIFY(!m_window->DBGrid1->readOnly());
    // The window is also reachable through the global frmRouthImport, which is cleared when the
    // window is deleted.
    QCOMPARE(frmRouthImport, m_window.data());
    delete m_window.data();
    QCOMPARE(frmRouthImport, nullptr);
}

void TstRouteImport::exitClosesAndFrees() {
    addRow(QStringLiteral("R01"), QStringLiteral("A1"));
    bool sawWindow = false;
    // Runs on the window openRouteImportWindow shows modally. It checks the window is the global
    // one, then clicks Exit (RzButton4).
    ModalDriver::onNext([&sawWindow](QWidget* w) {
        sawWindow = qobject_cast<TfrmRouthImport*>(w) != nullptr && frmRouthImport == w;
        ModalDriver::clickButton(w, QStringLiteral("RzButton4"));
    });
    openRouteImportWindow(nullptr);
    QVERIFY(sawWindow);
    // Exit leaves the global null, so the window was deleted.
    QCOMPARE(frmRouthImport, nullptr);
    // Opening and closing the window changes nothing stored.
    QCOMPARE(storedRows(), QStringList{"R01|A1|ตู้ นม||||"});
}

OVEX_APP_TEST_MAIN(TstRouteImport)
#include "tst_routeimport.moc"
