#pragma once

#include <QString>

namespace ovex {

// The text the counting room is shown when the count of a booth was not stored, with the reason.
QString countNotStoredMessage(const QString& boothId, const QString& reason);

// Called by a count just before it commits: raises plat::EDatabaseError when the main database file the program
// writes to is no longer the installation's (removed or replaced while the program runs), where the count would
// be lost when the program ends. The caller tells it as the count's failure (tellWriteFailure).
void checkCountCanBeKept(const QString& boothId);

} // namespace ovex
