/*
 * Reads and rewrites records of the room stock table through direct SQL on the main database, each
 * write being one UPDATE by rowid. readRow fetches a record by its position in rowid order,
 * storedNumber turns the values read into numbers, fitted checks each new value against the 32-bit
 * range before writeRow runs, and noteWrite tells open datasets that the table changed. The stock
 * routines open a transaction, read, compute every new value, write once and commit, so a failing
 * check leaves nothing written.
 */
#include "core/RoomStock.h"

#include "core/TextFormat.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <limits>

namespace ovex {

namespace {

const QString kStockTable = QStringLiteral("tbMoney_in_room");
// Position 5 in rowid order, the sixth row, counted from record 0, which is the stock.
constexpr int kRemainingRecord = 5;

QString storedTable(const QString& name) {
    return plat::Database::existingTable(plat::kMainAlias, name);
}

QSqlQuery run(const QString& sql, const QVariantList& values = {}) {
    return plat::Database::run(plat::kMainAlias, sql, values);
}

// A stored money field as a number; one without a value stops the action with the conversion error, as reading
// it through a dataset does.
qint64 storedNumber(const QVariant& v) {
    // A missing or null value raises EConvertError with the message for an empty text.
    if (!v.isValid() || v.isNull())
        throw plat::EConvertError(plat::invalidIntegerMessage(QString()));
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    // The cast truncates toward zero: 12.9 becomes 12 and -12.9 becomes -12.
    case QMetaType::Double:
        return qint64(v.toDouble());
    // Text and every other type go through StrToInt, which raises on a text that is no whole
    // number.
    default:
        return plat::StrToInt(v.toString());
    }
}

// The fields of record 0 by name, with its rowid; the first row is written when the table has none.
struct StoredRow {
    qint64 rowid = 0;
    QStringList names;
    QVariantList values;
    // A name that was not read gives index -1 and so an invalid QVariant, which raises a
    // conversion error; callers ask only for fields they passed to readRow.
    qint64 number(const QString& name) const { return storedNumber(values.value(names.indexOf(name))); }
};

StoredRow readRow(const QString& table, const QStringList& fields, int position) {
    QStringList quoted;
    for (const QString& f : fields)
        quoted.append(plat::Database::quoteIdentifier(f));
    StoredRow row;
    bool found = false;
    plat::Database::runKeptRows(plat::kMainAlias,
                                QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                    .arg(quoted.join(QStringLiteral(", ")), plat::Database::quoteIdentifier(table)),
                                {}, [&](plat::KeptRows& q) {
                                    // A position past the end reaches the last record, as moving a cursor there would.
                                    for (int i = 0; i <= position && q.next(); ++i) {
                                        // Each step overwrites the row, so after the loop it holds
                                        // the record at position, or the last one when the table
                                        // is shorter: position 5 over three rows leaves the third.
                                        found = true;
                                        row.rowid = q.value(0).toLongLong();
                                        row.values.clear();
                                        for (int c = 0; c < fields.size(); ++c)
                                            row.values.append(q.value(c + 1));
                                    }
                                });
    row.names = fields;
    // An empty table gives rowid -1 and no values; number() then raises for every field.
    if (!found)
        row.rowid = -1;
    return row;
}

// Seeds a missing stock row with zeros in the coin, note and total fields; the tarnished-coin
// fields are not named in the insert.
void ensureFirstRow(const QString& table) {
    bool any = false;
    plat::Database::runKeptRows(plat::kMainAlias,
                                QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(plat::Database::quoteIdentifier(table)),
                                {}, [&](plat::KeptRows& q) { any = q.next(); });
    if (any)
        return;
    run(QStringLiteral("INSERT INTO %1 (\"C1\", \"C2\", \"C5\", \"C10\", \"Total_BN\", \"Money_in_room\", \"Amount\") "
                       "VALUES (0, 0, 0, 0, 0, 0, 0)")
            .arg(plat::Database::quoteIdentifier(table)));
    plat::Database::noteWrite(plat::kMainAlias, table);
}

// A value that does not fit the stored 32-bit field is refused before anything is written.
int fitted(const QString& field, qint64 value) {
    // Example: a C10 of 2,147,483,000 plus 1,000 gives 2,147,484,000, past the qint32 maximum of
    // 2,147,483,647, and raises with both amounts formatted by FillComma.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw plat::EDatabaseError(
            QStringLiteral("ยอดเงินในห้องรับจำนวนนี้ไม่ได้: %1 จะเป็น %2 บาท เกินกว่าที่เก็บได้ (%3 บาท) ไม่ได้บันทึกข้อมูล\r\n"
                           "The room stock cannot take this amount: %1 would become %2 baht, beyond what the "
                           "stock can hold (%3 baht). Nothing was stored.")
                .arg(field, FillComma(QString::number(value)),
                     FillComma(QString::number(std::numeric_limits<qint32>::max()))));
    return int(value);
}

// The values follow the placeholders: one per assignment in order, then the rowid for the WHERE
// clause.
void writeRow(const QString& table, qint64 rowid, const QList<QPair<QString, int>>& assignments) {
    QStringList sets;
    QVariantList values;
    for (const auto& a : assignments) {
        sets.append(plat::Database::quoteIdentifier(a.first) + QStringLiteral(" = ?"));
        values.append(a.second);
    }
    values.append(rowid);
    plat::Database::runKeptRows(plat::kMainAlias,
                                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                    .arg(plat::Database::quoteIdentifier(table), sets.join(QStringLiteral(", "))),
                                values, [](plat::KeptRows&) {});
    // Open datasets of the stock see the change at their next refresh.
    plat::Database::noteWrite(plat::kMainAlias, table);
}

} // namespace

// The tarnished-coin changes stay 0, so addToRoomStock neither reads nor writes those fields for a
// booth's counts.
StockChange stockChangeOfCounts(const BoothCounts& counts) {
    StockChange change;
    change.c1 = counts.value(kCoin1);
    change.c2 = counts.value(kCoin2);
    change.c5 = counts.value(kCoin5);
    change.c10 = counts.value(kCoin10);
    change.notes = counts.noteValue();
    return change;
}

StockValues addToRoomStock(const StockChange& change) {
    plat::Transaction transaction(plat::kMainAlias);
    const QString table = storedTable(kStockTable);
    // Done first, inside the transaction, so the readRow below finds record 0.
    ensureFirstRow(table);
    const QStringList coinFields = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C5"),
                                    QStringLiteral("C10")};
    const QStringList blackFields = {QStringLiteral("C1_Black"), QStringLiteral("C2_Black"), QStringLiteral("C5_Black"),
                                     QStringLiteral("C10_Black")};
    const qint64 coinChange[4] = {change.c1, change.c2, change.c5, change.c10};
    const qint64 blackChange[4] = {change.c1Black, change.c2Black, change.c5Black, change.c10Black};

    // Tarnished fields are read only when they will change, so number() is never asked for a field
    // that was not read.
    QStringList read = coinFields;
    read.append(QStringLiteral("Total_BN"));
    for (int i = 0; i < 4; ++i)
        if (blackChange[i] != 0)
            read.append(blackFields.at(i));
    const StoredRow row = readRow(table, read, 0);

    StockValues after;
    int* const coinsAfter[4] = {&after.c1, &after.c2, &after.c5, &after.c10};
    QList<QPair<QString, int>> assignments;
    for (int i = 0; i < 4; ++i) {
        *coinsAfter[i] = fitted(coinFields.at(i), row.number(coinFields.at(i)) + coinChange[i]);
        assignments.append({coinFields.at(i), *coinsAfter[i]});
    }
    after.notes = fitted(QStringLiteral("Total_BN"), row.number(QStringLiteral("Total_BN")) + change.notes);
    assignments.append({QStringLiteral("Total_BN"), after.notes});
    for (int i = 0; i < 4; ++i)
        if (blackChange[i] != 0)
            assignments.append(
                {blackFields.at(i), fitted(blackFields.at(i), row.number(blackFields.at(i)) + blackChange[i])});
    // Summed in 64 bits so that five int values cannot overflow before fitted checks them; for
    // example 100 + 200 + 500 + 1000 + 5000 gives 6800.
    after.moneyInRoom = fitted(QStringLiteral("Money_in_room"),
                               qint64(after.c1) + after.c2 + after.c5 + after.c10 + qint64(after.notes));
    assignments.append({QStringLiteral("Money_in_room"), after.moneyInRoom});
    assignments.append({QStringLiteral("Amount"), after.moneyInRoom});
    // Every check above runs before this single UPDATE, so a value out of range leaves the row
    // untouched.
    writeRow(table, row.rowid, assignments);
    transaction.commit();
    return after;
}

void lowerMoneyInRoom(qint64 amount) {
    plat::Transaction transaction(plat::kMainAlias);
    const QString table = storedTable(kStockTable);
    ensureFirstRow(table);
    const StoredRow row = readRow(table, {QStringLiteral("Money_in_room")}, 0);
    // Only the range is checked, so a result below zero is stored: 500 lowered by 800 gives -300.
    // Amount and the coin fields keep their values.
    const int inRoom = fitted(QStringLiteral("Money_in_room"), row.number(QStringLiteral("Money_in_room")) - amount);
    writeRow(table, row.rowid, {{QStringLiteral("Money_in_room"), inRoom}});
    transaction.commit();
}

QStringList bookCoinFields() {
    // Good and tarnished fields alternate for each coin; carryRemainingCoinsIntoStock uses these
    // positions as the indexes into stockAtSave.
    return {QStringLiteral("C1"), QStringLiteral("C1_Black"), QStringLiteral("C2"),  QStringLiteral("C2_Black"),
            QStringLiteral("C5"), QStringLiteral("C5_Black"), QStringLiteral("C10"), QStringLiteral("C10_Black")};
}

void carryRemainingCoinsIntoStock(const QList<qint64>* stockAtSave, bool zeroRemaining) {
    plat::Transaction transaction(plat::kMainAlias);
    const QString table = storedTable(kStockTable);
    const QStringList fields = bookCoinFields();
    const StoredRow remaining = readRow(table, fields, kRemainingRecord);
    const StoredRow stock = readRow(table, fields, 0);
    // Unlike the other routines, no first row is made here, so an empty table stops with this
    // error.
    if (stock.rowid < 0)
        throw plat::EDatabaseError(QStringLiteral("The room stock record does not exist"));
    QList<QPair<QString, int>> assignments;
    for (int i = 0; i < fields.size(); ++i) {
        const QString& f = fields.at(i);
        qint64 value = remaining.number(f);
        // A remaining field of zero leaves the stock field as it is stored.
        if (value == 0)
            continue;
        // With a snapshot, the carried value also keeps what the stock gained since the save:
        // remaining 300, stock 250 now and 200 at the save give 350. A missing snapshot entry
        // reads as 0.
        if (stockAtSave)
            value += stock.number(f) - stockAtSave->value(i);
        assignments.append({f, fitted(f, value)});
    }
    if (!assignments.isEmpty())
        writeRow(table, stock.rowid, assignments);
    // Skipped when the remaining record is the stock row itself (a one-row table), because zeroing
    // it would wipe the stock just written.
    if (zeroRemaining && remaining.rowid >= 0 && remaining.rowid != stock.rowid) {
        QList<QPair<QString, int>> zero;
        for (const QString& f : fields)
            zero.append({f, 0});
        zero.append({QStringLiteral("Total_BN"), 0});
        writeRow(table, remaining.rowid, zero);
    }
    transaction.commit();
}

int nextCountIndex() {
    const QString table = storedTable(QStringLiteral("Tbcount"));
    QVariant highest;
    plat::Database::runKeptRows(
        plat::kMainAlias, QStringLiteral("SELECT max(\"Index\") FROM %1").arg(plat::Database::quoteIdentifier(table)),
        {}, [&](plat::KeptRows& q) {
            if (q.next())
                highest = q.value(0);
        });
    // max over an empty table gives NULL, hence 1; otherwise a highest Index of 41 gives 42.
    if (!highest.isValid() || highest.isNull())
        return 1;
    return int(storedNumber(highest) + 1);
}

} // namespace ovex
