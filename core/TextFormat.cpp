/*
 * Formats figures for slips and summaries: commas between groups of three digits, and runs of
 * blanks that line up columns.
 */
#include "core/TextFormat.h"

QString FillComma(const QString& digits) {
    QString sign;
    QString body = digits;
    if (body.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        body.remove(0, 1);
    }
    QString out;
    const int n = body.size();
    for (int i = 0; i < n; ++i) {
        // A comma goes where a multiple of three digits remains to the right; for "1234" (n=4)
        // that is before i=1, giving "1,234".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += body.at(i);
    }
    return sign + out;
}

QString MakeSp(int n) {
    return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}
