#pragma once

#include <QColor>
#include <QString>

namespace plat {

class DataSet;

// Writes a dataset into a new workbook (Office Open XML spreadsheet) with one worksheet: a title row with the
// field names on the given background colour, every visible row of the dataset in order with every field as a
// column, and below the data a summary row holding the sum of each numeric column (a SUM formula with its
// value already computed, so readers that do not recalculate still see it). Cells use "MS Sans Serif" 8 pt.
// The folder of fileName is created when missing; an existing file is replaced. A worksheet name longer than
// the 31 characters a workbook allows is cut. Raises EInOutError when the workbook cannot be written.
void writeDataSetWorkbook(DataSet& data, const QString& fileName, const QString& sheetName,
                          const QColor& titleColor = QColor(255, 255, 0));

} // namespace plat
