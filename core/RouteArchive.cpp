#include "core/RouteArchive.h"

#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <QSqlQuery>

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

struct DueRecord {
    ArchiveDue due;
    qint64 routeSumAfter = 0;
};

bool readDue(DueRecord* record) {
    if (!plat::Database::tableExists(plat::kMainAlias, kDueTable))
        return false;
    bool found = false;
    runKept(QStringLiteral("SELECT Routename, Countdate, ReuseDayEntry, RouteSumAfter FROM %1 ORDER BY rowid DESC "
                           "LIMIT 1")
                .arg(quoted(mainTable(kDueTable))),
            {}, [&](QSqlQuery& q) {
                if (!q.next())
                    return;
                found = true;
                record->due.route = q.value(0).toString();
                record->due.day = q.value(1).toString();
                record->due.reuseDayEntry = q.value(2).toInt() != 0;
                record->routeSumAfter = q.value(3).toLongLong();
            });
    return found;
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

} // namespace

void noteArchiveDue(const ArchiveDue& due) {
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"Routename\" TEXT, \"Countdate\" TEXT, "
                       "\"ReuseDayEntry\" INTEGER, \"RouteSumAfter\" INTEGER)")
            .arg(quoted(kDueTable)));
    const QString table = quoted(mainTable(kDueTable));
    run(QStringLiteral("DELETE FROM %1").arg(table));
    QSqlQuery sums = run(
        QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quoted(mainTable(QStringLiteral("TbRoute_Sum")))));
    const qint64 routeSumAfter = sums.next() ? sums.value(0).toLongLong() : 0;
    run(QStringLiteral("INSERT INTO %1 (Routename, Countdate, ReuseDayEntry, RouteSumAfter) VALUES (?, ?, ?, ?)")
            .arg(table),
        {due.route, due.day, due.reuseDayEntry ? 1 : 0, routeSumAfter});
    plat::Database::noteWrite(plat::kMainAlias, kDueTable);
}

bool archiveDue() {
    DueRecord record;
    return readDue(&record);
}

int makeDueArchive() {
    DueRecord record;
    if (!readDue(&record))
        return 0;
    bool newEntry = true;
    const int number = archiveNumber(record.due, &newEntry);

    // The rows the copy holds: the count table as it is now (one thread writes it, and not before the copy ends).
    qint64 copiedUpTo = 0;
    runKept(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quoted(mainTable(QStringLiteral("Tbcount")))),
            {}, [&](QSqlQuery& q) { copiedUpTo = q.next() ? q.value(0).toLongLong() : 0; });

    // The archive table first: until the commit below names it, a table of that number is only a leftover that
    // the next attempt replaces.
    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QString::number(number));

    plat::Transaction transaction(plat::kMainAlias);
    noteArchivedUpTo(copiedUpTo);
    if (newEntry) {
        runKept(QStringLiteral("INSERT INTO %1 (Filename, Routename, Countdate) VALUES (?, ?, ?)")
                    .arg(quoted(mainTable(QStringLiteral("OldReport")))),
                {QString::number(number), record.due.route, record.due.day});
    }
    // The close's own route sum: the first one appended after the record was made.
    const QString sums = quoted(mainTable(QStringLiteral("TbRoute_Sum")));
    runKept(
        QStringLiteral("UPDATE %1 SET File = ? WHERE rowid = (SELECT min(rowid) FROM %1 WHERE rowid > ?)").arg(sums),
        {QString::number(number), record.routeSumAfter});
    runKept(QStringLiteral("DELETE FROM %1").arg(quoted(mainTable(kDueTable))));
    // Index and route sums changed: every open dataset of the file counts its rows afresh.
    plat::Database::noteWrite(plat::kMainAlias);
    transaction.commit();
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
    // An archive the last close left due holds them all.
    makeDueArchive();
    if (!countRowsOutsideArchive())
        return 0;
    QString route;
    runKept(QStringLiteral("SELECT Route_name FROM %1 ORDER BY rowid DESC LIMIT 1")
                .arg(quoted(mainTable(QStringLiteral("Tbcount")))),
            {}, [&](QSqlQuery& q) { route = q.next() ? q.value(0).toString() : QString(); });
    {
        plat::Transaction transaction(plat::kMainAlias);
        noteArchiveDue({route, day, false});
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

void finishInterruptedArchive() {
    bool due = false;
    try {
        due = QFileInfo::exists(plat::Database::aliasFile(plat::kMainAlias)) && archiveDue();
    } catch (...) {
        // A main file that cannot be read is reported by the start-up that follows.
        return;
    }
    if (!due)
        return;
    try {
        makeDueArchive();
    } catch (...) {
        plat::handleException();
    }
}

} // namespace ovex
