/*
 * Builds the fixed-width count summary of one booth's count row. readCountSummaryInput takes the
 * booth ID and the nine count texts from the dataset's current row, countSummaryInput turns the
 * texts into one BoothCounts value and also keeps them as typed, and countSummaryLines lays out
 * the 17 lines from that value. countSummaryText joins those lines with CR LF. Quantities are
 * shown from the kept texts, while every value and total is computed from the counts.
 */
#include "core/CountSummary.h"

#include "platform/Database.h"

#include "core/TextFormat.h"
#include "platform/Errors.h"

namespace {

const QString kRule = QString(35, QLatin1Char('-'));

void appendSpaces(QString& text, qsizetype n) {
    if (n > 0)
        text.resize(text.size() + n, QLatin1Char(' '));
}

// One quantity line: label, quantity ending in column 15, value ending in column 30. Made in one buffer: the
// summary is made again after every count.
QString quantityLine(QLatin1String label, const CountSummaryInput& in, int kind) {
    // A stored text is shown as it is ("007" stays "007"). When the list has no entry for this
    // kind, the count is printed in decimal instead.
    const QString quantity = kind < in.quantities.size() ? in.quantities.at(kind) : QString::number(in.counts.n[kind]);
    const QString value = QString::number(in.counts.value(kind));
    QString line;
    line.reserve(40 + quantity.size() + value.size());
    line += label;
    // The label is 7 characters, so the quantity ends in column 15. A quantity longer than 8
    // characters gets no padding and pushes the rest of the line right.
    appendSpaces(line, 8 - quantity.size());
    line += quantity;
    // Example: value 12 becomes "12.00" (5 characters) after 10 blanks, so it ends in column 30.
    appendSpaces(line, 15 - (value.size() + 3));
    line += value;
    line += QLatin1String(".00");
    return line;
}

} // namespace

CountSummaryInput countSummaryInput(const QString& boothId, const QStringList& countTexts) {
    CountSummaryInput in;
    in.boothId = boothId;
    in.counts = ovex::countsFromTexts(countTexts);
    in.quantities = countTexts;
    return in;
}

QStringList countSummaryLines(const CountSummaryInput& in) {
    // "Total value of coins" is 20 characters and is padded with 10 minus the total's length. The
    // note label is 19 characters and gets 11. Both totals therefore end in column 30, like the
    // values above them.
    const QString coinTotal = QString::number(in.counts.coinValue()) + QLatin1String(".00");
    const QString noteTotal = QString::number(in.counts.noteValue()) + QLatin1String(".00");
    QString coinLine = QStringLiteral("Total value of coins");
    appendSpaces(coinLine, 10 - coinTotal.size());
    coinLine += coinTotal;
    QString noteLine = QStringLiteral("Total value of Note");
    appendSpaces(noteLine, 11 - noteTotal.size());
    noteLine += noteTotal;
    QStringList lines;
    // 4 header lines, 4 coin lines, the coin total, a rule, a header, 5 note lines and the note
    // total make 17.
    lines.reserve(17);
    lines << kRule;
    lines << QStringLiteral(" ID = ") + in.boothId;
    lines << kRule;
    lines << QStringLiteral(" Coin     Quantity     Value");
    lines << quantityLine(QLatin1String("   1.00"), in, ovex::kCoin1);
    lines << quantityLine(QLatin1String("   2.00"), in, ovex::kCoin2);
    lines << quantityLine(QLatin1String("   5.00"), in, ovex::kCoin5);
    lines << quantityLine(QLatin1String("  10.00"), in, ovex::kCoin10);
    lines << coinLine;
    lines << kRule;
    lines << QStringLiteral("Banknote  Quantity     Value");
    lines << quantityLine(QLatin1String("  20.00"), in, ovex::kBN20);
    lines << quantityLine(QLatin1String("  50.00"), in, ovex::kBN50);
    lines << quantityLine(QLatin1String(" 100.00"), in, ovex::kBN100);
    lines << quantityLine(QLatin1String(" 500.00"), in, ovex::kBN500);
    lines << quantityLine(QLatin1String("1000.00"), in, ovex::kBN1000);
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
        // With emptyAsZero a blank or all-space count reaches the conversion as "0", and "0" is
        // also what the quantity column then shows.
        if (emptyAsZero && field.asString().trimmed().isEmpty())
            return QStringLiteral("0");
        return field.asString();
    };
    QStringList texts;
    // The texts are read in kCountField's order, which countSummaryInput takes as the 1, 2, 5 and
    // 10 baht coins and then the notes.
    for (const char* name : ovex::kCountField)
        texts.append(count(name));
    *input = countSummaryInput(row->fieldByName(QStringLiteral("BoothID")).asString(), texts);
    return true;
}
