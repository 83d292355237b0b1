#pragma once

#include <QString>

namespace ovex {

// The archive of a closed route spans two database files, which no single commit covers. A close therefore
// commits its own writes in the main file together with a record that the archive is due; the archive table is
// then written in the archive file, and one more commit of the main file adds its index entry, names it in the
// close's route sum and clears the record. Whatever stops the program in between, the record is still there at
// the next start, and the archive is made then from the count table, which nothing has changed since.

struct ArchiveDue {
    // Route and day the index entry is made for.
    QString route;
    QString day;
    // Reuse the entry of the same route and day when there is one (else a new number every time).
    bool reuseDayEntry = false;
};

// Records the archive as due. Called inside the close's open transaction of the main file, before the close's
// route sum is appended (that row is the one that gets the archive number). A record left by an earlier close
// whose archive could not be made is replaced: the new archive holds the same job's rows.
void noteArchiveDue(const ArchiveDue& due);

// True when an archive is due.
bool archiveDue();

// Makes the due archive: the archive table first, then the index entry, the number in the route sum and the
// record cleared in one commit. Returns the archive number, or 0 when nothing is due. Raises the database or
// conversion error that stopped it; the record then stays for the next attempt. Needs no transaction open.
int makeDueArchive();

// True when the count table holds rows that no archive holds (counted after its last archive, or never archived).
bool countRowsOutsideArchive();

// Before the count table is cleared: makes an archive that is due, then, when rows are still in no archive, makes
// one more archive of the count table as a late archive does (the last row's route, the day given, a new archive
// number). Returns the number of that last archive, 0 when none was needed. Raises what stopped it; nothing of
// the count table is changed then. Needs no transaction open.
int archiveCountRowsOutsideArchive(const QString& day);

// Deletes every count row, and with them the note of which rows are archived. Runs inside the caller's
// transaction, which makes it one with the rest of the caller's action.
void emptyCountTable();

// Start-up: an archive left due by a run that ended before making it is made now. A failure is shown and the
// record kept for the next attempt.
void finishInterruptedArchive();

} // namespace ovex
