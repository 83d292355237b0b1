#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ovex {

// The text the counting room is shown when the count of a booth was not stored, with the reason.
QString countNotStoredMessage(const QString& boothId, const QString& reason);

// Called by a count just before it commits: raises plat::EDatabaseError when the main database file the program
// writes to is no longer the installation's (removed or replaced while the program runs), where the count would
// be lost when the program ends. The caller tells it as the count's failure (tellWriteFailure).
void checkCountCanBeKept(const QString& boothId);

// True when the running job's count table already holds a row of the booth.
bool boothAlreadyCounted(const QString& boothId);

// One bag is stored once: a count of a booth the running job already counted is stored only when the clerk
// confirms that it is another bag of that booth (a recount of the same bag goes through the count correction).
// True when the count may be stored. A refused one is told as not stored. Enter answers No: a save pressed twice
// does not store the same bag again.
bool confirmAnotherBag(const QString& boothId, QWidget* parent);

// The bags counted of a route: the running job's count rows of that route.
qint64 countedBags(const QString& route);

// True when the job's count table holds a row of another route than the one given.
bool countTableHoldsOtherRoutes(const QString& route);

// The sums of the job's count rows of one route: Coin1, Coin2, Coin5, Coin10, BN20, BN50, BN100, BN500, BN1000,
// then Total.
QList<qint64> routeCountSums(const QString& route);

} // namespace ovex
