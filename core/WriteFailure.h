#pragma once

#include <QList>
#include <QString>

#include <functional>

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

// What a stored action sends out once its writes are committed. A failure of one of them loses nothing that is
// stored, so it is never told as "not stored": doing the action again would store the booth twice.
enum class AfterCommit {
    Slip,          // the count slip (its booth-type name read, then sent to the slip printer)
    CountLine,     // the second edition's line of a count in its route file, kept to be written at the next start
    CountLineLost, // a line of the route file that nothing writes later (a correction's, a route no file can name)
    Sheet,         // the count sheet of the route the action completed or closed; about: the route
};

// Gathers what failed after an action's commit and tells it in one box: first that the action is stored and is
// not to be done again, then each output that failed, why, and what to do; Thai first, then English.
class StoredOutputs {
public:
    StoredOutputs(WriteAction action, const QString& subject);
    // Runs one output; what it raises is kept to be told, and false returned.
    bool run(AfterCommit output, const std::function<void()>& step, const QString& about = QString());
    // Sends a slip: print raises, or returns false when the slip printer's open port did not take it. False when
    // the slip did not go out.
    bool printSlip(const std::function<bool()>& print);
    void failed(AfterCommit output, const QString& error, const QString& about = QString());
    // Empty when nothing failed.
    QString message() const;
    // The message in the error box, when something failed.
    void tell(QWidget* parent = nullptr) const;

private:
    struct Failure {
        AfterCommit output;
        QString error;
        QString about;
    };
    WriteAction m_action;
    QString m_subject;
    QList<Failure> m_failures;
};

} // namespace ovex
