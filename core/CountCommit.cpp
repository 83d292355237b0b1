/*
 * Runs the checks and queries a count makes against the running job's count table in the main
 * database. Before a count is stored, it checks that the main database file is still in place,
 * then asks the clerk to confirm another bag when the booth already has a row. After that,
 * route-level queries give the number of rows, whether another route is present, and the sums of
 * each kind. All queries go through plat::Database::runKept on kMainAlias with the resolved,
 * quoted table name. A missing table reads as "not counted" in boothAlreadyCounted, but makes the
 * route queries raise.
 */
#include "core/CountCommit.h"

#include "core/WriteFailure.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QSqlQuery>

namespace ovex {

QString countNotStoredMessage(const QString& boothId, const QString& reason) {
    return writeFailureMessage(WriteAction::Count, reason, boothId);
}

// The booth ID is not used: only the main database file's path is checked.
void checkCountCanBeKept(const QString&) {
    plat::Database::checkStillAtPath(plat::kMainAlias);
}

bool boothAlreadyCounted(const QString& boothId) {
    const QString table = plat::Database::resolveTable(plat::kMainAlias, QStringLiteral("Tbcount"));
    // A missing table or a blank ID counts as not yet counted, so confirmAnotherBag lets the count
    // through without a question.
    if (table.isEmpty() || boothId.trimmed().isEmpty())
        return false;
    bool counted = false;
    // The ID is matched both as given and trimmed, so " 12" finds a row stored as "12" or as "
    // 12".
    plat::Database::runKept(
        plat::kMainAlias,
        QStringLiteral("SELECT 1 FROM %1 WHERE BoothID IN (?, ?) LIMIT 1").arg(plat::Database::quoteIdentifier(table)),
        {boothId, boothId.trimmed()}, [&](QSqlQuery& q) { counted = q.next(); });
    return counted;
}

bool confirmAnotherBag(const QString& boothId, QWidget* parent) {
    if (!boothAlreadyCounted(boothId))
        return true;
    const QString id = boothId.trimmed();
    // Yes means another bag, and the count goes on; Enter gives No, so a repeated press refuses
    // rather than stores.
    if (plat::AskYesNo(QStringLiteral("ตู้ %1 นับไปแล้วในงานนี้ ถุงนี้เป็นถุงใหม่อีกถุงของตู้นี้ใช่หรือไม่\r\n"
                                      "ถ้าเป็นถุงเดิมที่นับซ้ำ กด 'No' แล้วแก้ไขยอดด้วยการแก้ไขยอดนับ\r\n"
                                      "Booth %1 was already counted in this job. Is this another bag of it?\r\n"
                                      "If it is the same bag counted again, answer No and use the count correction.")
                           .arg(id),
                       parent, plat::EnterAnswers::No))
        return true;
    // The refusal is told here, so the caller only has to stop when this returns false.
    plat::ShowWarning(QStringLiteral("ไม่ได้บันทึกการนับของตู้ %1 ยอดที่บันทึกไว้แล้วยังคงเดิม\r\n"
                                     "The count of booth %1 was not stored; the count stored before stays as it was.")
                          .arg(id),
                      parent);
    return false;
}

namespace {

// Unlike boothAlreadyCounted, the route queries raise plat::EDatabaseError when the table is
// missing, instead of reading as empty.
QString countTable() {
    const QString table = plat::Database::resolveTable(plat::kMainAlias, QStringLiteral("Tbcount"));
    if (table.isEmpty())
        throw plat::EDatabaseError(QStringLiteral("Table does not exist: Tbcount"));
    return plat::Database::quoteIdentifier(table);
}

} // namespace

qint64 countedBags(const QString& route) {
    qint64 bags = 0;
    plat::Database::runKept(plat::kMainAlias,
                            QStringLiteral("SELECT count(*) FROM %1 WHERE Route_Name = ?").arg(countTable()), {route},
                            [&](QSqlQuery& q) { bags = q.next() ? q.value(0).toLongLong() : 0; });
    return bags;
}

bool countTableHoldsOtherRoutes(const QString& route) {
    bool other = false;
    // The check is "less or greater" plus IS NULL, so rows with a NULL route also count as another
    // route; a plain comparison with a NULL yields no match.
    plat::Database::runKept(
        plat::kMainAlias,
        QStringLiteral("SELECT 1 FROM %1 WHERE Route_Name < ? OR Route_Name > ? OR Route_Name IS NULL LIMIT 1")
            .arg(countTable()),
        {route, route}, [&](QSqlQuery& q) { other = q.next(); });
    return other;
}

QList<qint64> routeCountSums(const QString& route) {
    QList<qint64> sums;
    // Here coalesce turns the sums of a route with no rows into 0 rather than NULL.
    plat::Database::runKept(plat::kMainAlias,
                            QStringLiteral("SELECT coalesce(sum(Coin1), 0), coalesce(sum(Coin2), 0), "
                                           "coalesce(sum(Coin5), 0), coalesce(sum(Coin10), 0), coalesce(sum(BN20), 0), "
                                           "coalesce(sum(BN50), 0), coalesce(sum(BN100), 0), coalesce(sum(BN500), 0), "
                                           "coalesce(sum(BN1000), 0), coalesce(sum(Total), 0) "
                                           "FROM %1 WHERE Route_Name = ?")
                                .arg(countTable()),
                            {route}, [&](QSqlQuery& q) {
                                // An aggregate returns one row; if none is read, ten zeros are
                                // appended, so the list always has ten entries in the order of the
                                // kinds, then Total.
                                const bool row = q.next();
                                for (int i = 0; i < 10; ++i)
                                    sums.append(row ? q.value(i).toLongLong() : 0);
                            });
    return sums;
}

} // namespace ovex
