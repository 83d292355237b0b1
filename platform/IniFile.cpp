#include "platform/IniFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace plat {

namespace {

// The name of a section header line ("[Name]"), or nothing for any other line.
std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// Splits a "Key=Value" line; false for lines that hold no key.
bool splitKeyLine(const QString& line, QString* key, QString* value) {
    if (isComment(line))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        // A value written in matching quotes reads without them.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section lies in the lines: its header index and one past its last line; header -1 when absent.
struct SectionSpan {
    int header = -1;
    int end = -1;
};

SectionSpan findSection(const QStringList& lines, const QString& section) {
    SectionSpan span;
    const QString wanted = section.trimmed();
    for (int i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines.at(i));
        if (!name)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(*name, wanted))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

// The index of the key's line within the section, or -1.
int findKey(const QStringList& lines, const SectionSpan& span, const QString& key, QString* value = nullptr) {
    if (span.header < 0)
        return -1;
    const QString wanted = key.trimmed();
    for (int i = span.header + 1; i < span.end; ++i) {
        QString k;
        if (splitKeyLine(lines.at(i), &k, value) && sameName(k, wanted))
            return i;
    }
    return -1;
}

std::optional<int> parseInteger(QString text) {
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool hex = false;
    if (text.startsWith(QLatin1Char('$'))) {
        hex = true;
        text = text.mid(1);
    } else if (text.size() > 2 && text.at(0) == QLatin1Char('0') &&
               (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        hex = true;
        text = text.mid(2);
    }
    if (hex) {
        if (text.isEmpty() || text.size() > 8)
            return std::nullopt;
        bool ok = false;
        const uint v = text.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        return int(v); // eight hex digits wrap to a negative number, as the class library reads them
    }
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

QStringList IniFile::readLines(QString* lineEnd) const {
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    if (lineEnd && text.contains(QLatin1String("\r\n")))
        *lineEnd = QStringLiteral("\r\n");
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The newline that ends the last line leaves an empty entry behind.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const QStringList lines = readLines();
    QString value;
    if (findKey(lines, findSection(lines, section), key, &value) < 0)
        return defaultValue;
    return value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const QStringList lines = readLines();
    QString value;
    if (findKey(lines, findSection(lines, section), key, &value) < 0)
        return defaultValue;
    return parseInteger(value).value_or(defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QString lineEnd = QStringLiteral("\n");
    QStringList lines = readLines(&lineEnd);
    const SectionSpan span = findSection(lines, section);
    const QString plainKey = key.trimmed();
    if (span.header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(plainKey + QLatin1Char('=') + value);
    } else {
        const int at = findKey(lines, span, plainKey);
        if (at >= 0) {
            QString existingKey;
            splitKeyLine(lines.at(at), &existingKey, nullptr);
            lines[at] = existingKey + QLatin1Char('=') + value;
        } else {
            // After the last key of the section, so that blank lines and comments before the next
            // section stay where they are.
            int insertAt = span.header + 1;
            for (int i = span.header + 1; i < span.end; ++i) {
                QString k;
                if (splitKeyLine(lines.at(i), &k, nullptr))
                    insertAt = i + 1;
            }
            lines.insert(insertAt, plainKey + QLatin1Char('=') + value);
        }
    }

    QSaveFile out(m_path);
    // Keep the file's identity where the folder does not allow replacing it.
    out.setDirectWriteFallback(true);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = (lines.join(lineEnd) + lineEnd).toLatin1();
        ok = out.write(bytes) == bytes.size() && out.commit();
    }
    if (!ok)
        throw EInOutError(QStringLiteral("Unable to write to %1: %2").arg(m_path, out.errorString()));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(readLines(), section).header >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const QStringList lines = readLines();
    return findKey(lines, findSection(lines, section), key) >= 0;
}

} // namespace plat
