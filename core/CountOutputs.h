#pragma once

#include <QString>

namespace ovex {

// What a stored count sends out after its commit: its line in a text file of the room's (the second edition's
// route count file) and its slip. Both can only follow the commit, so a crash between them leaves a stored count
// without them. The count therefore commits, with its row, a record of its line (fixed to the byte and to the
// place in the file) and of its slip still to go; the record is cleared once the slip is sent. A start finds the
// records an earlier run left: it writes the lines that did not reach their files and says which counts may have
// got no slip.

// A count's line, fixed before the count commits.
struct CountFileLine {
    QString path;
    QString text;       // the line with its line ending, written in code page 874
    qint64 offset = 0;  // the file's size when the line was fixed: where the line goes
    bool fresh = false; // the file starts afresh with this line
    QString refusal;    // why no file can take it (a route no file name may hold); raised when it is written
};

// Writes the line where it was fixed (the file started afresh with it, or appended at its end), the day folder
// made when missing (one level). Raises plat::EInOutError when it cannot be written.
void writeCountFileLine(const CountFileLine& line);

// Inside the count's transaction: records that the count's line and slip are still to go out. Returns the
// record's number.
qint64 noteCountOutputsDue(const QString& boothId, const QString& route, const CountFileLine& line);

// After the slip went out: the record cleared in a commit of its own, or, when the line did not reach its file,
// kept for the next start to write it (without naming the count as one without a slip). A slip the printer did
// not take keeps the record as it is, so that the next start names the count again. A failure is not told: the
// next start names the count as one that may have got no slip.
void countOutputsSent(qint64 record, bool lineWritten, bool slipSent = true);

// Start-up: writes the lines of stored counts that an earlier run did not get into their files and clears their
// records. Returns what the room must be told, in Thai then English (the counts that may have got no slip, the
// lines that still cannot be written), or an empty text.
QString finishCountOutputs();

} // namespace ovex
