#include "platform/PdfText.h"

#include <QByteArrayView>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>

namespace plat {

char16_t thaiLetterOfPresentationForm(char16_t codePoint) {
    // The private-use forms of the Thai fonts, U+F700 onwards, named after the letter each draws.
    static constexpr std::array<char16_t, 32> letters = {
        0x0E10,                                 // F700 tho than without its tail
        0x0E34, 0x0E35, 0x0E36, 0x0E37,         // F701-F704 upper vowels moved left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, // F705-F709 tone marks lowered and moved left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, // F70A-F70E tone marks lowered
        0x0E0D,                                 // F70F yo ying without its tail
        0x0E31, 0x0E4D, 0x0E47,                 // F710-F712 mai han akat, nikhahit, mai taikhu moved left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, // F713-F717 tone marks moved left
        0x0E38, 0x0E39, 0x0E3A,                 // F718-F71A lower vowels and phinthu lowered
        0,      0,      0,                      // F71B-F71D no letter
        0x0E4D, 0x0E47                          // F71E-F71F nikhahit and mai taikhu raised
    };
    if (codePoint < 0xF700 || codePoint >= 0xF700 + letters.size())
        return 0;
    return letters.at(codePoint - 0xF700);
}

namespace {

// One replacement of bytes of the file.
struct Edit {
    qsizetype at = 0;
    qsizetype length = 0;
    QByteArray bytes;
};

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The tokens of a text map's body: hex strings (without their brackets), "[", "]" and words.
QList<QByteArray> tokensOf(const QByteArray& text) {
    QList<QByteArray> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (isSpace(c)) {
            ++i;
        } else if (c == '<') {
            const qsizetype end = text.indexOf('>', i);
            if (end < 0)
                return {};
            tokens << QByteArray("<") + text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '[' || c == ']') {
            tokens << QByteArray(1, c);
            ++i;
        } else {
            qsizetype end = i;
            while (end < text.size() && !isSpace(text.at(end)) && text.at(end) != '<' && text.at(end) != '[' &&
                   text.at(end) != ']')
                ++end;
            tokens << text.mid(i, end - i);
            i = end;
        }
    }
    return tokens;
}

bool hexValue(const QByteArray& token, uint* value) {
    if (!token.startsWith('<') || token.size() < 2 || token.size() > 9)
        return false;
    bool ok = false;
    *value = token.mid(1).toUInt(&ok, 16);
    return ok;
}

// The UTF-16 units of a destination hex string.
bool unitsOf(const QByteArray& token, QList<char16_t>* units) {
    if (!token.startsWith('<') || (token.size() - 1) % 4 != 0 || token.size() < 5)
        return false;
    units->clear();
    for (qsizetype i = 1; i < token.size(); i += 4) {
        bool ok = false;
        units->append(char16_t(token.mid(i, 4).toUInt(&ok, 16)));
        if (!ok)
            return false;
    }
    return true;
}

// A text map's glyph-to-text entries, glyph by glyph; false when the map holds something else.
bool readMap(const QList<QByteArray>& tokens, QMap<uint, QList<char16_t>>* map) {
    qsizetype i = 0;
    while (i < tokens.size()) {
        const QByteArray& token = tokens.at(i);
        if (token == "beginbfchar") {
            ++i;
            while (i < tokens.size() && tokens.at(i) != "endbfchar") {
                uint glyph = 0;
                QList<char16_t> units;
                if (i + 1 >= tokens.size() || !hexValue(tokens.at(i), &glyph) || !unitsOf(tokens.at(i + 1), &units))
                    return false;
                map->insert(glyph, units);
                i += 2;
            }
            ++i;
        } else if (token == "beginbfrange") {
            ++i;
            while (i < tokens.size() && tokens.at(i) != "endbfrange") {
                uint first = 0, last = 0;
                if (i + 2 >= tokens.size() || !hexValue(tokens.at(i), &first) || !hexValue(tokens.at(i + 1), &last) ||
                    last < first || last - first > 0xFFFF)
                    return false;
                i += 2;
                if (tokens.at(i) == "[") {
                    ++i;
                    for (uint glyph = first; glyph <= last; ++glyph, ++i) {
                        QList<char16_t> units;
                        if (i >= tokens.size() || !unitsOf(tokens.at(i), &units))
                            return false;
                        map->insert(glyph, units);
                    }
                    if (i >= tokens.size() || tokens.at(i) != "]")
                        return false;
                    ++i;
                } else {
                    // A run of glyphs whose texts count up from the first one's last unit.
                    QList<char16_t> units;
                    if (!unitsOf(tokens.at(i), &units))
                        return false;
                    for (uint glyph = first; glyph <= last; ++glyph) {
                        map->insert(glyph, units);
                        ++units.last();
                    }
                    ++i;
                }
            }
            ++i;
        } else {
            ++i; // the count before a section
        }
    }
    return true;
}

QByteArray hex(uint value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// The text map with the Thai letter for every presentation form, or an empty array when it names none.
QByteArray mendedMap(const QByteArray& body) {
    const qsizetype firstSection =
        std::min(body.indexOf("beginbfchar") < 0 ? body.size() : body.indexOf("beginbfchar"),
                 body.indexOf("beginbfrange") < 0 ? body.size() : body.indexOf("beginbfrange"));
    const qsizetype lastSection = std::max(body.lastIndexOf("endbfchar"), body.lastIndexOf("endbfrange"));
    if (firstSection >= body.size() || lastSection < firstSection)
        return {};
    // The header ends where the line of the first section's count begins.
    const qsizetype headerEnd = body.lastIndexOf('\n', firstSection) + 1;
    const qsizetype footerStart = body.indexOf('\n', lastSection);
    if (headerEnd <= 0 || footerStart < 0)
        return {};

    QMap<uint, QList<char16_t>> map;
    if (!readMap(tokensOf(body.mid(headerEnd, footerStart - headerEnd)), &map))
        return {};
    bool mended = false;
    for (QList<char16_t>& units : map) {
        for (char16_t& unit : units) {
            if (const char16_t letter = thaiLetterOfPresentationForm(unit)) {
                unit = letter;
                mended = true;
            } else if (unit == u'\t') {
                // The fonts draw the tab with their space, whose first code point the writer takes.
                unit = u' ';
                mended = true;
            }
        }
    }
    if (!mended)
        return {};

    // Written again glyph by glyph, at most 100 entries to a section as a text map allows.
    QByteArray sections;
    const QList<uint> glyphs = map.keys();
    for (qsizetype start = 0; start < glyphs.size(); start += 100) {
        const qsizetype end = std::min(glyphs.size(), start + 100);
        sections += QByteArray::number(end - start) + " beginbfchar\n";
        for (qsizetype i = start; i < end; ++i) {
            sections += '<' + hex(glyphs.at(i)) + "> <";
            for (const char16_t unit : map.value(glyphs.at(i)))
                sections += hex(unit);
            sections += ">\n";
        }
        sections += "endbfchar\n";
    }
    return body.left(headerEnd) + sections + body.mid(footerStart + 1);
}

// The file's cross-reference table as the writer ends the file: one table of fixed-width entries, found through
// "startxref". Entries are 20 bytes, "oooooooooo ggggg n" and an end of line, after a line "first count" for each
// subsection.
struct References {
    qsizetype startxrefDigits = 0; // where the table's position is written after "startxref"
    qsizetype startxrefLength = 0;
    qsizetype table = 0;           // where the table begins
    QHash<int, qsizetype> entryOf; // object number -> position of its entry ("n" entries only)
    QList<qsizetype> entries;      // positions of the "n" entries, in file order
};

bool readReferences(const QByteArray& pdf, References* refs) {
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    qsizetype at = startxref + 9;
    while (at < pdf.size() && isSpace(pdf.at(at)))
        ++at;
    qsizetype digitsEnd = at;
    while (digitsEnd < pdf.size() && pdf.at(digitsEnd) >= '0' && pdf.at(digitsEnd) <= '9')
        ++digitsEnd;
    bool ok = false;
    const qsizetype table = pdf.mid(at, digitsEnd - at).toLongLong(&ok);
    if (!ok || table <= 0 || table >= startxref || pdf.mid(table, 4) != "xref" || pdf.indexOf("/Prev", table) >= 0)
        return false;
    refs->startxrefDigits = at;
    refs->startxrefLength = digitsEnd - at;
    refs->table = table;
    qsizetype line = pdf.indexOf('\n', table) + 1;
    while (line > 0 && line < pdf.size() && pdf.mid(line, 7) != "trailer") {
        const qsizetype lineEnd = pdf.indexOf('\n', line);
        if (lineEnd < 0)
            return false;
        const QList<QByteArray> header = pdf.mid(line, lineEnd - line).trimmed().split(' ');
        bool firstOk = false, countOk = false;
        const int first = header.size() == 2 ? header.at(0).toInt(&firstOk) : 0;
        const int count = header.size() == 2 ? header.at(1).toInt(&countOk) : 0;
        if (!firstOk || !countOk || first < 0 || count < 0)
            return false;
        qsizetype entry = lineEnd + 1;
        for (int i = 0; i < count; ++i, entry += 20) {
            if (entry + 20 > pdf.size() || pdf.at(entry + 10) != ' ' || pdf.at(entry + 16) != ' ')
                return false;
            if (pdf.at(entry + 17) != 'n')
                continue;
            refs->entryOf.insert(first + i, entry);
            refs->entries.append(entry);
        }
        line = entry;
    }
    return line > 0 && line < pdf.size();
}

qsizetype offsetAt(const QByteArray& pdf, qsizetype entry, bool* ok) {
    return QByteArrayView(pdf.constData() + entry, 10).toLongLong(ok);
}

// The edits that mend the text map of the object at offset, or none. The writer puts the map uncompressed in an
// object of its own: "N 0 obj", "<< /Length L >>", "stream", L bytes, "endstream".
QList<Edit> mendObject(const QByteArray& pdf, int number, qsizetype object) {
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    if (object < 0 || object + head.size() > pdf.size() || QByteArrayView(pdf).sliced(object, head.size()) != head)
        return {};
    qsizetype dictStart = object + head.size();
    while (dictStart < pdf.size() && isSpace(pdf.at(dictStart)))
        ++dictStart;
    if (!pdf.mid(dictStart, 2).startsWith("<<"))
        return {};
    dictStart += 2;
    const qsizetype dictEnd = pdf.indexOf(">>", dictStart);
    if (dictEnd < 0)
        return {};
    const QList<QByteArray> entries = pdf.mid(dictStart, dictEnd - dictStart).simplified().split(' ');
    bool lengthOk = false;
    const qsizetype oldLength =
        entries.size() == 2 && entries.at(0) == "/Length" ? entries.at(1).toLongLong(&lengthOk) : 0;
    if (!lengthOk || oldLength <= 0)
        return {}; // a compressed or otherwise unexpected map is left alone
    qsizetype at = dictEnd + 2;
    while (at < pdf.size() && isSpace(pdf.at(at)) && pdf.at(at) != '\n' && pdf.at(at) != '\r')
        ++at;
    if (pdf.mid(at, 1) == "\n")
        ++at;
    if (pdf.mid(at, 6) != "stream")
        return {};
    at += 6;
    if (pdf.mid(at, 2) == "\r\n")
        at += 2;
    else if (pdf.mid(at, 1) == "\n")
        at += 1;
    else
        return {};
    if (at + oldLength > pdf.size())
        return {};
    const QByteArray mended = mendedMap(pdf.mid(at, oldLength));
    if (mended.isEmpty())
        return {};
    const qsizetype lengthAt = pdf.indexOf(entries.at(1), pdf.indexOf("/Length", dictStart) + 7);
    return {{lengthAt, entries.at(1).size(), QByteArray::number(mended.size())}, {at, oldLength, mended}};
}

// How far the bytes move: for each edit (sorted, not overlapping) the growth of the file up to its end.
class Shifts {
public:
    explicit Shifts(const QList<Edit>& edits) {
        qsizetype growth = 0;
        for (const Edit& edit : edits) {
            growth += edit.bytes.size() - edit.length;
            m_ends.append(edit.at + edit.length);
            m_growth.append(growth);
        }
    }
    // How far a byte at position moves: the growth of the edits that end at or before it.
    qsizetype at(qsizetype position) const {
        const auto after = std::upper_bound(m_ends.cbegin(), m_ends.cend(), position);
        const qsizetype made = after - m_ends.cbegin();
        return made == 0 ? 0 : m_growth.at(made - 1);
    }

private:
    QList<qsizetype> m_ends;
    QList<qsizetype> m_growth;
};

} // namespace

bool writeWithThaiTextMaps(const QByteArray& pdf, QIODevice* out) {
    const auto writeAll = [out](QByteArrayView bytes) {
        return out->write(bytes.data(), bytes.size()) == bytes.size();
    };
    References refs;
    if (!readReferences(pdf, &refs))
        return writeAll(pdf);

    // The fonts name their text maps ("/ToUnicode N 0 R"); each map is found through the table.
    QSet<int> numbers;
    const QByteArray key("/ToUnicode");
    for (qsizetype at = pdf.indexOf(key); at >= 0 && at < refs.table; at = pdf.indexOf(key, at + key.size())) {
        const QList<QByteArray> reference = pdf.mid(at + key.size(), 24).simplified().split(' ');
        bool ok = false;
        const int number = reference.size() >= 3 && reference.at(1) == "0" && reference.at(2).startsWith('R')
                               ? reference.at(0).toInt(&ok)
                               : 0;
        if (ok && number > 0)
            numbers.insert(number);
    }
    QList<Edit> edits;
    for (const int number : numbers) {
        const auto entry = refs.entryOf.constFind(number);
        bool ok = false;
        const qsizetype object = entry == refs.entryOf.constEnd() ? -1 : offsetAt(pdf, *entry, &ok);
        if (ok)
            edits += mendObject(pdf, number, object);
    }
    if (edits.isEmpty())
        return writeAll(pdf);
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });

    // The objects behind a mended map move, and with them their entries in the table and the table itself.
    const Shifts shifts(edits);
    for (const qsizetype entry : refs.entries) {
        bool ok = false;
        const qsizetype offset = offsetAt(pdf, entry, &ok);
        if (!ok)
            return writeAll(pdf);
        if (const qsizetype shift = shifts.at(offset))
            edits.append({entry, 10, QByteArray::number(offset + shift).rightJustified(10, '0')});
    }
    if (const qsizetype shift = shifts.at(refs.table))
        edits.append({refs.startxrefDigits, refs.startxrefLength, QByteArray::number(refs.table + shift)});
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });

    // The file as it stands between the edits, written straight from it.
    const QByteArrayView whole(pdf);
    qsizetype copied = 0;
    for (const Edit& edit : edits) {
        if (!writeAll(whole.sliced(copied, edit.at - copied)) || !writeAll(edit.bytes))
            return false;
        copied = edit.at + edit.length;
    }
    return writeAll(whole.sliced(copied));
}

} // namespace plat
