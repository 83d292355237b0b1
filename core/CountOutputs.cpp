/*
 * Keeps a stored count's file line and slip recoverable across a crash. Inside the count's
 * transaction, noteCountOutputsDue creates the due table when needed and inserts a record of the
 * fixed line with SlipSent 0. After the commit, the caller writes the line with writeCountFileLine
 * and sends the slip. countOutputsSent then deletes the record, or marks the slip sent when the
 * line failed. At start, finishCountOutputs reads the remaining records in rowid order and
 * restores each line through restoreLine. It lists counts whose slip was never marked sent,
 * deletes the records whose lines are now in place, and returns the messages. Lines are written as
 * code page 874 bytes.
 */
#include "core/CountOutputs.h"

#include "core/StoredTables.h"
#include "platform/Application.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

namespace ovex {

namespace {

const QString kTable = QStringLiteral("TbCountOutputDue");

using stored::quoted;
using stored::runMain;

QString table() {
    return stored::table(plat::kMainAlias, kTable);
}

QString cannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

// The file's bytes, empty when there is no file.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes, bool fresh) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Only the last folder level is made; when its parent is missing, nothing is made and the open
    // below raises.
    if (!QFileInfo(folder).isDir()) {
        const QDir parent = QFileInfo(folder).absoluteDir();
        if (parent.exists())
            parent.mkdir(QFileInfo(folder).fileName());
    }
    QFile file(path);
    // Append writes at the file's current end, not at the recorded offset.
    const QIODevice::OpenMode mode =
        fresh ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
    if (!file.open(mode))
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
    // A short write or a failed flush raises; the close is checked too, since it can fail on its
    // own.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
}

// After a crash: the line where it was fixed, whole, once. A line cut short by the crash is finished; a file
// that lost what stood before the line takes it at its end.
void restoreLine(const CountFileLine& line) {
    const QByteArray bytes = plat::toCp874(line.text);
    const QByteArray have = contentOf(line.path);
    // A fresh line is in place only when the file begins with it; otherwise the file is rewritten
    // holding just the line. For example, a file holding only part of the line, "A" for "A\r\n",
    // is rewritten.
    if (line.fresh) {
        if (!have.startsWith(bytes))
            writeBytes(line.path, bytes, true);
        return;
    }
    // With the file at least offset bytes long, the bytes after offset decide the case. The whole
    // line there means nothing is written. Part of the line there means the rest is appended: with
    // a 7-byte line "12,34\r\n" and "12," after the offset, "34\r\n" is appended. No bytes after
    // the offset means the whole line is appended.
    if (have.size() >= line.offset) {
        const QByteArray from = have.mid(line.offset);
        if (from.startsWith(bytes))
            return;
        if (bytes.startsWith(from)) {
            writeBytes(line.path, bytes.mid(from.size()), false);
            return;
        }
    }
    // A file shorter than the offset, or with other bytes after it, takes the whole line at its
    // end.
    writeBytes(line.path, bytes, false);
}

struct Record {
    qint64 id = 0;
    QString booth;
    QString route;
    CountFileLine line;
    bool slipSent = false;
};

QString noSlipText(const QStringList& counts) {
    const QString list = counts.join(QStringLiteral(", "));
    return QStringLiteral("สลิปของการนับที่บันทึกแล้วเหล่านี้อาจยังไม่ได้พิมพ์ (โปรแกรมหยุดหรือเครื่องพิมพ์สลิปขัดข้องก่อนพิมพ์): ตู้ %1\r\n"
                          "การนับเหล่านี้บันทึกไว้แล้ว และมีบรรทัดในแฟ้มของสายแล้ว โปรดตรวจสอบสลิปของตู้เหล่านี้\r\n"
                          "These stored counts may have got no slip (the program stopped, or the slip printer failed, "
                          "before it was printed): booth %1\r\n"
                          "The counts are stored and their lines are in the route files; check these booths' slips.")
        .arg(list);
}

QString lineNotWrittenText(const QString& count, const QString& path, const QString& reason) {
    return QStringLiteral("เขียนบรรทัดการนับของตู้ %1 ลงแฟ้ม %2 ไม่ได้ การนับบันทึกไว้แล้ว "
                          "โปรดตรวจสอบโฟลเดอร์ข้อมูลและที่ว่างบนดิสก์ แล้วเปิดโปรแกรมใหม่ โปรแกรมจะเขียนให้เมื่อเปิดครั้งต่อไป\r\n"
                          "The line of the stored count of booth %1 could not be written to %2: %3\r\n"
                          "Check the data folder and the free disk space, then restart the program: the line is "
                          "written at the next start.")
        .arg(count, QDir::toNativeSeparators(path), reason);
}

} // namespace

void writeCountFileLine(const CountFileLine& line) {
    // The refusal is raised before any file is touched.
    if (!line.refusal.isEmpty())
        throw plat::EInOutError(line.refusal);
    writeBytes(line.path, plat::toCp874(line.text), line.fresh);
}

qint64 noteCountOutputsDue(const QString& boothId, const QString& route, const CountFileLine& line) {
    // Created inside the count's transaction, so the first count of a database makes the table and
    // its record together.
    runMain(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"BoothID\" TEXT, \"Route\" TEXT, \"FilePath\" TEXT, "
                           "\"FileOffset\" INTEGER, \"Fresh\" INTEGER, \"Line\" TEXT, \"SlipSent\" INTEGER)")
                .arg(quoted(kTable)));
    // The record's rowid, returned through lastInsertId, is the number countOutputsSent takes.
    QSqlQuery q = runMain(QStringLiteral("INSERT INTO %1 (BoothID, Route, FilePath, FileOffset, Fresh, Line, SlipSent) "
                                         "VALUES (?, ?, ?, ?, ?, ?, 0)")
                              .arg(table()),
                          {boothId, route, line.path, line.offset, line.fresh ? 1 : 0, line.text});
    plat::Database::noteWrite(plat::kMainAlias, kTable);
    return q.lastInsertId().toLongLong();
}

void countOutputsSent(qint64 record, bool lineWritten, bool slipSent) {
    // A slip that was not sent leaves the record untouched, with SlipSent 0.
    if (!slipSent)
        return;
    try {
        plat::Transaction transaction(plat::kMainAlias);
        // When the line did not reach its file, the record stays with SlipSent 1, so the next
        // start writes the line but does not list the count as slipless.
        if (lineWritten)
            runMain(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table()), {record});
        else
            runMain(QStringLiteral("UPDATE %1 SET SlipSent = 1 WHERE rowid = ?").arg(table()), {record});
        plat::Database::noteWrite(plat::kMainAlias, kTable);
        transaction.commit();
    } catch (const plat::Exception&) {
        // The record stays: the next start writes the line if need be and names the count.
    }
}

QString finishCountOutputs() {
    // With no main database file there are no records to find.
    if (!QFileInfo::exists(plat::Database::aliasFile(plat::kMainAlias)))
        return QString();
    QList<Record> records;
    try {
        if (!plat::Database::tableExists(plat::kMainAlias, kTable))
            return QString();
        QSqlQuery q =
            runMain(QStringLiteral("SELECT rowid, BoothID, Route, FilePath, FileOffset, Fresh, Line, SlipSent "
                                   "FROM %1 ORDER BY rowid")
                        .arg(table()));
        while (q.next()) {
            Record r;
            r.id = q.value(0).toLongLong();
            r.booth = q.value(1).toString();
            r.route = q.value(2).toString();
            r.line.path = q.value(3).toString();
            r.line.offset = q.value(4).toLongLong();
            r.line.fresh = q.value(5).toInt() != 0;
            r.line.text = q.value(6).toString();
            r.slipSent = q.value(7).toInt() != 0;
            records.append(r);
        }
    } catch (...) {
        return QString(); // a database the start cannot read is told by the archive step before this one
    }
    if (records.isEmpty())
        return QString();

    QStringList told;
    QStringList noSlip;
    QList<qint64> done;
    for (const Record& r : std::as_const(records)) {
        const QString count = QStringLiteral("%1 (%2)").arg(r.booth, r.route);
        // A record whose line was already written but whose slip was not marked still goes through
        // restoreLine, which finds the line in place and writes nothing.
        if (!r.slipSent)
            noSlip.append(count);
        try {
            restoreLine(r.line);
            done.append(r.id);
        } catch (...) {
            // The record's ID stays out of `done`, so it is kept and tried again at the next
            // start.
            told.append(lineNotWrittenText(count, r.line.path, plat::currentExceptionMessage()));
        }
    }
    if (!noSlip.isEmpty())
        told.prepend(noSlipText(noSlip));
    try {
        // All deletions share one transaction, so a failure keeps every record.
        plat::Transaction transaction(plat::kMainAlias);
        for (qint64 id : std::as_const(done))
            runMain(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table()), {id});
        plat::Database::noteWrite(plat::kMainAlias, kTable);
        transaction.commit();
    } catch (...) {
        // Kept: the lines are where they belong, so the next start writes nothing twice and tells again.
    }
    // Messages are separated by a blank line; the text is empty when every line was restored and
    // every slip was sent.
    return told.join(QStringLiteral("\r\n\r\n"));
}

} // namespace ovex
