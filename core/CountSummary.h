#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace plat {
class DataSet;
}

// What the 17-line count summary shows for one count row: the booth and the counts as the row holds them.
struct CountSummaryInput {
    QString boothId;
    QString c1, c2, c5, c10;             // coin counts of 1, 2, 5 and 10 baht
    QString n20, n50, n100, n500, n1000; // note counts
};

// The 17 lines of the fixed-width count summary (without line breaks). Quantities are shown as stored;
// values are the whole-number count times the face value with ".00". A count text that is no whole number
// raises plat::EConvertError.
QStringList countSummaryLines(const CountSummaryInput& input);

// The same lines, each ended by a carriage return and line feed, as the summary memo receives them.
QString countSummaryText(const CountSummaryInput& input);

// Coin value and note value of the counts (raise plat::EConvertError like countSummaryLines).
qint64 coinValueTotal(const CountSummaryInput& input);
qint64 noteValueTotal(const CountSummaryInput& input);

// Reads the summary inputs from the current row of a dataset of count rows. False (nothing read) when the
// dataset is closed or empty. With emptyAsZero a count without a value reads as "0".
bool readCountSummaryInput(plat::DataSet* row, CountSummaryInput* input, bool emptyAsZero = false);
