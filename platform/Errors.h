#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace plat {

// Errors as the class library raises them. A routine that raises stops there; what it wrote before stays.
// The application's default error box (plat::Application) shows the message and the program goes on.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A text that is no whole number: "'abc' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The database engine could not do what was asked (missing table, failed write ...).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A file or device could not be read or written; the message carries the system's text.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Converts a whole-number text the way the class library does (leading blanks and a sign allowed,
// 32-bit range); anything else raises EConvertError naming the text.
int StrToInt(const QString& text);

// The conversion error's message for a text.
QString invalidIntegerMessage(const QString& text);

} // namespace plat
