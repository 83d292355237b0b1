#include "core/CountSummary.h"

#include "platform/Database.h"

#include "core/TextFormat.h"
#include "platform/Errors.h"

namespace {

const QString kRule = QString(35, QLatin1Char('-'));

qint64 valueOf(const QString& count, int faceValue) {
    return qint64(plat::StrToInt(count)) * faceValue;
}

// One quantity line: label, quantity ending in column 15, value ending in column 30.
QString quantityLine(const QString& label, const QString& quantity, int faceValue) {
    const QString value = QString::number(valueOf(quantity, faceValue)) + QStringLiteral(".00");
    return label + MakeSp(8 - quantity.size()) + quantity + MakeSp(15 - value.size()) + value;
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
    const QString coinTotal = QString::number(coinValueTotal(in)) + QStringLiteral(".00");
    const QString noteTotal = QString::number(noteValueTotal(in)) + QStringLiteral(".00");
    QStringList lines;
    lines << kRule;
    lines << QStringLiteral(" ID = ") + in.boothId;
    lines << kRule;
    lines << QStringLiteral(" Coin") + MakeSp(5) + QStringLiteral("Quantity") + MakeSp(5) + QStringLiteral("Value");
    lines << quantityLine(QStringLiteral("   1.00"), in.c1, 1);
    lines << quantityLine(QStringLiteral("   2.00"), in.c2, 2);
    lines << quantityLine(QStringLiteral("   5.00"), in.c5, 5);
    lines << quantityLine(QStringLiteral("  10.00"), in.c10, 10);
    lines << QStringLiteral("Total value of coins") + MakeSp(10 - coinTotal.size()) + coinTotal;
    lines << kRule;
    lines << QStringLiteral("Banknote") + MakeSp(2) + QStringLiteral("Quantity") + MakeSp(5) + QStringLiteral("Value");
    lines << quantityLine(QStringLiteral("  20.00"), in.n20, 20);
    lines << quantityLine(QStringLiteral("  50.00"), in.n50, 50);
    lines << quantityLine(QStringLiteral(" 100.00"), in.n100, 100);
    lines << quantityLine(QStringLiteral(" 500.00"), in.n500, 500);
    lines << quantityLine(QStringLiteral("1000.00"), in.n1000, 1000);
    lines << QStringLiteral("Total value of Note") + MakeSp(11 - noteTotal.size()) + noteTotal;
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
