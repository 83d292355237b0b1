#pragma once

#include "core/CountLimits.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace plat {
class DataSet;
}

// What the 17-line count summary shows for one count row: the booth, its counts as one value (every value of
// the summary comes from it), and the nine count texts as the row holds them for the quantity column.
struct CountSummaryInput {
    QString boothId;
    ovex::BoothCounts counts;
    QStringList quantities; // as stored ("007" stays "007"); none: the counts in decimal
};

// The summary of a row holding these nine count texts (1, 2, 5, 10 baht coins, then the notes). A count text
// that is no whole number raises plat::EConvertError.
CountSummaryInput countSummaryInput(const QString& boothId, const QStringList& countTexts);

// The 17 lines of the fixed-width count summary (without line breaks). Quantities are shown as stored;
// values are the count times the face value with ".00".
QStringList countSummaryLines(const CountSummaryInput& input);

// The same lines, each ended by a carriage return and line feed, as the summary memo receives them.
QString countSummaryText(const CountSummaryInput& input);

// Reads the summary inputs from the current row of a dataset of count rows. False (nothing read) when the
// dataset is closed or empty. With emptyAsZero a count without a value reads as "0".
bool readCountSummaryInput(plat::DataSet* row, CountSummaryInput* input, bool emptyAsZero = false);
