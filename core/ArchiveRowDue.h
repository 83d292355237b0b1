#pragma once

#include "core/RoomStock.h"

#include <QString>
#include <QVariantMap>

namespace ovex {

// A booth added to an archive table, or an archived row corrected, moves the room stock in the main file and
// writes the row in the archive file, and no single commit covers two files. The stock change therefore commits
// together with a record of the row's change (which archive table, which row, its values before and after); the
// row is then written, in a way that doing it twice leaves one row, the same row, and the record is cleared in a
// commit of its own. Whatever stops the program in between, the record is still there: the next addition or
// correction, or else the next start, writes the row and says so.

struct ArchiveRowChange {
    QString table;           // the archive table's stored name
    qint64 row = -1;         // the rowid of the row corrected; -1 for a row added at the table's end
    QString boothId;         // the booth of the row (a corrected row must still be that booth's)
    BoothCounts counts;      // the row's counts after the change; its amounts follow from them
    QVariantMap otherValues; // an added row's other fields
};

enum class ArchiveRowStored {
    Whole, // the stock change and the row
    RowDue // the stock change only: the row is written by the next addition or correction, or the next start
};

// Writes the rows that earlier actions left due, in their order, each as the action would have, and clears their
// records. Returns what the room is told of them, in Thai then English (empty when none was due). Raises what
// stopped it; that record and those after it stay. Needs no transaction open. An addition or correction calls it
// first, so that what it reads of the archive (the last Index, a row's counts) holds every earlier action.
QString writeDueArchiveRows();

// One addition or correction: in one commit of the main file the stock change and the record of the row's change,
// then the row. The stock moves by the counts of an added row, and for a corrected row by the difference against
// the counts the row holds at this commit. Raises what stopped it before that commit: nothing of the action is
// stored. Returns RowDue, the reason in *reason, when the stock change is stored and the row not yet (or its
// record not yet cleared). Needs no transaction open.
ArchiveRowStored changeArchiveRow(const ArchiveRowChange& change, QString* reason);

// Start-up: the rows an earlier run left due are written now. What the room is told is shown: the rows written as
// a warning, rows that still cannot be written as an error (their records stay for the next start). A database
// the start cannot read is told by the due archives' check before this one.
void finishDueArchiveRows();

} // namespace ovex
