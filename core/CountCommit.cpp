#include "core/CountCommit.h"

#include "core/WriteFailure.h"
#include "platform/Database.h"

namespace ovex {

QString countNotStoredMessage(const QString& boothId, const QString& reason) {
    return writeFailureMessage(WriteAction::Count, reason, boothId);
}

void checkCountCanBeKept(const QString&) {
    plat::Database::checkStillAtPath(plat::kMainAlias);
}

} // namespace ovex
