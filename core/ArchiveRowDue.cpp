/*
 * Keeps a queue of pending archive-row writes in the main file's TbArchiveRowDue table, so that a
 * stock change and its archive row can be made in two files without losing either. Each queued
 * record holds the archive table, the rowid (NULL for an added row), the booth, and the values
 * before and after, stored as JSON text. changeArchiveRow commits the stock change and the record
 * together, then writes the row and clears the record in separate commits. writeDueArchiveRows
 * replays the queue oldest first through readFirst, writeRow and clearRecord, gathering Thai and
 * English lines for the user. The row write can be repeated and still leave one row with the same
 * values.
 */
#include "core/ArchiveRowDue.h"

#include "core/StoredTables.h"
#include "core/WriteFailure.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace ovex {

namespace {

// Queue table in the main file; its rowid orders the records in the order the actions were taken.
const QString kTable = QStringLiteral("TbArchiveRowDue");

using stored::quoted;
using stored::runArchive;
using stored::runMain;

// Every statement here names its tables through this lookup under an alias, and through quoted(),
// not by the raw name.
QString storedTable(const QString& alias, const QString& name) {
    return plat::Database::existingTable(alias, name);
}

// A field without a value stays without one (not an empty text).
QString encode(const QVariantMap& values) {
    // A null variant becomes JSON null so that decode can tell it apart from an empty text; the
    // compact form keeps the stored text on one line.
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it->isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(*it));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Whole numbers come back from the record as they went in, not as reals.
QVariantMap decode(const QString& text) {
    // Unreadable or empty text gives an empty object, so the map comes back empty.
    QVariantMap values = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->isNull()) {
            *it = QVariant(QMetaType(QMetaType::QString)); // stored as no value
            continue;
        }
        // JSON keeps every number as a double, so a count written as 12 reads back as 12.0. A
        // whole double with a magnitude under 2^53 is turned back into qint64 12, while 12.5 stays
        // a double.
        if (it->typeId() != QMetaType::Double)
            continue;
        const double d = it->toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            *it = QVariant(qint64(d));
    }
    return values;
}

// id is the queue rowid; row -1 marks an added row; oldValues is filled only for a correction,
// from the archive before the change.
struct Record {
    qint64 id = 0;
    QString table;
    qint64 row = -1;
    QString booth;
    QVariantMap oldValues;
    QVariantMap newValues;
};

qint64 insertRecord(const Record& r) {
    // The queue table is created by its first insert, which is why readFirst checks that it exists
    // before selecting.
    runMain(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"ArchiveTable\" TEXT, \"ArchiveRow\" INTEGER, "
                           "\"BoothID\" TEXT, \"OldValues\" TEXT, \"NewValues\" TEXT)")
                .arg(quoted(kTable)));
    // A negative row is stored as NULL, and readFirst turns NULL back into -1. The returned rowid
    // is what clearRecord deletes later.
    QSqlQuery q =
        runMain(QStringLiteral("INSERT INTO %1 (ArchiveTable, ArchiveRow, BoothID, OldValues, NewValues) "
                               "VALUES (?, ?, ?, ?, ?)")
                    .arg(quoted(storedTable(plat::kMainAlias, kTable))),
                {r.table, r.row < 0 ? QVariant() : QVariant(r.row), r.booth, encode(r.oldValues), encode(r.newValues)});
    plat::Database::noteWrite(plat::kMainAlias, kTable);
    return q.lastInsertId().toLongLong();
}

// The first record still due, in the order of the actions.
bool readFirst(Record* r) {
    if (!plat::Database::tableExists(plat::kMainAlias, kTable))
        return false;
    // The oldest record comes first, so due rows are written in the order of their actions.
    QSqlQuery q = runMain(QStringLiteral("SELECT rowid, ArchiveTable, ArchiveRow, BoothID, OldValues, NewValues "
                                         "FROM %1 ORDER BY rowid LIMIT 1")
                              .arg(quoted(storedTable(plat::kMainAlias, kTable))));
    if (!q.next())
        return false;
    r->id = q.value(0).toLongLong();
    r->table = q.value(1).toString();
    r->row = q.value(2).isNull() ? -1 : q.value(2).toLongLong();
    r->booth = q.value(3).toString();
    r->oldValues = decode(q.value(4).toString());
    r->newValues = decode(q.value(5).toString());
    return true;
}

// The record is cleared in its own commit after the archive write. If the program stops between
// the two, the record stays and the write is repeated.
void clearRecord(qint64 id) {
    plat::Transaction transaction(plat::kMainAlias);
    runMain(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(storedTable(plat::kMainAlias, kTable))), {id});
    plat::Database::noteWrite(plat::kMainAlias, kTable);
    transaction.commit();
}

// Writes the record's row in the archive file, in one commit there. An added row is added unless a row with every
// one of its values is there already (it was added before the record could be cleared); a corrected row takes its
// new values, which it may hold already. False when the corrected row is no longer there.
bool writeRow(const Record& r) {
    // Names and values come from one pass over newValues, so the placeholders and the bound values
    // line up.
    const QString table = quoted(storedTable(plat::kArchiveAlias, r.table));
    QStringList names;
    QVariantList values;
    for (auto it = r.newValues.cbegin(); it != r.newValues.cend(); ++it) {
        names.append(quoted(it.key()));
        values.append(it.value());
    }
    bool there = true;
    plat::Transaction transaction(plat::kArchiveAlias);
    // For an added row, it looks for a row matching every value, as in "a IS ? AND b IS ?" for
    // columns a and b; IS also matches NULL to NULL. A match means an earlier attempt inserted the
    // row before its record was cleared, so the row is not inserted again.
    if (r.row < 0) {
        bool added = false;
        {
            QSqlQuery q = runArchive(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS ? LIMIT 1")
                                         .arg(table, names.join(QStringLiteral(" IS ? AND "))),
                                     values);
            added = q.next();
        }
        if (!added)
            runArchive(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, names.join(QLatin1Char(',')),
                                QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                       values);
    } else {
        // For a correction the statement is "SET a = ?, b = ? WHERE rowid = ? AND
        // ifnull(BoothID,'') = ?", with the values bound first and then row and booth. Repeating
        // it sets the same values again. If no row matches, there becomes false, and the
        // transaction still commits.
        QSqlQuery q = runArchive(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ? AND ifnull(BoothID, '') = ?")
                                     .arg(table, names.join(QStringLiteral(" = ?, "))),
                                 values + QVariantList{r.row, r.booth});
        there = q.numRowsAffected() > 0;
    }
    plat::Database::noteWrite(plat::kArchiveAlias, r.table);
    transaction.commit();
    return there;
}

// A stored count as a number; a field without a value counts none (the correction window reads it so).
qint64 countOf(const QVariant& value) {
    // A null or blank field gives empty text and counts 0; any other text goes through
    // plat::StrToInt.
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? 0 : plat::StrToInt(text);
}

// The counts a row holds now, its fields in *values; raises when the row is gone or is no longer the booth's.
BoothCounts storedCounts(const QString& table, qint64 row, const QString& booth, QVariantMap* values) {
    // kCountField sets both the order of the SELECT columns and the index i, so q.value(i) belongs
    // to kCountField[i].
    QStringList fields;
    for (const char* f : kCountField)
        fields.append(quoted(QLatin1String(f)));
    QSqlQuery q = runArchive(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ? AND ifnull(BoothID, '') = ?")
                                 .arg(fields.join(QLatin1Char(',')), quoted(table)),
                             {row, booth});
    // In changeArchiveRow this throw comes before the main commit, so neither the stock change nor
    // the record is committed.
    if (!q.next())
        throw plat::EDatabaseError(
            QStringLiteral("The archived row of booth %1 in archive %2 is no longer there").arg(booth, table));
    BoothCounts counts;
    for (int i = 0; i < kCountKinds; ++i) {
        counts.n[i] = countOf(q.value(i));
        values->insert(QLatin1String(kCountField[i]), q.value(i));
    }
    return counts;
}

struct Told {
    QStringList thai;
    QStringList english;
    // Returns empty when nothing was written, which lets callers test isEmpty; otherwise all Thai
    // lines come first, then all English lines, separated by CRLF.
    QString text() const {
        if (thai.isEmpty())
            return QString();
        return QStringLiteral("ทำรายการที่ค้างไว้ในแฟ้มข้อมูลเก่าเสร็จแล้ว:\r\n%1\r\n"
                              "What earlier saves left to write in the archive is finished:\r\n%2")
            .arg(thai.join(QStringLiteral("\r\n")), english.join(QStringLiteral("\r\n")));
    }
};

// There are three cases: an added row, a correction that was written, and a correction whose row
// was gone although the stock had already moved.
void tellWritten(const Record& r, bool there, Told* told) {
    if (r.row < 0) {
        told->thai.append(QStringLiteral("- เพิ่มรายการของตู้ %1 ลงแฟ้มข้อมูลเก่า %2 แล้ว").arg(r.booth, r.table));
        told->english.append(QStringLiteral("- the added row of booth %1 is in archive %2").arg(r.booth, r.table));
    } else if (there) {
        told->thai.append(QStringLiteral("- แก้ไขรายการของตู้ %1 ในแฟ้มข้อมูลเก่า %2 แล้ว").arg(r.booth, r.table));
        told->english.append(
            QStringLiteral("- the correction of booth %1 is written in archive %2").arg(r.booth, r.table));
    } else {
        told->thai.append(QStringLiteral("- รายการของตู้ %1 ในแฟ้มข้อมูลเก่า %2 ไม่มีแล้ว จึงแก้ไขไม่ได้ "
                                         "แต่ยอดเงินในห้องเปลี่ยนตามการแก้ไขแล้ว โปรดตรวจสอบ")
                              .arg(r.booth, r.table));
        told->english.append(QStringLiteral("- the archived row of booth %1 in archive %2 is no longer there, so its "
                                            "correction could not be written; the room stock holds the "
                                            "correction's difference: please check it")
                                 .arg(r.booth, r.table));
    }
}

// The booths and archives of the rows still due, for the room to be told.
QString dueRows() {
    QStringList rows;
    // Every error is swallowed, and the rows read so far are returned, possibly none, because this
    // only fills an error message.
    try {
        QSqlQuery q = runMain(QStringLiteral("SELECT BoothID, ArchiveTable FROM %1 ORDER BY rowid")
                                  .arg(quoted(storedTable(plat::kMainAlias, kTable))));
        while (q.next())
            rows.append(QStringLiteral("%1 (%2)").arg(q.value(0).toString(), q.value(1).toString()));
    } catch (...) {
    }
    return rows.join(QStringLiteral(", "));
}

} // namespace

// Each pass reads the oldest record, writes it, clears it, then adds its line. A throw from any
// step leaves that record and all later ones queued, and the lines gathered so far are not
// returned.
QString writeDueArchiveRows() {
    Told told;
    Record r;
    while (readFirst(&r)) {
        const bool there = writeRow(r);
        clearRecord(r.id);
        tellWritten(r, there, &told);
    }
    return told.text();
}

ArchiveRowStored changeArchiveRow(const ArchiveRowChange& change, QString* reason) {
    Record r;
    r.table = storedTable(plat::kArchiveAlias, change.table);
    r.row = change.row;
    r.booth = change.boothId;
    r.newValues = change.otherValues;
    for (int i = 0; i < kCountKinds; ++i)
        r.newValues.insert(QLatin1String(kCountField[i]), change.counts.n[i]);
    // The amount fields are derived from the counts, so the archived row always matches the counts
    // that moved the stock.
    r.newValues.insert(QStringLiteral("AmountCoin"), change.counts.coinValue());
    r.newValues.insert(QStringLiteral("AmountBN"), change.counts.noteValue());
    r.newValues.insert(QStringLiteral("Total"), change.counts.total());
    // Written now as the record will give them at a later attempt, so that both write the same row.
    r.newValues = decode(encode(r.newValues));
    {
        plat::Transaction transaction(plat::kMainAlias);
        // Under the main transaction, a correction's current counts are read from the archive. The
        // stock moves by change.counts.minus(before), where before is a default BoothCounts for an
        // added row.
        const BoothCounts before = r.row < 0 ? BoothCounts() : storedCounts(r.table, r.row, r.booth, &r.oldValues);
        addToRoomStock(stockChangeOfCounts(change.counts.minus(before)));
        // The record is inserted in the same transaction as the stock change, so the two commit
        // together.
        r.id = insertRecord(r);
        transaction.commit();
    }
    // A failure after the commit leaves the record queued. The caller gets RowDue and the message,
    // and a later call writes the row.
    try {
        writeRow(r);
        clearRecord(r.id);
    } catch (...) {
        if (reason)
            *reason = plat::currentExceptionMessage();
        return ArchiveRowStored::RowDue;
    }
    return ArchiveRowStored::Whole;
}

void finishDueArchiveRows() {
    // Returns before any query when the main database file does not exist.
    if (!QFileInfo::exists(plat::Database::aliasFile(plat::kMainAlias)))
        return;
    try {
        // This probe keeps an empty queue from showing anything or starting a write.
        Record r;
        if (!readFirst(&r))
            return;
    } catch (...) {
        return; // told by the due archives' check
    }
    try {
        const QString written = writeDueArchiveRows();
        if (!written.isEmpty())
            plat::ShowWarning(written);
    } catch (...) {
        // The error lists the booths and archives still queued, read separately by dueRows.
        plat::ShowError(writeFailureMessage(WriteAction::DueArchiveRow, plat::currentExceptionMessage(), dueRows()));
    }
}

} // namespace ovex
