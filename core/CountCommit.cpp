#include "core/CountCommit.h"

#include "platform/Database.h"
#include "platform/Errors.h"

namespace ovex {

QString countNotStoredMessage(const QString& boothId, const QString& reason) {
    return QStringLiteral("ไม่ได้บันทึกการนับของตู้ %1 โปรดนับตู้นี้ใหม่\r\n"
                          "The count of booth %1 was not stored: %2")
        .arg(boothId, reason);
}

void checkCountCanBeKept(const QString& boothId) {
    try {
        plat::Database::checkStillAtPath(plat::kMainAlias);
    } catch (const plat::EDatabaseError& e) {
        throw plat::EDatabaseError(countNotStoredMessage(boothId, e.message()));
    }
}

} // namespace ovex
