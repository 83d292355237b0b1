/*
 * Keeps each error message both as text and as UTF-8 bytes, so what() returns a pointer valid as
 * long as the exception lives, and parses whole numbers by hand under the class library's rules.
 */
#include "platform/Errors.h"

#include <limits>

namespace plat {

Exception::Exception(const QString& message) : m_message(message), m_what(message.toUtf8()) {}

QString invalidIntegerMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

int StrToInt(const QString& text) {
    int i = 0;
    const int n = text.size();
    // Only leading spaces are skipped; a trailing blank fails as a bad character below.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // An empty text or a lone sign has no digits.
    if (i >= n)
        throw EConvertError(invalidIntegerMessage(text));
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(invalidIntegerMessage(text));
        value = value * 10 + (c.unicode() - '0');
        // One past int's maximum is let through so that -2147483648 parses, and anything larger
        // stops at once, keeping qint64 from overflowing.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            throw EConvertError(invalidIntegerMessage(text));
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw EConvertError(invalidIntegerMessage(text));
    return int(value);
}

} // namespace plat
