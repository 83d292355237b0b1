#include "core/RouteArchive.h"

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
// The highest rowid of the count table that an archive holds: rows above it are in no archive. Forgotten when the
// count table is emptied, so that the rows of the next job start from none archived.
const QString kArchivedTable = QStringLiteral("TbCountArchived");

QString quoted(const QString& name) {
    return plat::Database::quoteIdentifier(name);
}

// The stored name of a main table that must exist.
QString mainTable(const QString& name) {
    const QString stored = plat::Database::resolveTable(plat::kMainAlias, name);
    if (stored.isEmpty())
        throw plat::EDatabaseError(QStringLiteral("Table does not exist: %1").arg(name));
    return stored;
}

QSqlQuery run(const QString& sql, const QVariantList& values = {}) {
    return plat::Database::run(plat::kMainAlias, sql, values, true);
}

// The statements every archive runs, kept prepared; read takes what it needs of the result.
void runKept(
    const QString& sql, const QVariantList& values = {},
    const std::function<void(QSqlQuery&)>& read = [](QSqlQuery&) {}) {
    plat::Database::runKept(plat::kMainAlias, sql, values, read);
}

// The columns of the due records. A record made by an older program has no row bound: it holds all rows.
const QString kDueColumns = QStringLiteral("\"Routename\" TEXT, \"Countdate\" TEXT, \"ReuseDayEntry\" INTEGER, "
                                           "\"RouteSumAfter\" INTEGER, \"CountRowsThrough\" INTEGER");

struct DueRecord {
    qint64 id = 0;
    ArchiveDue due;
    QVariant routeSumAfter; // no value: no route sum gets the number
    qint64 countRowsThrough = -1;
};

void ensureDueTable() {
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(kDueTable), kDueColumns));
}

// The first record not yet made, in the order of the closes.
bool readDue(DueRecord* record) {
    if (!plat::Database::tableExists(plat::kMainAlias, kDueTable))
        return false;
    bool found = false;
    runKept(QStringLiteral("SELECT rowid, Routename, Countdate, ReuseDayEntry, RouteSumAfter, CountRowsThrough FROM %1 "
                           "ORDER BY rowid LIMIT 1")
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
            });
    return found;
}

qint64 maxRowid(const QString& table) {
    QSqlQuery q = run(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quoted(mainTable(table))));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void insertDue(const ArchiveDue& due, const QVariant& routeSumAfter) {
    ensureDueTable();
    run(QStringLiteral("INSERT INTO %1 (Routename, Countdate, ReuseDayEntry, RouteSumAfter, CountRowsThrough) "
                       "VALUES (?, ?, ?, ?, ?)")
            .arg(quoted(mainTable(kDueTable))),
        {due.route, due.day, due.reuseDayEntry ? 1 : 0, routeSumAfter, maxRowid(QStringLiteral("Tbcount"))});
    plat::Database::noteWrite(plat::kMainAlias, kDueTable);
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

// Inside the archive's commit: the rows up to upTo are in an archive now.
void noteArchivedUpTo(qint64 upTo) {
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"UpTo\" INTEGER)").arg(quoted(kArchivedTable)));
    const QString table = quoted(mainTable(kArchivedTable));
    run(QStringLiteral("DELETE FROM %1").arg(table));
    run(QStringLiteral("INSERT INTO %1 (UpTo) VALUES (?)").arg(table), {upTo});
    plat::Database::noteWrite(plat::kMainAlias, kArchivedTable);
}

// Makes the archive of one record.
int makeArchive(const DueRecord& record) {
    bool newEntry = true;
    const int number = archiveNumber(record.due, &newEntry);

    // The rows the copy holds: those of the close (all there are now, for a record of an older program).
    const qint64 copiedUpTo =
        record.countRowsThrough >= 0 ? record.countRowsThrough : maxRowid(QStringLiteral("Tbcount"));

    // The archive table first: until the commit below names it, a table of that number is only a leftover that
    // the next attempt replaces.
    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QString::number(number),
                         record.countRowsThrough);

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
    noteArchivedUpTo(copiedUpTo);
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
        QSqlQuery q =
            run(QStringLiteral("SELECT Routename, Countdate FROM %1 ORDER BY rowid").arg(quoted(mainTable(kDueTable))));
        while (q.next())
            routes.append(QStringLiteral("%1 (%2)").arg(q.value(0).toString(), q.value(1).toString()));
    } catch (...) {
    }
    return routes.join(QStringLiteral(", "));
}

} // namespace

void noteArchiveDue(const ArchiveDue& due) {
    insertDue(due, maxRowid(QStringLiteral("TbRoute_Sum")));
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
    const QString counts = quoted(mainTable(QStringLiteral("Tbcount")));
    qint64 upTo = 0;
    if (plat::Database::tableExists(plat::kMainAlias, kArchivedTable))
        runKept(QStringLiteral("SELECT coalesce(max(UpTo), 0) FROM %1").arg(quoted(mainTable(kArchivedTable))), {},
                [&](QSqlQuery& q) { upTo = q.next() ? q.value(0).toLongLong() : 0; });
    bool outside = false;
    runKept(QStringLiteral("SELECT 1 FROM %1 WHERE rowid > ? LIMIT 1").arg(counts), {upTo},
            [&](QSqlQuery& q) { outside = q.next(); });
    return outside;
}

int archiveCountRowsOutsideArchive(const QString& day) {
    // The archives the closes left due first.
    makeDueArchive();
    if (!countRowsOutsideArchive())
        return 0;
    QString route;
    runKept(QStringLiteral("SELECT Route_name FROM %1 ORDER BY rowid DESC LIMIT 1")
                .arg(quoted(mainTable(QStringLiteral("Tbcount")))),
            {}, [&](QSqlQuery& q) { route = q.next() ? q.value(0).toString() : QString(); });
    {
        plat::Transaction transaction(plat::kMainAlias);
        // No route sum is this archive's.
        insertDue({route, day, false}, QVariant());
        transaction.commit();
    }
    return makeDueArchive();
}

void emptyCountTable() {
    run(QStringLiteral("DELETE FROM %1").arg(quoted(mainTable(QStringLiteral("Tbcount")))));
    if (plat::Database::tableExists(plat::kMainAlias, kArchivedTable))
        run(QStringLiteral("DELETE FROM %1").arg(quoted(mainTable(kArchivedTable))));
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
