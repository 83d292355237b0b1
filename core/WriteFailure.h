#pragma once

#include <QString>

class QWidget;

namespace ovex {

// The actions of the counting room that write money or the job's state. Each failure of one is told by the same
// routine, so the room reads, for every action, what was not stored (or what was, and what is left), why, and
// what to do next: first in Thai, then in English.
enum class WriteAction {
    Count,           // subject: the booth ID
    HandEntry,       // subject: the booth ID
    MoneyReceipt,    // money from a bag; subject: the booth ID
    RoomReceipt,     // money straight into the coin room
    CountCorrection, // subject: the booth ID
    Payout,
    BooksNewDay,
    BooksSave,
    BooksReset,
    BooksClose, // the second edition's carry-over when the books window closes
    Clear,
    JobStart,
    RouteImport,  // subject: the number of rows stored before the failure
    RouteClose,   // subject: the route
    BagEdit,      // a received bag count changed in the main window's bag panel; subject: the route
    RouteArchive, // the route is closed, only its archive failed; subject: the route
    // What the start does before the sign-in and after it.
    DueArchive,      // the archives a close left due; subject: their routes and days
    DueArchiveCheck, // the database could not be read to know whether an archive is due
    WorkingDate,     // the record of the working day, with what a new day clears out
    // A booth added to an archive table, and an archived row corrected: nothing of either stored; subject: the booth.
    ArchiveAddition,
    ArchiveCorrection,
    // Either of them with its money in the room stock, only the archived row still to be written; subject: the booth.
    ArchiveRowDue,
    // What the start does: the archived rows such actions left to write; subject: their booths and archives.
    DueArchiveRow,
};

// The text told when the action failed with error (the message of the error raised). The error is put in plain
// words where it is one the room can act on (a full disk, a disk that cannot be written, a database file that
// was removed or replaced, a database busy with another program); the engine's own text follows in brackets.
QString writeFailureMessage(WriteAction action, const QString& error, const QString& subject = QString());

// Inside a catch block: tells the exception being handled as a failure of the action, in the error box. A
// conversion error (a text that is no number, told by its own message) is shown as it stands.
void tellWriteFailure(WriteAction action, const QString& subject = QString(), QWidget* parent = nullptr);

// Inside a catch block, for a handler whose caller shows what it raises: raises the exception being handled again,
// a conversion error as it stands, any other as plat::EDatabaseError with writeFailureMessage's text.
[[noreturn]] void rethrowWriteFailure(WriteAction action, const QString& subject = QString());

} // namespace ovex
