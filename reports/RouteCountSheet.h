#pragma once

#include "platform/Report.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QWidget;

namespace plat {
class DataSet;
}

// The route count sheet: one table line per counted booth with its coin and note counts and values, the
// column sums in pieces and in baht, three grand totals and two signature lines. The same layout is shown
// over the running job's count rows (the data module's QrCount) and over an archive table.
namespace reports {

// The fields the sheet reads from each count row, under these names (a dataset's fields are matched without
// regard to letter case).
const QStringList& routeCountSheetFields();

// Every row of an open dataset in its order, the sheet's fields only (a field the dataset lacks is left out).
// The dataset's cursor is not moved.
QList<QVariantMap> routeCountSheetRows(plat::DataSet* dataSet);

// Lays the sheet out on A4 landscape pages; preparedOn is the date printed as the working day.
plat::ReportDocument buildRouteCountSheet(const QList<QVariantMap>& rows, const QDate& preparedOn);

// The sheet over the rows an open dataset holds now, its pages laid out and its rows read as the pages are
// asked for.
std::shared_ptr<plat::ReportPages> prepareRouteCountSheet(plat::DataSet* dataSet, const QDate& preparedOn);

// Prepares the sheet over every row of an open dataset (today as the working day) and opens the preview;
// returns when the preview is closed.
void showRouteCountSheet(plat::DataSet* dataSet, QWidget* parent = nullptr);

} // namespace reports
