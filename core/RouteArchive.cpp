#include "core/RouteArchive.h"

#include "core/CountCommit.h"
#include "core/StoredTables.h"
#include "core/WriteFailure.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <functional>

namespace ovex {

namespace {

const QString kDueTable = QStringLiteral("TbArchiveDue");
// The count rows that archives hold: each mark holds the rows up to its rowid, of its route, or of every route when
// it names none. Forgotten when the count table is emptied, so that the rows of the next job start from none
// archived.
const QString kArchivedTable = QStringLiteral("TbCountArchived");

// Which of the count rows up to its bound a due archive holds. A record of an older program holds every row.
enum class DueRows { Every = 0, OfRoute = 1, InNoArchive = 2 };

using stored::quoted;
using stored::runMain;

// The stored name of a main table that must exist.
QString mainTable(const QString& name) {
    return plat::Database::existingTable(plat::kMainAlias, name);
}

// The statements every archive runs, kept prepared; read takes what it needs of the result.
void runKept(
    const QString& sql, const QVariantList& values = {},
    const std::function<void(QSqlQuery&)>& read = [](QSqlQuery&) {}) {
    plat::Database::runKept(plat::kMainAlias, sql, values, read);
}

// The columns of the due records. A record made by an older program has no row bound: it holds all rows.
const QString kDueColumns = QStringLiteral("\"Routename\" TEXT, \"Countdate\" TEXT, \"ReuseDayEntry\" INTEGER, "
                                           "\"RouteSumAfter\" INTEGER, \"CountRowsThrough\" INTEGER, "
                                           "\"CountRows\" INTEGER");

struct DueRecord {
    qint64 id = 0;
    ArchiveDue due;
    QVariant routeSumAfter; // no value: no route sum gets the number
    qint64 countRowsThrough = -1;
    DueRows rows = DueRows::Every;
};

void ensureDueTable() {
    runMain(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(kDueTable), kDueColumns));
}

// The first record not yet made, in the order of the closes.
bool readDue(DueRecord* record) {
    if (!plat::Database::tableExists(plat::kMainAlias, kDueTable))
        return false;
    bool found = false;
    runKept(QStringLiteral("SELECT rowid, Routename, Countdate, ReuseDayEntry, RouteSumAfter, CountRowsThrough, "
                           "CountRows FROM %1 ORDER BY rowid LIMIT 1")
                .arg(quoted(mainTable(kDueTable))),
            {}, [&](QSqlQuery& q) {
                if (!q.next())
                    return;
                found = true;
                record->id = q.value(0).toLongLong();
                record->due.route = q.value(1).toString();
                record->due.day = q.value(2).toString();
                record->due.reuseDayEntry = q.value(3).toInt() != 0;
                record->routeSumAfter = q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toLongLong());
                record->countRowsThrough = q.value(5).isNull() ? -1 : q.value(5).toLongLong();
                const int rows = q.value(6).toInt();
                record->rows = rows == int(DueRows::OfRoute)       ? DueRows::OfRoute
                               : rows == int(DueRows::InNoArchive) ? DueRows::InNoArchive
                                                                   : DueRows::Every;
            });
    return found;
}

qint64 maxRowid(const QString& table) {
    QSqlQuery q = runMain(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quoted(mainTable(table))));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void insertDue(const ArchiveDue& due, const QVariant& routeSumAfter, DueRows rows) {
    ensureDueTable();
    runMain(
        QStringLiteral("INSERT INTO %1 (Routename, Countdate, ReuseDayEntry, RouteSumAfter, CountRowsThrough, "
                       "CountRows) VALUES (?, ?, ?, ?, ?, ?)")
            .arg(quoted(mainTable(kDueTable))),
        {due.route, due.day, due.reuseDayEntry ? 1 : 0, routeSumAfter, maxRowid(QStringLiteral("Tbcount")), int(rows)});
    plat::Database::noteWrite(plat::kMainAlias, kDueTable);
}

void ensureArchivedTable() {
    runMain(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"UpTo\" INTEGER, \"Route\" TEXT)").arg(quoted(kArchivedTable)));
}

// The condition over the count table (and its values, in order) that selects the rows no archive holds.
QString inNoArchive(QVariantList* values) {
    qint64 everyRoute = 0;
    QList<QPair<QString, qint64>> routes;
    if (plat::Database::tableExists(plat::kMainAlias, kArchivedTable)) {
        QSqlQuery q = runMain(
            QStringLiteral("SELECT Route, max(UpTo) FROM %1 GROUP BY Route").arg(quoted(mainTable(kArchivedTable))));
        while (q.next()) {
            if (q.value(0).isNull())
                everyRoute = q.value(1).toLongLong();
            else
                routes.append({q.value(0).toString(), q.value(1).toLongLong()});
        }
    }
    QString condition = QStringLiteral("rowid > ?");
    values->append(everyRoute);
    for (const auto& [route, upTo] : routes) {
        if (upTo <= everyRoute)
            continue;
        // IS: a row without a route is no row of any route, and stays selected.
        condition += QStringLiteral(" AND NOT (Route_Name IS ? AND rowid <= ?)");
        values->append(route);
        values->append(upTo);
    }
    return condition;
}

// The last count row that no archive holds: its route in *route. False when every row is in an archive.
bool lastRowInNoArchive(QString* route) {
    QVariantList values;
    const QString where = inNoArchive(&values);
    QSqlQuery q = runMain(QStringLiteral("SELECT Route_Name FROM %1 WHERE %2 ORDER BY rowid DESC LIMIT 1")
                              .arg(quoted(mainTable(QStringLiteral("Tbcount"))), where),
                          values);
    if (!q.next())
        return false;
    if (route)
        *route = q.value(0).toString();
    return true;
}

// The number of the due archive and whether its index entry is still to be added. A last entry whose number is
// no whole number stops here with the conversion error, before anything is written.
int archiveNumber(const ArchiveDue& due, bool* newEntry) {
    const QString index = quoted(mainTable(QStringLiteral("OldReport")));
    *newEntry = true;
    bool found = false;
    QString filename;
    auto take = [&](QSqlQuery& q) {
        found = q.next();
        filename = found ? q.value(0).toString() : QString();
    };
    if (due.reuseDayEntry) {
        runKept(QStringLiteral("SELECT Filename FROM %1 WHERE Routename = ? AND Countdate = ? ORDER BY rowid LIMIT 1")
                    .arg(index),
                {due.route, due.day}, take);
        if (found) {
            *newEntry = false;
            return plat::StrToInt(filename);
        }
    }
    runKept(QStringLiteral("SELECT Filename FROM %1 ORDER BY rowid DESC LIMIT 1").arg(index), {}, take);
    if (!found)
        return 1;
    return plat::StrToInt(filename) + 1;
}

// Inside the archive's commit: the rows up to upTo of the route (of every route when none is given) are in an
// archive now. The marks it covers go.
void noteArchivedUpTo(qint64 upTo, const QVariant& route) {
    ensureArchivedTable();
    const QString table = quoted(mainTable(kArchivedTable));
    if (route.isNull())
        runMain(QStringLiteral("DELETE FROM %1 WHERE UpTo <= ?").arg(table), {upTo});
    else
        runMain(QStringLiteral("DELETE FROM %1 WHERE Route = ? AND UpTo <= ?").arg(table), {route, upTo});
    runMain(QStringLiteral("INSERT INTO %1 (UpTo, Route) VALUES (?, ?)").arg(table), {upTo, route});
    plat::Database::noteWrite(plat::kMainAlias, kArchivedTable);
}

// Makes the archive of one record.
int makeArchive(const DueRecord& record) {
    bool newEntry = true;
    const int number = archiveNumber(record.due, &newEntry);

    // The rows the copy holds: those there were at the close (all there are now, for a record of an older
    // program); of them a route close's archive holds its route's, and the one made before the count table is
    // emptied those that no archive holds yet. The condition is given only where it leaves rows out, so that the
    // copy of a table that holds just the rows in question moves them as they are stored.
    const qint64 lastRow = maxRowid(QStringLiteral("Tbcount"));
    const qint64 copiedUpTo = record.countRowsThrough >= 0 ? record.countRowsThrough : lastRow;
    QString where;
    QVariantList values;
    QVariant archivedRoute; // whose rows are archived by it: none named, every route's
    switch (record.rows) {
    case DueRows::Every:
        if (lastRow > copiedUpTo) {
            where = QStringLiteral("rowid <= ?");
            values = {copiedUpTo};
        }
        break;
    case DueRows::OfRoute:
        archivedRoute = record.due.route;
        if (lastRow > copiedUpTo || countTableHoldsOtherRoutes(record.due.route)) {
            where = QStringLiteral("rowid <= ? AND Route_Name = ?");
            values = {copiedUpTo, record.due.route};
        }
        break;
    case DueRows::InNoArchive:
        values = {copiedUpTo};
        where = QStringLiteral("rowid <= ? AND ") + inNoArchive(&values);
        break;
    }

    // The archive table first: until the commit below names it, a table of that number is only a leftover that
    // the next attempt replaces.
    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QString::number(number),
                         where, values);

    plat::Transaction transaction(plat::kMainAlias);
    if (newEntry) {
        runKept(QStringLiteral("INSERT INTO %1 (Filename, Routename, Countdate) VALUES (?, ?, ?)")
                    .arg(quoted(mainTable(QStringLiteral("OldReport")))),
                {QString::number(number), record.due.route, record.due.day});
    }
    // The close's own route sum: the first one appended after the record was made.
    if (record.routeSumAfter.isValid()) {
        const QString sums = quoted(mainTable(QStringLiteral("TbRoute_Sum")));
        runKept(QStringLiteral("UPDATE %1 SET File = ? WHERE rowid = (SELECT min(rowid) FROM %1 WHERE rowid > ?)")
                    .arg(sums),
                {QString::number(number), record.routeSumAfter});
    }
    noteArchivedUpTo(copiedUpTo, archivedRoute);
    runKept(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(mainTable(kDueTable))), {record.id});
    // Index and route sums changed: every open dataset of the file counts its rows afresh.
    plat::Database::noteWrite(plat::kMainAlias);
    transaction.commit();
    return number;
}

// The routes and days of the archives still due, for the room to be told.
QString dueRoutes() {
    QStringList routes;
    try {
        QSqlQuery q = runMain(
            QStringLiteral("SELECT Routename, Countdate FROM %1 ORDER BY rowid").arg(quoted(mainTable(kDueTable))));
        while (q.next())
            routes.append(QStringLiteral("%1 (%2)").arg(q.value(0).toString(), q.value(1).toString()));
    } catch (...) {
    }
    return routes.join(QStringLiteral(", "));
}

} // namespace

void noteArchiveDue(const ArchiveDue& due) {
    insertDue(due, maxRowid(QStringLiteral("TbRoute_Sum")), DueRows::OfRoute);
}

bool archiveDue() {
    DueRecord record;
    return readDue(&record);
}

int makeDueArchive() {
    int number = 0;
    DueRecord record;
    while (readDue(&record))
        number = makeArchive(record);
    return number;
}

bool countRowsOutsideArchive() {
    return lastRowInNoArchive(nullptr);
}

int archiveCountRowsOutsideArchive(const QString& day) {
    // The archives the closes left due first.
    makeDueArchive();
    QString route;
    if (!lastRowInNoArchive(&route))
        return 0;
    {
        plat::Transaction transaction(plat::kMainAlias);
        // No route sum is this archive's; it holds the rows no other archive holds, named by the last one's route.
        insertDue({route, day, false}, QVariant(), DueRows::InNoArchive);
        transaction.commit();
    }
    return makeDueArchive();
}

void emptyCountTable() {
    runMain(QStringLiteral("DELETE FROM %1").arg(quoted(mainTable(QStringLiteral("Tbcount")))));
    if (plat::Database::tableExists(plat::kMainAlias, kArchivedTable))
        runMain(QStringLiteral("DELETE FROM %1").arg(quoted(mainTable(kArchivedTable))));
    plat::Database::noteWrite(plat::kMainAlias, QStringLiteral("Tbcount"));
    plat::Database::noteWrite(plat::kMainAlias, kArchivedTable);
}

QString finishDueArchives() {
    if (!QFileInfo::exists(plat::Database::aliasFile(plat::kMainAlias)))
        return QString(); // no installation: the start-up says so
    bool due = false;
    try {
        due = archiveDue();
    } catch (...) {
        return writeFailureMessage(WriteAction::DueArchiveCheck, plat::currentExceptionMessage());
    }
    if (!due)
        return QString();
    try {
        makeDueArchive();
    } catch (...) {
        const QString reason = plat::currentExceptionMessage();
        return writeFailureMessage(WriteAction::DueArchive, reason, dueRoutes());
    }
    return QString();
}

void finishInterruptedArchive() {
    const QString told = finishDueArchives();
    if (!told.isEmpty())
        plat::ShowError(told);
}

} // namespace ovex
