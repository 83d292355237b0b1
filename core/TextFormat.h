#pragma once

#include <QString>

// Puts a comma before every group of three digits counted from the right: "1234567" -> "1,234,567".
// Texts of up to three characters stay as they are; a leading minus sign is kept in front.
QString FillComma(const QString& digits);

// A text of n blanks; empty for n of zero or less. Aligns the columns of slips and summaries.
QString MakeSp(int n);
