#pragma once

#include "receive_edition/RouteCountFile.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDmQ740;

namespace plat {
class Table;
}

namespace receive {

// The receipt of a route as the second edition's save finds it: the count's receipt cursor filtered to the route alone,
// standing on its first receipt in table order whatever its dates and status. Returns the route to store, "-"
// when the route has no receipt, and the picker of the receipt found (empty when none).
QString routeOfSavedCount(plat::Table* bags, const QString& route, QString* picker);

// The count's line in its route's count file of today under the installation's data folder, fixed now; the first
// line after a job start (`newTextFile` set) starts that file afresh.
ovex::CountFileLine routeCountFileLine(const RouteCountRecord& count, bool newTextFile);

// Deletes every finished receipt of any route and date, through a cursor of its own.
void deleteFinishedReceipts();

// The count correction's line: the route count file of today for the route of `row` opened for appending (it must
// exist: a missing file raises plat::EInOutError), to take the line of the corrected row with the nine counts as
// typed once the row is stored.
std::unique_ptr<ovex::CorrectionRecord> openCorrectionLine(const RouteCountRecord& row, const QStringList& typedCounts);

} // namespace receive
