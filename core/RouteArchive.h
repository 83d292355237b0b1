#pragma once

#include <QString>

namespace ovex {

// The archive of a closed route spans two database files, which no single commit covers. A close therefore
// commits its own writes in the main file together with a record that the archive is due; the archive table is
// then written in the archive file, and one more commit of the main file adds its index entry, names it in the
// close's route sum and marks the record made. Whatever stops the program in between, the record is still there
// at the next start, and the archive is made then.
//
// The record fixes which rows the archive holds: the closed route's rows of the count table at the close's commit
// (count rows get ever higher rowids while the table is not emptied, and it is emptied only after every due
// archive was made). A late archive copies exactly those, whatever was counted since. Each close keeps its own
// record; they are made in the order of the closes. Rows of other routes stay in the count table, in no archive,
// until their own route closes or the table is emptied, which archives them first.

struct ArchiveDue {
    // Route and day the index entry is made for.
    QString route;
    QString day;
    // Reuse the entry of the same route and day when there is one (else a new number every time).
    bool reuseDayEntry = false;
};

// Records the archive as due with the route's count rows there are now. Called inside the close's open
// transaction of the main file, before the close's route sum is appended (that row is the one that gets the
// archive number).
void noteArchiveDue(const ArchiveDue& due);

// True when the count table holds rows that no archive holds (counted after its last archive, or never archived).
bool countRowsOutsideArchive();

// Before the count table is cleared: makes every archive that is due, then, when rows are still in no archive,
// makes one more archive of those rows as a late archive does (named by the last of them's route and the day
// given, a new archive number). Returns the number of that last archive, 0 when none was needed. Raises what
// stopped it; nothing of the count table is changed then. Needs no transaction open.
int archiveCountRowsOutsideArchive(const QString& day);

// Deletes every count row, and with them the note of which rows are archived. Runs inside the caller's
// transaction, which makes it one with the rest of the caller's action.
void emptyCountTable();

// True when an archive is due.
bool archiveDue();

// Makes every due archive, in the order of the closes: for each the archive table first, then the index entry,
// the number in the route sum and the record marked made in one commit. Returns the number of the last archive
// made, or 0 when nothing was due. Raises the database or conversion error that stopped it; its record and those
// after it stay for the next attempt. Needs no transaction open.
int makeDueArchive();

// Start-up: the archives left due by an earlier run are made now. Returns what the room must be told, in Thai then
// English, when one cannot be made or the database cannot be read to know (empty when all is well); every record
// stays for the next start.
QString finishDueArchives();

// finishDueArchives(), its text shown in the error box.
void finishInterruptedArchive();

} // namespace ovex
