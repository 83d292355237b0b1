#include "platform/SpreadsheetReader.h"

#include "platform/Codepage.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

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

// ---- Excel 97-2003: a compound file holding a stream of BIFF records ----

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

// ---- Office Open XML: parts of the zip read piece by piece ----

// Bytes of an XML part the parser keeps whole in memory and scans again as more of it comes: a run without a '<',
// and a comment, processing instruction or CDATA section. A cell holds at most 32,767 characters, which even
// written as character references stay well below this; a longer one stops the reading, so that the parser's time
// stays in proportion to the part's size.
constexpr qint64 kMaxRun = qint64(1) << 20;
// Characters of one cell's text, the most a worksheet cell can hold.
constexpr qsizetype kMaxCellText = 32767;
// Characters of a cell's text as the part writes it: a character may be written as the seven of an "_xHHHH_" escape.
constexpr qsizetype kMaxWrittenCellText = 7 * kMaxCellText;
constexpr int kPieceSize = 65536;
// Elements inside one another: a worksheet goes some ten deep; the parser keeps every open one.
constexpr int kMaxDepth = 100;

std::atomic<qint64>& partSizeLimit() {
    static std::atomic<qint64> limit{SpreadsheetReader::kMaxPartSize};
    return limit;
}

struct ZipCloser {
    void operator()(void* zip) const {
        if (zip)
            unzClose(zip);
    }
};
using ZipArchive = std::unique_ptr<void, ZipCloser>;

// One entry of an open zip archive, read a piece at a time and handed on as UTF-8: never more than the part limit
// in all, never a run the parser keeps whole longer than kMaxRun bytes, and no document type or other markup
// declaration, which a workbook's parts never have and whose entity declarations the parser would keep however
// many there are (taken as damage). The part's encoding is told by its first bytes (UTF-8, UTF-16 or UTF-32, with
// or without a byte-order mark); the parser is held to the text handed on, whatever encoding the part declares,
// so that no check here is passed by text the parser would read otherwise.
class ZipPart {
public:
    enum class Failure { None, Damaged, TooBig, TooLong };

    ZipPart(unzFile zip, const QString& name) : m_zip(zip), m_name(name), m_limit(SpreadsheetReader::maxPartSize()) {
        m_open = unzLocateFile(zip, name.toUtf8().constData(), 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    }
    ~ZipPart() {
        if (m_open)
            unzCloseCurrentFile(m_zip);
    }
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    bool isOpen() const { return m_open; }
    const QString& name() const { return m_name; }
    Failure failure() const { return m_failure; }
    // A text longer than a cell can hold was met in the part: it stops the reading as a too long run does.
    void setTooLong() { m_failure = Failure::TooLong; }
    // Elements open in the part's document, kept by nextToken().
    int depth = 0;
    // The parser has been held to the text this part hands on.
    bool parserHeld = false;

    // The next piece of the entry as UTF-8; empty at its end or when it fails (failure() tells).
    QByteArray next() {
        while (m_open && m_failure == Failure::None) {
            QByteArray piece(kPieceSize, Qt::Uninitialized);
            const int n = unzReadCurrentFile(m_zip, piece.data(), kPieceSize);
            if (n <= 0) {
                // The end: closing checks the entry's checksum.
                const bool closed = unzCloseCurrentFile(m_zip) == UNZ_OK;
                m_open = false;
                if (n < 0 || !closed)
                    m_failure = Failure::Damaged;
                return {};
            }
            m_total += n;
            if (m_total > m_limit) {
                m_failure = Failure::TooBig;
                return {};
            }
            piece.truncate(n);
            QByteArray text = toUtf8(piece);
            if (text.isEmpty())
                continue; // only part of a character so far
            if (!scan(text))
                return {};
            return text;
        }
        return {};
    }

private:
    enum class Encoding { Unknown, Utf8, Other };
    enum class State { Text, Lt, Bang, BangDash, CdataOpen, Comment, Instruction, Cdata };

    // The piece as UTF-8: the encoding is chosen at the first bytes, a byte-order mark left out.
    QByteArray toUtf8(const QByteArray& piece) {
        if (m_encoding == Encoding::Unknown) {
            const QByteArray head = piece.left(4);
            auto starts = [&head](const char* bytes, int size) { return head.startsWith(QByteArray(bytes, size)); };
            std::optional<QStringConverter::Encoding> other;
            int bom = 0;
            if (starts("\xEF\xBB\xBF", 3)) {
                bom = 3;
            } else if (starts("\xFF\xFE\0\0", 4)) {
                other = QStringConverter::Utf32LE;
                bom = 4;
            } else if (starts("\0\0\xFE\xFF", 4)) {
                other = QStringConverter::Utf32BE;
                bom = 4;
            } else if (starts("\xFF\xFE", 2)) {
                other = QStringConverter::Utf16LE;
                bom = 2;
            } else if (starts("\xFE\xFF", 2)) {
                other = QStringConverter::Utf16BE;
                bom = 2;
            } else if (starts("<\0\0\0", 4)) {
                other = QStringConverter::Utf32LE;
            } else if (starts("\0\0\0<", 4)) {
                other = QStringConverter::Utf32BE;
            } else if (starts("<\0", 2)) {
                other = QStringConverter::Utf16LE;
            } else if (starts("\0<", 2)) {
                other = QStringConverter::Utf16BE;
            }
            m_encoding = other ? Encoding::Other : Encoding::Utf8;
            if (other)
                m_decoder = QStringDecoder(*other);
            if (bom > 0)
                return toUtf8(piece.mid(bom));
        }
        if (m_encoding == Encoding::Utf8)
            return piece;
        QString text = m_pendingHigh + m_decoder.decode(piece);
        m_pendingHigh.clear();
        // Half of a pair at the end waits for its other half.
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            m_pendingHigh = text.back();
            text.chop(1);
        }
        return text.toUtf8();
    }

    // Follows the markup of a piece; false (and the part failed) on a declaration or a run kept too long.
    bool scan(const QByteArray& text) {
        const char* at = text.constData();
        const char* const end = at + text.size();
        while (at < end) {
            if (m_state == State::Text) {
                const auto* lt = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
                m_run += (lt ? lt : end) - at;
                if (m_run > kMaxRun)
                    return fail(Failure::TooLong);
                if (!lt)
                    break;
                m_run = 0;
                m_state = State::Lt;
                at = lt + 1;
                continue;
            }
            const char c = *at++;
            ++m_run;
            switch (m_state) {
            case State::Lt:
                m_state = c == '!' ? State::Bang : c == '?' ? State::Instruction : State::Text;
                break;
            case State::Bang:
                if (c == '-') {
                    m_state = State::BangDash;
                } else if (c == '[') {
                    m_state = State::CdataOpen;
                    m_matched = 1;
                } else {
                    return fail(Failure::Damaged); // a document type or another declaration
                }
                break;
            case State::BangDash:
                m_state = c == '-' ? State::Comment : State::Text;
                break;
            case State::CdataOpen: {
                static const char kOpen[] = "[CDATA[";
                if (c != kOpen[m_matched])
                    m_state = State::Text; // no markup the parser takes; it reports the error
                else if (++m_matched == 7)
                    m_state = State::Cdata;
                break;
            }
            case State::Comment:
            case State::Instruction:
            case State::Cdata: {
                const bool closed = c == '>' && (m_state == State::Comment       ? m_last2 == '-' && m_last1 == '-'
                                                 : m_state == State::Instruction ? m_last1 == '?'
                                                                                 : m_last2 == ']' && m_last1 == ']');
                if (closed) {
                    m_state = State::Text;
                    m_run = 0;
                }
                break;
            }
            case State::Text:
                break;
            }
            m_last2 = m_last1;
            m_last1 = c;
            if (m_run > kMaxRun)
                return fail(Failure::TooLong);
        }
        return true;
    }

    bool fail(Failure failure) {
        m_failure = failure;
        return false;
    }

    unzFile m_zip;
    QString m_name;
    qint64 m_limit;
    qint64 m_total = 0;
    qint64 m_run = 0; // bytes the parser keeps of the token being read
    bool m_open = false;
    Failure m_failure = Failure::None;
    Encoding m_encoding = Encoding::Unknown;
    QStringDecoder m_decoder;
    QString m_pendingHigh;
    State m_state = State::Text;
    int m_matched = 0; // characters of "[CDATA[" met
    char m_last1 = 0;  // the two characters before, inside markup
    char m_last2 = 0;
};

// The next token of an XML part, the parser fed from the part as it needs; false at the end of the document, at
// the end of the part's data, on the part's failure and on an XML error (elements nested too deep among them).
bool nextToken(QXmlStreamReader& x, ZipPart& part) {
    if (!part.parserHeld) {
        // Text given as a string holds the parser to it: an encoding the part declares is not followed.
        x.addData(QString());
        part.parserHeld = true;
    }
    for (;;) {
        x.readNext();
        if (x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            if (x.isStartElement() && ++part.depth > kMaxDepth)
                x.raiseError(QStringLiteral("Elements nested more than %1 deep").arg(kMaxDepth));
            else if (x.isEndElement())
                --part.depth;
            return !x.hasError() && !x.isEndDocument();
        }
        const QByteArray piece = part.next();
        if (piece.isEmpty())
            return false;
        x.addData(piece);
    }
}

// Adds a piece of a cell's text as the part writes it; false (and the part marked) when it grows longer than a
// cell's text can be written.
bool appendText(QString& text, QStringView piece, ZipPart& part) {
    if (text.size() + piece.size() > kMaxWrittenCellText) {
        part.setTooLong();
        return false;
    }
    text += piece;
    return true;
}

// A cell's text as the part writes it, its "_xHHHH_" escapes (a character by its four hex digits, "_x005F_" for
// the underscore that would begin one) read as the characters they stand for; false (and the part marked) when
// that is longer than a cell can hold.
bool decodeEscapes(QString& text, ZipPart& part) {
    if (text.contains(QLatin1String("_x"))) {
        QString out;
        out.reserve(text.size());
        qsizetype i = 0;
        while (i < text.size()) {
            if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
                text.at(i + 6) == QLatin1Char('_')) {
                bool ok = false;
                const uint unit = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
                bool hex = ok;
                for (qsizetype j = i + 2; j < i + 6; ++j)
                    hex = hex && isxdigit(text.at(j).unicode() < 128 ? int(text.at(j).unicode()) : 0);
                if (hex) {
                    out += QChar(char16_t(unit));
                    i += 7;
                    continue;
                }
            }
            out += text.at(i++);
        }
        text = out;
    }
    if (text.size() > kMaxCellText) {
        part.setTooLong();
        return false;
    }
    return true;
}

// A text holding half of a pair of UTF-16 units (a character beyond the first 65,536 cut in two) cannot be stored as
// UTF-8: each such half is replaced by U+FFFD. True when one was.
bool mendText(QString& text) {
    if (QStringView(text).isValidUtf16())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return true;
}

// The message for a part that stopped the reading by its size or by a text too long; empty for other failures.
QString tooBigMessage(const QString& path, const QString& partName) {
    const qint64 limit = SpreadsheetReader::maxPartSize();
    const QString size = limit >= (qint64(1) << 20) ? QStringLiteral("%1 MB").arg(limit >> 20)
                                                    : QStringLiteral("%1 KB").arg(std::max<qint64>(limit >> 10, 1));
    return QStringLiteral("%2 ใน %1 เมื่อแตกไฟล์แล้วมีขนาดเกิน %3\r\n%2 in %1 unpacks to more than %3")
        .arg(path, partName, size);
}

QString tooLongMessage(const QString& path, const QString& partName) {
    return QStringLiteral("%2 ใน %1 มีข้อความยาวเกินกว่าที่เซลล์หนึ่งเก็บได้\r\n"
                          "%2 in %1 holds a text longer than a cell can hold")
        .arg(path, partName);
}

QString partLimitMessage(const ZipPart& part, const QString& path) {
    if (part.failure() == ZipPart::Failure::TooBig)
        return tooBigMessage(path, part.name());
    if (part.failure() == ZipPart::Failure::TooLong)
        return tooLongMessage(path, part.name());
    return QString();
}

// Reads an entry of the zip through to its end, so that its checksum is checked before anything of it is handed
// over; false, with the message, when the entry is damaged. An entry that is missing or unpacks beyond the part
// limit is left to its reading, which tells.
bool entryIntact(unzFile zip, const QString& name, const QString& path, QString* message) {
    if (unzLocateFile(zip, name.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return true;
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    const qint64 limit = SpreadsheetReader::maxPartSize();
    qint64 total = 0;
    int n = 0;
    while ((n = unzReadCurrentFile(zip, piece.data(), kPieceSize)) > 0) {
        total += n;
        if (total > limit) {
            unzCloseCurrentFile(zip);
            return true;
        }
    }
    const int closed = unzCloseCurrentFile(zip);
    if (n == 0 && closed == UNZ_OK)
        return true;
    *message = QStringLiteral("%1 เสียหาย: %2 ไม่ตรงกับค่าตรวจสอบของตัวเอง จึงไม่ได้อ่านข้อมูลใดจากส่วนนี้\r\n"
                              "%1 is damaged: %2 does not match its checksum, so nothing of it was read")
                   .arg(path, name);
    return false;
}

// The shared-string table, kept compact: the texts one after the other in UTF-8.
class SharedStrings {
public:
    void append(QString text) {
        if (mendText(text))
            m_mended.insert(m_ends.size());
        m_pool += text.toUtf8();
        m_ends.append(m_pool.size());
    }
    qsizetype size() const { return m_ends.size(); }
    QString at(qsizetype i) const {
        const qsizetype from = i > 0 ? m_ends.at(i - 1) : 0;
        return QString::fromUtf8(m_pool.constData() + from, m_ends.at(i) - from);
    }
    // The text had half of a pair of UTF-16 units, replaced.
    bool mended(qsizetype i) const { return m_mended.contains(i); }

private:
    QByteArray m_pool;
    QList<qsizetype> m_ends;
    QSet<qsizetype> m_mended;
};

// The texts of the shared strings the cells of one row use, each made once however many cells use it.
class RowStrings {
public:
    explicit RowStrings(const SharedStrings& strings) : m_strings(strings) {}
    void newRow() { m_texts.clear(); }
    QString at(qsizetype i) {
        auto it = m_texts.find(i);
        if (it == m_texts.end())
            it = m_texts.insert(i, m_strings.at(i));
        return *it;
    }

private:
    const SharedStrings& m_strings;
    QHash<qsizetype, QString> m_texts;
};

// Texts of the shared-string table: every item's text runs joined, phonetic runs left out. False only when the
// part is beyond a limit or does not match its checksum; XML damaged in it gives the items read before the damage.
bool readSharedStrings(unzFile zip, SharedStrings* out, QString* limitMessage, const QString& path) {
    if (!entryIntact(zip, QStringLiteral("xl/sharedStrings.xml"), path, limitMessage))
        return false;
    ZipPart part(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!part.isOpen())
        return true;
    QXmlStreamReader r;
    QString current;
    bool inItem = false;
    int phonetic = 0;
    int textDepth = 0;
    while (nextToken(r, part)) {
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (r.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (r.name() == QLatin1String("t") && inItem && phonetic == 0) {
                ++textDepth;
            }
        } else if (r.isCharacters()) {
            if (textDepth > 0 && !appendText(current, r.text(), part))
                break;
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si")) {
                if (!decodeEscapes(current, part))
                    break;
                out->append(current);
                inItem = false;
            } else if (r.name() == QLatin1String("rPh")) {
                --phonetic;
            } else if (r.name() == QLatin1String("t") && textDepth > 0) {
                --textDepth;
            }
        }
    }
    *limitMessage = partLimitMessage(part, path);
    return limitMessage->isEmpty();
}

// The zip path of the workbook's first worksheet, from the workbook part and its relationships, and the date
// system the workbook counts its dates in. False only when a part is beyond a limit or does not match its checksum.
bool firstSheetPath(unzFile zip, QString* sheetPath, bool* date1904, QString* limitMessage, const QString& path) {
    *sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    *date1904 = false;
    QString relId;
    if (!entryIntact(zip, QStringLiteral("xl/workbook.xml"), path, limitMessage) ||
        !entryIntact(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), path, limitMessage))
        return false;
    {
        ZipPart part(zip, QStringLiteral("xl/workbook.xml"));
        if (!part.isOpen())
            return true;
        QXmlStreamReader wr;
        while (relId.isEmpty() && nextToken(wr, part)) {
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
        *limitMessage = partLimitMessage(part, path);
        if (!limitMessage->isEmpty())
            return false;
    }
    if (relId.isEmpty())
        return true;
    ZipPart part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!part.isOpen())
        return true;
    QXmlStreamReader rr;
    while (nextToken(rr, part)) {
        if (rr.isStartElement() && rr.name() == QLatin1String("Relationship") &&
            rr.attributes().value(QLatin1String("Id")) == relId) {
            const QString target = rr.attributes().value(QLatin1String("Target")).toString();
            *sheetPath = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            return true;
        }
    }
    *limitMessage = partLimitMessage(part, path);
    return limitMessage->isEmpty();
}

// How each cell format of the style part (by its index, the "s" of a cell) shows a number. False only when the
// part is beyond a limit or does not match its checksum.
bool readFormatKinds(unzFile zip, QList<NumberKind>* kinds, QString* limitMessage, const QString& path) {
    if (!entryIntact(zip, QStringLiteral("xl/styles.xml"), path, limitMessage))
        return false;
    ZipPart part(zip, QStringLiteral("xl/styles.xml"));
    if (!part.isOpen())
        return true;
    QHash<int, QString> codes;
    QXmlStreamReader r;
    bool inCellXfs = false;
    while (nextToken(r, part)) {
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
                kinds->append(code != codes.constEnd() ? codeKind(code.value()) : builtInKind(id));
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    *limitMessage = partLimitMessage(part, path);
    return limitMessage->isEmpty();
}

// A row number as a worksheet writes it ("12"): 1-based; a number too large for any worksheet comes out as
// qint64's largest; 0 when it is no number.
qint64 rowNumber(QStringView text) {
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : std::numeric_limits<qint64>::max();
}

// Splits a cell reference such as "AE12" into 0-based column and 1-based row; false when it is no reference. A
// column of more than three letters comes out beyond the last column a worksheet can have.
bool splitReference(QStringView ref, int* column, qint64* row) {
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    int col = i > 3 ? SpreadsheetReader::kMaxColumns : i > 0 ? 0 : -1;
    for (qsizetype j = 0; j < i && i <= 3; ++j) {
        const char16_t c = ref.at(j).unicode() & ~char16_t(0x20); // upper case of a letter A-Z
        if (c < u'A' || c > u'Z')
            return false;
        col = col * 26 + (c - u'A' + 1);
    }
    if (i > 0 && i <= 3)
        --col;
    const qint64 r = rowNumber(ref.mid(i));
    if (col < 0 || r < 1)
        return false;
    *column = col;
    *row = r;
    return true;
}

// The letters of a 0-based column ("A", "AE", "XFE").
QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    return letters;
}

// A text taken from the workbook, cut short for a message.
QString shown(QStringView text) {
    return text.size() <= 24 ? text.toString() : text.left(24).toString() + QStringLiteral("...");
}

QString rowBeyondMessage(const QString& path, const QString& row, int limit) {
    const QString count = QLocale(QLocale::English, QLocale::UnitedStates).toString(limit);
    return QStringLiteral("แถวที่ %2 ของแผ่นงานแรกใน %1 เกิน %3 แถวที่แผ่นงานมีได้\r\n"
                          "Row %2 of the first worksheet of %1 is beyond the %3 rows a worksheet can have")
        .arg(path, row, count);
}

QString columnBeyondMessage(const QString& path, const QString& cell, qint64 row, int limit) {
    const QString count = QLocale(QLocale::English, QLocale::UnitedStates).toString(limit);
    return QStringLiteral(
               "เซลล์ %2 ในแถวที่ %3 ของแผ่นงานแรกใน %1 เกิน %4 คอลัมน์ที่แผ่นงานมีได้\r\n"
               "Cell %2 in row %3 of the first worksheet of %1 is beyond the %4 columns a worksheet can have")
        .arg(path, cell, QString::number(row), count);
}

QString unreadableRowMessage(const QString& path, qint64 row) {
    return QStringLiteral("The first worksheet of %1 cannot be read at row %2").arg(path).arg(row);
}

// ---- Excel 97-2003: the cells of the BIFF records ----

// The records of a workbook stream one after the other.
struct BiffRecord {
    quint32 type = 0;
    qint64 at = 0; // where the record begins
    qint64 body = 0;
    qint64 size = 0;
};

bool biffRecordAt(const QByteArray& stream, qint64 at, BiffRecord* record) {
    if (at < 0 || at + 4 > stream.size())
        return false;
    record->type = le16(stream, at);
    record->at = at;
    record->body = at + 4;
    record->size = std::min<qint64>(le16(stream, at + 2), stream.size() - record->body);
    return true;
}

// Reads the body of a record and of the CONTINUE records after it as one run of bytes. Characters of a text that
// go on in a CONTINUE record start there with an option byte of their own. Reading past the end gives zeros and
// marks the cursor failed.
class BiffCursor {
public:
    BiffCursor(const QByteArray& stream, const BiffRecord& record) : m_stream(stream) {
        m_pos = record.body;
        m_end = record.body + record.size;
        m_next = m_end;
    }

    bool failed() const { return m_failed; }
    bool atEnd() {
        while (m_pos == m_end) {
            if (!nextSegment())
                return true;
        }
        return false;
    }
    quint32 byte() {
        if (atEnd()) {
            m_failed = true;
            return 0;
        }
        return quint8(m_stream.at(m_pos++));
    }
    quint32 u16() { return byte() | byte() << 8; }
    quint32 u32() { return u16() | u16() << 16; }
    void skip(qint64 n) {
        while (n > 0 && !atEnd()) {
            const qint64 step = std::min(n, m_end - m_pos);
            m_pos += step;
            n -= step;
        }
        if (n > 0)
            m_failed = true;
    }

    // A text of BIFF8 after its character count: option byte, characters one or two bytes each, then the
    // rich-text runs and phonetic data, which are skipped.
    QString unicodeText(quint32 count) {
        const quint32 options = byte();
        const quint32 runs = options & 0x08 ? u16() : 0;
        const quint32 phonetic = options & 0x04 ? u32() : 0;
        bool wide = options & 0x01;
        QString text;
        text.reserve(qsizetype(std::min<quint32>(count, 4096)));
        while (count > 0 && !m_failed) {
            if (m_pos == m_end) {
                if (!nextSegment()) {
                    m_failed = true;
                    break;
                }
                wide = byte() & 0x01;
                continue;
            }
            const qint64 available = (m_end - m_pos) / (wide ? 2 : 1);
            if (available == 0) {
                m_failed = true; // half a character at a record's end
                break;
            }
            const quint32 n = quint32(std::min<qint64>(count, available));
            for (quint32 i = 0; i < n; ++i) {
                text += wide ? QChar(char16_t(le16(m_stream, m_pos))) : QChar(char16_t(quint8(m_stream.at(m_pos))));
                m_pos += wide ? 2 : 1;
            }
            count -= n;
        }
        skip(4 * qint64(runs));
        skip(phonetic);
        return text;
    }

private:
    // Moves on to the body of the CONTINUE record that follows; false when none does.
    bool nextSegment() {
        BiffRecord next;
        if (!biffRecordAt(m_stream, m_next, &next) || next.type != 0x003C)
            return false;
        m_pos = next.body;
        m_end = next.body + next.size;
        m_next = m_end;
        return true;
    }

    const QByteArray& m_stream;
    qint64 m_pos = 0;
    qint64 m_end = 0;
    qint64 m_next = 0;
    bool m_failed = false;
};

// The workbook globals the cells need.
struct BiffBook {
    bool biff8 = true;
    bool date1904 = false;
    int codepage = 1252;
    SharedStrings strings;
    QList<NumberKind> xfKinds; // by cell format index
    qint64 sheetAt = -1;       // the first worksheet's BOF
};

// An 8-bit text of an Excel 5.0/95 workbook in the workbook's code page.
QString byteText(const QByteArray& bytes, int codepage) {
    return codepage == 874 ? plat::fromCp874(bytes) : QString::fromLatin1(bytes);
}

// A text record's text (a cell's or a formula's string result): BIFF8 with a 16-bit count, else 8-bit.
QString recordText(const QByteArray& stream, const BiffRecord& record, qint64 offset, const BiffBook& book, bool* ok) {
    BiffCursor cursor(stream, record);
    cursor.skip(offset);
    const quint32 count = cursor.u16();
    QString text;
    if (book.biff8) {
        text = cursor.unicodeText(count);
    } else {
        QByteArray bytes;
        for (quint32 i = 0; i < count && !cursor.failed(); ++i)
            bytes += char(cursor.byte());
        text = byteText(bytes, book.codepage);
    }
    *ok = !cursor.failed();
    return text;
}

// The globals of a workbook stream; false when it is no Excel 5.0-2003 workbook.
bool readBiffGlobals(const QByteArray& stream, BiffBook* book) {
    BiffRecord r;
    if (!biffRecordAt(stream, 0, &r) || r.type != 0x0809 || r.size < 4)
        return false;
    const quint32 version = le16(stream, r.body);
    if (version != 0x0600 && version != 0x0500)
        return false;
    book->biff8 = version == 0x0600;
    QHash<int, QString> codes;
    QList<int> xfFormats;
    for (qint64 at = 0; biffRecordAt(stream, at, &r); at = r.body + r.size) {
        if (r.type == 0x000A)
            break;
        if (r.type == 0x0022 && r.size >= 2) {
            book->date1904 = le16(stream, r.body) == 1;
        } else if (r.type == 0x0042 && r.size >= 2) {
            book->codepage = int(le16(stream, r.body));
        } else if (r.type == 0x041E && r.size >= 3) {
            bool ok = false;
            QString code;
            if (book->biff8) {
                code = recordText(stream, r, 2, *book, &ok);
            } else {
                const qint64 length = std::min<qint64>(quint8(stream.at(r.body + 2)), r.size - 3);
                code = byteText(stream.mid(r.body + 3, length), book->codepage);
            }
            codes.insert(int(le16(stream, r.body)), code);
        } else if (r.type == 0x00E0 && r.size >= 4) {
            xfFormats.append(int(le16(stream, r.body + 2)));
        } else if (r.type == 0x00FC && book->biff8) {
            // The shared strings, going on in CONTINUE records; a damaged table gives the texts before the damage.
            BiffCursor cursor(stream, r);
            cursor.u32();
            const quint32 unique = cursor.u32();
            for (quint32 i = 0; i < unique && !cursor.failed() && !cursor.atEnd(); ++i) {
                const QString text = cursor.unicodeText(cursor.u16());
                if (!cursor.failed())
                    book->strings.append(text);
            }
        } else if (r.type == 0x0085 && r.size >= 6 && book->sheetAt < 0) {
            if (quint8(stream.at(r.body + 5)) == 0) // a worksheet, not a chart or macro sheet
                book->sheetAt = le32(stream, r.body);
        }
    }
    for (const int format : xfFormats) {
        const auto code = codes.constFind(format);
        book->xfKinds.append(code != codes.constEnd() ? codeKind(code.value()) : builtInKind(format));
    }
    return true;
}

double rkNumber(quint32 rk) {
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 0x01 ? v / 100 : v;
}

QString errorText(int code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QString();
    }
}

} // namespace

void SpreadsheetReader::setMaxPartSize(qint64 bytes) {
    partSizeLimit() = bytes > 0 ? bytes : kMaxPartSize;
}

qint64 SpreadsheetReader::maxPartSize() {
    return partSizeLimit();
}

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

bool SpreadsheetReader::read(const QString& path) {
    m_rows.clear();
    return readRows(path, [this](int row, const QStringList& cells) {
        while (m_rows.size() < row)
            m_rows.append(QStringList());
        if (row == m_rows.size()) {
            m_rows.append(cells);
            return true;
        }
        // A row the worksheet gives again: its cells join the ones read before.
        QStringList& r = m_rows[row];
        for (int c = 0; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                continue;
            while (r.size() <= c)
                r.append(QString());
            r[c] = cells.at(c);
        }
        return true;
    });
}

bool SpreadsheetReader::readRows(const QString& path, const RowHandler& onRow) {
    m_error.clear();
    m_mended = 0;
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString());
            return false;
        }
        const QByteArray head = f.read(8);
        f.close();
        if (head.startsWith("PK\x03\x04"))
            return readXlsx(path, onRow);
        if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return readXls(path, onRow);
        m_error = QStringLiteral("%1 is not an Excel workbook").arg(path);
    } catch (const std::bad_alloc&) {
        m_error = QStringLiteral("หน่วยความจำไม่พอสำหรับอ่าน %1\r\nNot enough memory to read %1").arg(path);
    } catch (const std::exception& e) {
        m_error = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool SpreadsheetReader::readXls(const QString& path, const RowHandler& onRow) {
    // The most rows and columns an Excel 97-2003 worksheet can have.
    constexpr int kXlsRows = 65536;
    constexpr int kXlsColumns = 256;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString());
        return false;
    }
    // The whole container is held while its workbook stream is taken out of it.
    if (f.size() > maxPartSize()) {
        m_error = tooBigMessage(path, QStringLiteral("Workbook"));
        return false;
    }
    const QByteArray stream = compoundStream(f.readAll(), {QStringLiteral("Workbook"), QStringLiteral("Book")});
    f.close();
    BiffBook book;
    if (stream.isEmpty() || !readBiffGlobals(stream, &book)) {
        m_error = QStringLiteral("%1 is not a readable Excel workbook").arg(path);
        return false;
    }
    BiffRecord r;
    if (!biffRecordAt(stream, book.sheetAt, &r) || r.type != 0x0809) {
        m_error = QStringLiteral("The first worksheet of %1 cannot be read").arg(path);
        return false;
    }

    int row = -1; // the row being gathered
    QStringList cells;
    int rowsRead = 0;
    int rowsHanded = 0;
    RowStrings rowStrings(book.strings);
    int rowTotal = -1;
    int formulaRow = -1; // a formula whose text result comes in the STRING record after it
    int formulaColumn = 0;
    bool stopped = false;
    // Puts a cell's text into its row; the row before is handed over when a cell of another one comes.
    // Hands the gathered row over; false when the handler stops the reading or the rows are beyond the limit.
    auto handOver = [&] {
        if (cells.isEmpty())
            return true;
        if (++rowsHanded > kXlsRows) {
            m_error = rowBeyondMessage(path, QString::number(rowsHanded), kXlsRows);
            return false;
        }
        if (!onRow(row, cells)) {
            stopped = true;
            return false;
        }
        return true;
    };
    auto place = [&](int cellRow, int column, QString text, bool mended = false) {
        if (text.isEmpty())
            return true; // empty cells do not extend the row
        if (column >= kXlsColumns) {
            m_error = columnBeyondMessage(path, columnLetters(column) + QString::number(cellRow + 1), cellRow + 1,
                                          kXlsColumns);
            return false;
        }
        if (cellRow != row) {
            if (!handOver())
                return false;
            cells.clear();
            rowStrings.newRow();
            row = cellRow;
            if (++rowsRead % 512 == 0)
                report(rowsRead, rowTotal);
        }
        if (!wanted(column))
            return true;
        if (text.size() > kMaxCellText) {
            m_error = tooLongMessage(path, QStringLiteral("Workbook"));
            return false;
        }
        if (mendText(text) || mended)
            ++m_mended;
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
        return true;
    };
    auto number = [&book, &stream](const BiffRecord& cell, double value) {
        const int xf = int(le16(stream, cell.body + 4));
        return serialText(value, xf < book.xfKinds.size() ? book.xfKinds.at(xf) : NumberKind::Number, book.date1904);
    };

    int depth = 0; // charts inside the worksheet bring BOF/EOF pairs of their own
    for (qint64 at = book.sheetAt; biffRecordAt(stream, at, &r); at = r.body + r.size) {
        if (r.type == 0x0809) {
            ++depth;
            continue;
        }
        if (r.type == 0x000A) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        const int cellRow = int(le16(stream, r.body));
        const int column = int(le16(stream, r.body + 2));
        // The shortest body of each kind of cell record.
        qint64 needed = 0;
        switch (r.type) {
        case 0x00FD: // text from the shared strings
            needed = 10;
            break;
        case 0x0203: // number
        case 0x0006: // formula
            needed = 14;
            break;
        case 0x027E: // number in 30 bits
            needed = 10;
            break;
        case 0x00BD: // numbers of a run of cells
            needed = 12;
            break;
        case 0x0205: // logical value or error
            needed = 8;
            break;
        case 0x0204: // text
        case 0x00D6: // text with runs
            needed = 8;
            break;
        default:
            break;
        }
        if (r.size < needed) {
            m_error = unreadableRowMessage(path, cellRow + 1);
            return false;
        }
        bool ok = true;
        switch (r.type) {
        case 0x0200: // the used range: how many rows are coming
            rowTotal = int(std::min<qint64>(
                book.biff8 && r.size >= 8 ? le32(stream, r.body + 4) : le16(stream, r.body + 2), kXlsRows));
            break;
        case 0x00FD: {
            const quint32 index = le32(stream, r.body + 6);
            if (index >= quint32(book.strings.size())) {
                m_error = unreadableRowMessage(path, cellRow + 1);
                return false;
            }
            ok = place(cellRow, column, rowStrings.at(index), book.strings.mended(index));
            break;
        }
        case 0x0204:
        case 0x00D6: {
            bool textOk = false;
            const QString text = recordText(stream, r, 6, book, &textOk);
            if (!textOk) {
                m_error = unreadableRowMessage(path, cellRow + 1);
                return false;
            }
            ok = place(cellRow, column, text);
            break;
        }
        case 0x0203: {
            double v = 0;
            std::memcpy(&v, stream.constData() + r.body + 6, sizeof v);
            ok = place(cellRow, column, number(r, v));
            break;
        }
        case 0x027E:
            ok = place(cellRow, column, number(r, rkNumber(le32(stream, r.body + 6))));
            break;
        case 0x00BD: {
            // Pairs of cell format and number from the first column on; the last column closes the record.
            for (qint64 i = 0; ok && 4 + 6 * i + 6 + 2 <= r.size; ++i) {
                BiffRecord one = r;
                one.body = r.body + 4 + 6 * i - 4; // the cell format sits where a single cell's does
                ok = place(cellRow, column + int(i), number(one, rkNumber(le32(stream, r.body + 4 + 6 * i + 2))));
            }
            break;
        }
        case 0x0205: {
            const int value = quint8(stream.at(r.body + 6));
            const bool isError = stream.at(r.body + 7) != 0;
            ok = place(cellRow, column,
                       isError ? errorText(value)
                       : value ? QStringLiteral("True")
                               : QStringLiteral("False"));
            break;
        }
        case 0x0006: {
            const qint64 result = r.body + 6;
            if (le16(stream, result + 6) != 0xFFFF) {
                double v = 0;
                std::memcpy(&v, stream.constData() + result, sizeof v);
                ok = place(cellRow, column, number(r, v));
            } else if (quint8(stream.at(result)) == 0) {
                formulaRow = cellRow; // the text follows in a STRING record
                formulaColumn = column;
            } else if (quint8(stream.at(result)) == 1) {
                ok = place(cellRow, column, stream.at(result + 2) ? QStringLiteral("True") : QStringLiteral("False"));
            } else if (quint8(stream.at(result)) == 2) {
                ok = place(cellRow, column, errorText(quint8(stream.at(result + 2))));
            }
            break;
        }
        case 0x0207: {
            if (formulaRow < 0)
                break;
            bool textOk = false;
            const QString text = recordText(stream, r, 0, book, &textOk);
            if (!textOk) {
                m_error = unreadableRowMessage(path, formulaRow + 1);
                return false;
            }
            ok = place(formulaRow, formulaColumn, text);
            formulaRow = -1;
            break;
        }
        default:
            break;
        }
        if (!ok)
            return stopped;
    }
    if (!handOver())
        return stopped;
    report(rowsRead, rowsRead);
    return true;
}

bool SpreadsheetReader::readXlsx(const QString& path, const RowHandler& onRow) {
    const ZipArchive zip(unzOpen64(QFile::encodeName(path).constData()));
    if (!zip) {
        m_error = QStringLiteral("%1 is not a readable Excel workbook").arg(path);
        return false;
    }
    SharedStrings shared;
    QList<NumberKind> formatKinds;
    bool date1904 = false;
    QString sheetPath;
    if (!readSharedStrings(zip.get(), &shared, &m_error, path) ||
        !readFormatKinds(zip.get(), &formatKinds, &m_error, path) ||
        !firstSheetPath(zip.get(), &sheetPath, &date1904, &m_error, path) ||
        !entryIntact(zip.get(), sheetPath, path, &m_error))
        return false;
    ZipPart part(zip.get(), sheetPath);
    if (!part.isOpen()) {
        m_error = QStringLiteral("%1 holds no worksheet").arg(path);
        return false;
    }

    enum class Capture { None, Value, Inline };
    QXmlStreamReader x;
    qint64 row = 0;     // 1-based number of the row being read, 0 before the first
    QStringList cells;  // the texts of that row
    int nextColumn = 0; // of a cell without a reference
    int rowsRead = 0;
    int rowsHanded = 0;
    int rowTotal = -1;
    RowStrings rowStrings(shared);
    bool inCell = false; // the cell being read:
    int column = 0;
    enum class CellType { Number, Shared, Inline, Logical, Plain };
    CellType type = CellType::Number;
    int style = 0;
    QString value;
    QString inlineText;
    Capture capture = Capture::None;

    while (nextToken(x, part)) {
        if (x.isStartElement()) {
            const QStringView name = x.name();
            if (name == QLatin1String("row")) {
                cells.clear();
                rowStrings.newRow();
                nextColumn = 0;
                const QStringView r = x.attributes().value(QLatin1String("r"));
                const qint64 number = rowNumber(r);
                row = number > 0 ? number : row + 1;
                if (row > kMaxRows) {
                    m_error = rowBeyondMessage(path, number > 0 ? shown(r) : QString::number(row), kMaxRows);
                    return false;
                }
                if (++rowsRead % 512 == 0)
                    report(rowsRead, rowTotal);
            } else if (name == QLatin1String("c") && row > 0) {
                const QXmlStreamAttributes attrs = x.attributes();
                const QStringView t = attrs.value(QLatin1String("t"));
                type = t == QLatin1String("s")           ? CellType::Shared
                       : t == QLatin1String("inlineStr") ? CellType::Inline
                       : t == QLatin1String("b")         ? CellType::Logical
                       : t == QLatin1String("str") || t == QLatin1String("e") || t == QLatin1String("d")
                           ? CellType::Plain
                           : CellType::Number;
                style = attrs.value(QLatin1String("s")).toInt();
                column = nextColumn;
                qint64 refRow = row;
                if (attrs.hasAttribute(QLatin1String("r"))) {
                    const QStringView ref = attrs.value(QLatin1String("r"));
                    if (!splitReference(ref, &column, &refRow)) {
                        m_error = unreadableRowMessage(path, row);
                        return false;
                    }
                    if (refRow > kMaxRows) {
                        qsizetype digits = 0;
                        while (digits < ref.size() && ref.at(digits).isLetter())
                            ++digits;
                        m_error = rowBeyondMessage(path, shown(ref.mid(digits)), kMaxRows);
                        return false;
                    }
                    if (column >= kMaxColumns) {
                        m_error = columnBeyondMessage(path, shown(ref), row, kMaxColumns);
                        return false;
                    }
                } else if (column >= kMaxColumns) {
                    m_error = columnBeyondMessage(path, columnLetters(column) + QString::number(row), row, kMaxColumns);
                    return false;
                }
                nextColumn = column + 1;
                inCell = true;
                value.clear();
                inlineText.clear();
            } else if (inCell && name == QLatin1String("v")) {
                capture = Capture::Value;
            } else if (inCell && name == QLatin1String("t")) {
                capture = Capture::Inline;
            } else if (name == QLatin1String("dimension")) {
                // "A1:AE50000": the used range, when the workbook says it, tells how many rows are coming.
                const QStringView ref = x.attributes().value(QLatin1String("ref"));
                int lastColumn = 0;
                qint64 lastRow = 0;
                if (splitReference(ref.mid(ref.lastIndexOf(QLatin1Char(':')) + 1), &lastColumn, &lastRow))
                    rowTotal = int(std::min<qint64>(lastRow, kMaxRows));
            }
        } else if (x.isCharacters()) {
            if (capture == Capture::Value && !appendText(value, x.text(), part))
                break;
            if (capture == Capture::Inline && !appendText(inlineText, x.text(), part))
                break;
        } else if (x.isEndElement()) {
            const QStringView name = x.name();
            if (name == QLatin1String("v") || name == QLatin1String("t")) {
                capture = Capture::None;
            } else if (name == QLatin1String("c") && inCell) {
                inCell = false;
                capture = Capture::None;
                QString text;
                bool mended = false;
                if (type == CellType::Shared) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    if (!ok || i < 0 || i >= shared.size()) {
                        m_error = unreadableRowMessage(path, row);
                        return false;
                    }
                    if (!wanted(column))
                        continue;
                    text = rowStrings.at(i);
                    mended = shared.mended(i);
                } else if (!wanted(column)) {
                    continue;
                } else if (type == CellType::Inline || type == CellType::Plain) {
                    text = type == CellType::Inline ? inlineText : value;
                    if (!decodeEscapes(text, part))
                        break;
                } else if (type == CellType::Logical) {
                    text = value == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
                } else {
                    bool ok = false;
                    const double d = value.toDouble(&ok);
                    const NumberKind kind =
                        style >= 0 && style < formatKinds.size() ? formatKinds.at(style) : NumberKind::Number;
                    text = ok ? serialText(d, kind, date1904) : value;
                }
                if (!text.isEmpty()) { // empty cells do not extend the row
                    if (mendText(text) || mended)
                        ++m_mended;
                    while (cells.size() <= column)
                        cells.append(QString());
                    cells[column] = text;
                }
            } else if (name == QLatin1String("row")) {
                if (!cells.isEmpty()) {
                    // Rows given again under the same number count as the rows they are handed over as.
                    if (++rowsHanded > kMaxRows) {
                        m_error = rowBeyondMessage(path, QString::number(rowsHanded), kMaxRows);
                        return false;
                    }
                    if (!onRow(int(row - 1), cells))
                        return true;
                }
                cells.clear();
            }
        }
    }
    m_error = partLimitMessage(part, path);
    if (!m_error.isEmpty())
        return false;
    if (part.failure() != ZipPart::Failure::None || x.hasError()) {
        m_error = unreadableRowMessage(path, std::max<qint64>(row, 1));
        if (part.failure() == ZipPart::Failure::None)
            m_error += QStringLiteral(": ") + x.errorString();
        return false;
    }
    report(rowsRead, rowsRead);
    return true;
}

} // namespace plat
