#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// An INI file read and written the way the class library's INI file class does it: every call goes to
// the file itself (nothing is cached), section and key names are matched without regard to letter
// case, a missing file, section or key reads as the given default, and a written value is in the file
// when the call returns. Writing keeps every other line, comment and the existing spelling of the
// section and key; a new key goes to the end of its section, a new section to the end of the file.
// The file is plain text (Latin-1); lines are "Key=Value", lines starting with ";" are comments.
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString fileName() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A value that is no whole number (decimal, or hexadecimal as "$1F" or "0x1F") gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Raise EInOutError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

private:
    QStringList readLines(QString* lineEnd = nullptr) const;

    QString m_path;
};

} // namespace plat
