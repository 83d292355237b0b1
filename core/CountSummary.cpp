#include "core/CountSummary.h"

#include "platform/Database.h"

#include "core/TextFormat.h"
#include "platform/Errors.h"

namespace {

const QString kRule = QString(35, QLatin1Char('-'));

qint64 valueOf(const QString& count, int faceValue) {
    return qint64(plat::StrToInt(count)) * faceValue;
}

void appendSpaces(QString& text, qsizetype n) {
    if (n > 0)
        text.resize(text.size() + n, QLatin1Char(' '));
}

// One quantity line: label, quantity ending in column 15, value ending in column 30. Made in one buffer: the
// summary is made again after every count.
QString quantityLine(QLatin1String label, const QString& quantity, int faceValue) {
    const QString value = QString::number(valueOf(quantity, faceValue));
    QString line;
    line.reserve(40 + quantity.size() + value.size());
    line += label;
    appendSpaces(line, 8 - quantity.size());
    line += quantity;
    appendSpaces(line, 15 - (value.size() + 3));
    line += value;
    line += QLatin1String(".00");
    return line;
}

} // namespace

qint64 coinValueTotal(const CountSummaryInput& in) {
    return valueOf(in.c1, 1) + valueOf(in.c2, 2) + valueOf(in.c5, 5) + valueOf(in.c10, 10);
}

qint64 noteValueTotal(const CountSummaryInput& in) {
    return valueOf(in.n20, 20) + valueOf(in.n50, 50) + valueOf(in.n100, 100) + valueOf(in.n500, 500) +
           valueOf(in.n1000, 1000);
}

QStringList countSummaryLines(const CountSummaryInput& in) {
    const QString coinTotal = QString::number(coinValueTotal(in)) + QLatin1String(".00");
    const QString noteTotal = QString::number(noteValueTotal(in)) + QLatin1String(".00");
    QString coinLine = QStringLiteral("Total value of coins");
    appendSpaces(coinLine, 10 - coinTotal.size());
    coinLine += coinTotal;
    QString noteLine = QStringLiteral("Total value of Note");
    appendSpaces(noteLine, 11 - noteTotal.size());
    noteLine += noteTotal;
    QStringList lines;
    lines.reserve(17);
    lines << kRule;
    lines << QStringLiteral(" ID = ") + in.boothId;
    lines << kRule;
    lines << QStringLiteral(" Coin     Quantity     Value");
    lines << quantityLine(QLatin1String("   1.00"), in.c1, 1);
    lines << quantityLine(QLatin1String("   2.00"), in.c2, 2);
    lines << quantityLine(QLatin1String("   5.00"), in.c5, 5);
    lines << quantityLine(QLatin1String("  10.00"), in.c10, 10);
    lines << coinLine;
    lines << kRule;
    lines << QStringLiteral("Banknote  Quantity     Value");
    lines << quantityLine(QLatin1String("  20.00"), in.n20, 20);
    lines << quantityLine(QLatin1String("  50.00"), in.n50, 50);
    lines << quantityLine(QLatin1String(" 100.00"), in.n100, 100);
    lines << quantityLine(QLatin1String(" 500.00"), in.n500, 500);
    lines << quantityLine(QLatin1String("1000.00"), in.n1000, 1000);
    lines << noteLine;
    return lines;
}

QString countSummaryText(const CountSummaryInput& in) {
    QString text;
    for (const QString& line : countSummaryLines(in))
        text += line + QStringLiteral("\r\n");
    return text;
}

bool readCountSummaryInput(plat::DataSet* row, CountSummaryInput* input, bool emptyAsZero) {
    if (!row->active() || row->isEmpty())
        return false;
    auto count = [&](const char* name) {
        const plat::Field field = row->fieldByName(QLatin1String(name));
        if (emptyAsZero && field.asString().trimmed().isEmpty())
            return QStringLiteral("0");
        return field.asString();
    };
    CountSummaryInput in;
    in.boothId = row->fieldByName(QStringLiteral("BoothID")).asString();
    in.c1 = count("Coin1");
    in.c2 = count("Coin2");
    in.c5 = count("Coin5");
    in.c10 = count("Coin10");
    in.n20 = count("BN20");
    in.n50 = count("BN50");
    in.n100 = count("BN100");
    in.n500 = count("BN500");
    in.n1000 = count("BN1000");
    *input = in;
    return true;
}
