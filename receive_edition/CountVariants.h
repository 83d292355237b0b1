#pragma once

#include "receive_edition/RouteCountFile.h"

#include <QString>

class TDmQ740;
class TfrmBag_Edit;
struct THandCounts;

namespace plat {
class Table;
}

namespace receive {

// The receipt of a route as the second edition's save finds it: the shared cursor filtered to the route alone,
// standing on its first receipt in table order whatever its dates and status. Returns the route to store, "-"
// when the route has no receipt, and the picker of the receipt found (empty when none).
QString routeOfSavedCount(plat::Table* bags, const QString& route, QString* picker);

// Writes the count's line to its route's count file of today under the installation's data folder; the first
// line after a job start (`newTextFile` set) starts that file afresh and clears the flag.
void appendRouteCount(const RouteCountRecord& count, bool& newTextFile);

// Deletes every finished receipt of any route and date through the cursor and leaves it unfiltered.
void deleteFinishedReceipts(plat::Table* bags);

// Count correction Save: the route count file of today for the route in the window's edit is opened for
// appending (it must exist: a missing file raises plat::EInOutError and nothing is written, rewritten or
// printed), the row is rewritten in edit mode without touching the room stock, the line with the edits as
// typed is appended, the slip of the corrected row is printed and the window closes.
void saveCountCorrection(TfrmBag_Edit& w, const THandCounts& corrected);

} // namespace receive
