#pragma once

#include "core/CountLimits.h"

#include <QString>
#include <QtGlobal>

namespace ovex {

// The coin room's current stock is record 0 (the first row in table order) of tbMoney_in_room. Every change of
// it goes through the routines below: each reads the stored row and writes it back inside one transaction
// (joining the caller's), so a change that another window or another program stored since a dataset last read
// the row is kept, never overwritten by an older copy.

// Baht to add to each field of the stock (negative amounts lower it).
struct StockChange {
    qint64 c1 = 0, c2 = 0, c5 = 0, c10 = 0;                     // good coins of 1, 2, 5 and 10 baht
    qint64 c1Black = 0, c2Black = 0, c5Black = 0, c10Black = 0; // tarnished coins
    qint64 notes = 0;                                           // Total_BN
};

// The stock as stored after a change.
struct StockValues {
    int c1 = 0, c2 = 0, c5 = 0, c10 = 0;
    int notes = 0;       // Total_BN
    int moneyInRoom = 0; // Money_in_room and Amount: c1 + c2 + c5 + c10 + notes
    int coinValue() const { return c1 + c2 + c5 + c10; }
};

// The change that a booth's counts bring (negative counts lower the stock): each coin field gains its value,
// Total_BN the notes' value.
StockChange stockChangeOfCounts(const BoothCounts& counts);

// Adds the change to the stored stock and then writes Money_in_room and Amount as C1 + C2 + C5 + C10 + Total_BN
// of the new values (tarnished coins are not part of them); tarnished-coin fields are written only when their
// change is not zero. A table without rows gets its first row. Raises EDatabaseError when a new value would not
// fit the stored 32-bit fields (nothing is written then), EConvertError when a field read holds no number.
StockValues addToRoomStock(const StockChange& change);

// Lowers only Money_in_room of the stored stock by amount (the accounting payout).
void lowerMoneyInRoom(qint64 amount);

// The books' new day: every good- or tarnished-coin field of the stored remaining record (record 5, or the last
// one of a shorter table) that is not 0 replaces the same field of the stock; notes and totals are not carried.
void carryRemainingCoinsIntoStock();

// The Index of a newly appended count row: one more than the largest Index stored in Tbcount, 1 when it has
// none. Read from the table itself, so rows appended through other cursors are counted.
int nextCountIndex();

} // namespace ovex
