/*
 * Turns a failed write into one message in Thai and English for the room, and collects the
 * failures of outputs that come after a write is already committed. writeFailureMessage joins what
 * was not stored (whatOf, by action and subject) with why and what to do (reasonOf, matched on the
 * lowercased error text). doneAtStart picks restarting over redoing for actions the start does
 * itself. rethrowWriteFailure and tellWriteFailure read the exception being handled, so they
 * belong inside a catch handler, and a plat::EConvertError passes through unchanged. StoredOutputs
 * runs each output step, records what throws or is refused, and its message() starts with what was
 * stored, then each failed output.
 */
#include "core/WriteFailure.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QStringList>

#include <exception>

namespace ovex {

namespace {

// The same text in both languages; every message puts the Thai parts before the English ones.
struct Words {
    QString thai;
    QString english;
};

// Why, in words the room understands, and what to do about it. The file checks of the database layer already say
// it in plain English (removed or replaced file), so their text is the English reason itself.
struct Reason {
    Words why;
    Words todo;
};

// What to do after the reason is put right: the action again, or, for what the start does, the start again.
Words again(bool atStart) {
    // A failure of what the start does is put right by the next start, so the advice becomes a
    // restart instead of a repeat.
    if (atStart)
        return {QStringLiteral("เปิดโปรแกรมใหม่"), QStringLiteral("restart the program")};
    return {QStringLiteral("ทำรายการนี้ใหม่"), QStringLiteral("do it again")};
}

// The tests run in order on the lowercased error, and the first match wins: an error such as
// "database or disk is full" contains both "full" and "disk", and it is reported as a full disk
// because that test comes first.
Reason reasonOf(const QString& error, bool atStart) {
    const QString e = error.toLower();
    const Words redo = again(atStart);
    // Both phrases count only together with "database file"; the English reason is then the error
    // text itself and the English advice stays empty.
    if (e.contains(QLatin1String("database file")) &&
        (e.contains(QLatin1String("no longer there")) || e.contains(QLatin1String("was replaced"))))
        return {{QStringLiteral("ไฟล์ฐานข้อมูลถูกลบหรือถูกแทนที่ระหว่างที่โปรแกรมทำงาน"), error},
                {QStringLiteral("ปิดโปรแกรมแล้วเปิดใหม่เมื่อไฟล์กลับมาอยู่ที่เดิม"), QString()}};
    if (e.contains(QLatin1String("full")))
        return {{QStringLiteral("ดิสก์เต็ม"), QStringLiteral("the disk is full (%1)").arg(error)},
                {QStringLiteral("ทำที่ว่างบนดิสก์แล้ว") + redo.thai,
                 QStringLiteral("Make room on the disk, then %1.").arg(redo.english)}};
    // Any other mention of a disk, "disk I/O error" for one, lands here.
    if (e.contains(QLatin1String("i/o error")) || e.contains(QLatin1String("disk")))
        return {{QStringLiteral("เขียนข้อมูลลงดิสก์ไม่ได้"), QStringLiteral("the disk could not be written (%1)").arg(error)},
                {QStringLiteral("ตรวจสอบดิสก์แล้ว") + redo.thai,
                 QStringLiteral("Check the disk, then %1.").arg(redo.english)}};
    // A lock or busy timeout: the advice is to wait, then repeat or restart.
    if (e.contains(QLatin1String("locked")) || e.contains(QLatin1String("busy")))
        return {{QStringLiteral("ฐานข้อมูลกำลังถูกใช้โดยโปรแกรมอื่น"),
                 QStringLiteral("the database is busy with another program (%1)").arg(error)},
                {QStringLiteral("รอสักครู่แล้ว") + redo.thai, QStringLiteral("Wait a moment, then %1.").arg(redo.english)}};
    // Nothing matched: the raw error is the reason, with advice to call the administrator if the
    // repeat fails too.
    if (atStart)
        return {{QStringLiteral("เกิดข้อผิดพลาด"), error},
                {QStringLiteral("ตรวจสอบแฟ้มฐานข้อมูลและดิสก์แล้วเปิดโปรแกรมใหม่ หากยังไม่ได้ให้แจ้งผู้ดูแลระบบ"),
                 QStringLiteral("Check the database files and the disk, then restart the program; if it fails again, "
                                "call the administrator.")}};
    return {{QStringLiteral("เกิดข้อผิดพลาด"), error},
            {QStringLiteral("ทำรายการนี้ใหม่ หากยังไม่ได้ให้แจ้งผู้ดูแลระบบ"),
             QStringLiteral("Do it again; if it fails again, call the administrator.")}};
}

// The actions the start does on its own: what puts their failure right is the next start.
bool doneAtStart(WriteAction action) {
    // A stored action whose archived row is still due is not done again either: the next start writes the row.
    return action == WriteAction::DueArchive || action == WriteAction::DueArchiveCheck ||
           action == WriteAction::WorkingDate || action == WriteAction::ArchiveRowDue ||
           action == WriteAction::DueArchiveRow;
}

// What was (not) stored, by action.
Words whatOf(WriteAction action, const QString& subject) {
    // subject is a booth for most actions, a route for the route ones, and for RouteImport the
    // number of rows that were stored.
    switch (action) {
    case WriteAction::Count:
    case WriteAction::HandEntry:
    case WriteAction::MoneyReceipt:
        return {QStringLiteral("ไม่ได้บันทึกการนับของตู้ %1 โปรดนับตู้นี้ใหม่").arg(subject),
                QStringLiteral("The count of booth %1 was not stored").arg(subject)};
    case WriteAction::RoomReceipt:
        return {QStringLiteral("ไม่ได้บันทึกเงินเข้าห้องเหรียญ ยอดเงินในห้องยังเท่าเดิม โปรดบันทึกรายการนี้ใหม่"),
                QStringLiteral("The money for the coin room was not stored; the room stock stays as it was")};
    case WriteAction::CountCorrection:
        return {QStringLiteral("ไม่ได้บันทึกการแก้ไขการนับของตู้ %1 ข้อมูลเดิมยังอยู่ครบ").arg(subject),
                QStringLiteral("The correction of booth %1 was not stored; the count stays as it was").arg(subject)};
    case WriteAction::Payout:
        return {QStringLiteral("ไม่ได้บันทึกการจ่ายเงิน ยอดเงินในห้องยังเท่าเดิม"),
                QStringLiteral("The payout was not stored; the room stock stays as it was")};
    case WriteAction::BooksNewDay:
        return {QStringLiteral("ยังไม่ได้เริ่มวันใหม่ ยอดเหรียญยังเท่าเดิม"),
                QStringLiteral("The new day was not started; the stock stays as it was")};
    case WriteAction::BooksSave:
        return {QStringLiteral("ไม่ได้บันทึกรายการของวัน ข้อมูลเดิมยังอยู่ครบ"),
                QStringLiteral("The day's entries were not stored; the books stay as they were")};
    case WriteAction::BooksReset:
        return {QStringLiteral("ไม่ได้ล้างรายการ ข้อมูลเดิมยังอยู่ครบ"),
                QStringLiteral("The entries were not reset; the books stay as they were")};
    case WriteAction::BooksClose:
        return {QStringLiteral("ไม่ได้ยกยอดเหรียญคงเหลือ ยอดเหรียญยังเท่าเดิม"),
                QStringLiteral("The remaining coins were not carried over; the stock stays as it was")};
    case WriteAction::Clear:
        return {QStringLiteral("ไม่ได้ล้างงานค้างนับ รายการนับยังอยู่ครบ"),
                QStringLiteral("The pending counts were not cleared; every count row stays")};
    case WriteAction::JobStart:
        return {QStringLiteral("ยังไม่ได้เริ่มงานใหม่ งานเดิมยังอยู่ครบ"),
                QStringLiteral("The new job did not start; the last job stays as it was")};
    // subject here is the count of rows stored before the failure, so "12" reads as 12 rows kept.
    case WriteAction::RouteImport:
        return {QStringLiteral("นำเข้า Route ได้ %1 แถว แถวที่เหลือไม่ได้บันทึก").arg(subject),
                QStringLiteral("The route import stored %1 row(s); the rest was not stored").arg(subject)};
    case WriteAction::RouteClose:
        return {QStringLiteral("ยังไม่ได้ปิด Route %1 ไม่มีสิ่งใดถูกบันทึก").arg(subject),
                QStringLiteral("Route %1 was not closed; nothing of the close was stored").arg(subject)};
    case WriteAction::BagEdit:
        return {QStringLiteral("ไม่ได้บันทึกการแก้ไขจำนวนถุงของ Route %1 จำนวนถุงยังเท่าเดิม").arg(subject),
                QStringLiteral("The bag count of route %1 was not changed; it stays as it was").arg(subject)};
    // The close itself stood; only the copy of its counts is put off until a later job start,
    // Clear or program start.
    case WriteAction::RouteArchive:
        return {QStringLiteral("ปิด Route %1 แล้ว แต่ยังเก็บรายการนับเข้าประวัติไม่ได้ "
                               "โปรแกรมจะเก็บให้เมื่อเริ่มงานใหม่ ล้างงานค้างนับ หรือเปิดโปรแกรมครั้งถัดไป")
                    .arg(subject),
                QStringLiteral("Route %1 is closed, but its counts could not be archived yet; the archive will be "
                               "made at the next job start, \"Clear\" or program start")
                    .arg(subject)};
    case WriteAction::DueArchive:
        return {QStringLiteral("ยังไม่ได้เก็บข้อมูลการนับของสาย %1 ที่ปิดแล้ว ลงแฟ้มข้อมูลเก่า ข้อมูลการนับยังอยู่ครบในระบบ "
                               "โปรแกรมจะเก็บให้เมื่อเปิดโปรแกรม และก่อนเริ่มงานใหม่หรือ Clear")
                    .arg(subject),
                QStringLiteral("The archive of closed route %1 is not made yet; its counts are kept in the count "
                               "table, and the archive is made at the next start, and before a new job or \"Clear\" "
                               "empties the count table")
                    .arg(subject)};
    case WriteAction::DueArchiveCheck:
        return {QStringLiteral("อ่านฐานข้อมูลไม่ได้ จึงไม่รู้ว่ามีข้อมูลการนับของสายที่ปิดแล้วที่ยังไม่ได้เก็บลงแฟ้มข้อมูลเก่าหรือไม่"),
                QStringLiteral("The database could not be read to know whether a closed route's archive is still "
                               "to be made")};
    case WriteAction::WorkingDate:
        return {QStringLiteral("ยังไม่ได้บันทึกวันทำงานของวันนี้ ข้อมูลอื่นยังอยู่ครบ "
                               "โปรแกรมจะบันทึกให้เมื่อเปิดโปรแกรมครั้งถัดไป"),
                QStringLiteral("Today's working date was not stored; nothing else was changed, and the date is "
                               "stored at the next program start")};
    case WriteAction::ArchiveAddition:
        return {QStringLiteral("ไม่ได้บันทึกการเพิ่มรายการของตู้ %1 แฟ้มข้อมูลเก่าและยอดเงินในห้องยังเท่าเดิม").arg(subject),
                QStringLiteral("The addition of booth %1 was not stored; the archive and the room stock stay as "
                               "they were")
                    .arg(subject)};
    case WriteAction::ArchiveCorrection:
        return {
            QStringLiteral("ไม่ได้บันทึกการแก้ไขรายการของตู้ %1 ในแฟ้มข้อมูลเก่า รายการเดิมและยอดเงินในห้องยังเท่าเดิม").arg(subject),
            QStringLiteral("The correction of booth %1 in the archive was not stored; the archived row and the "
                           "room stock stay as they were")
                .arg(subject)};
    case WriteAction::ArchiveRowDue:
        return {QStringLiteral("บันทึกเงินของตู้ %1 เข้ายอดเงินในห้องแล้ว แต่ยังเขียนรายการลงแฟ้มข้อมูลเก่าไม่เสร็จ "
                               "ไม่ต้องบันทึกซ้ำ โปรแกรมจะเขียนให้เมื่อเพิ่มหรือแก้ไขรายการครั้งถัดไป หรือเมื่อเปิดโปรแกรมครั้งถัดไป")
                    .arg(subject),
                QStringLiteral("The money of booth %1 is in the room stock, but its archived row could not be "
                               "finished yet; do not save it again: the row is written at the next archive addition "
                               "or correction, or at the next program start")
                    .arg(subject)};
    case WriteAction::DueArchiveRow:
        return {QStringLiteral("ยังเขียนรายการของตู้ %1 ลงแฟ้มข้อมูลเก่าไม่เสร็จ เงินของรายการเหล่านี้อยู่ในยอดเงินในห้องแล้ว "
                               "โปรแกรมจะเขียนให้เมื่อเพิ่มหรือแก้ไขรายการครั้งถัดไป หรือเมื่อเปิดโปรแกรมครั้งถัดไป")
                    .arg(subject),
                QStringLiteral("The archived rows of booth %1 are not written yet; their money is in the room stock "
                               "already, and the rows are written at the next archive addition or correction, or at "
                               "the next program start")
                    .arg(subject)};
    }
    // Reached only for a value outside the cases above; both texts are then empty.
    return {};
}

// A text written for the room already (a refusal of the stock's limits, say) says why and what in both languages.
bool saidForTheRoom(const QString& text) {
    // Any character of the Thai block U+0E00 to U+0E7F means the text was written for the room and
    // already carries its own Thai and English.
    for (const QChar c : text)
        if (c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F)
            return true;
    return false;
}

} // namespace

QString writeFailureMessage(WriteAction action, const QString& error, const QString& subject) {
    const Words what = whatOf(action, subject);
    // Such a text is appended as it is after the English "what", with no reason or advice added.
    if (saidForTheRoom(error))
        return QStringLiteral("%1\r\n%2: %3").arg(what.thai, what.english, error);
    // For example, WorkingDate failing with "database is locked" advises waiting, then restarting
    // the program rather than redoing the entry.
    const Reason reason = reasonOf(error, doneAtStart(action));
    // Only the removed or replaced database file leaves the English advice empty; its Thai advice
    // is still shown.
    if (reason.todo.english.isEmpty())
        return QStringLiteral("%1\r\nสาเหตุ: %2 %3\r\n%4: %5")
            .arg(what.thai, reason.why.thai, reason.todo.thai, what.english, reason.why.english);
    // Thai first (what, then why and what to do), then the same in English.
    return QStringLiteral("%1\r\nสาเหตุ: %2 %3\r\n%4: %5. %6")
        .arg(what.thai, reason.why.thai, reason.todo.thai, what.english, reason.why.english, reason.todo.english);
}

// Must run inside a catch handler: the bare throw rethrows the exception being handled, and with
// none the program terminates. Every exception other than plat::EConvertError leaves as a
// plat::EDatabaseError carrying the composed message, so callers no longer see the original type.
void rethrowWriteFailure(WriteAction action, const QString& subject) {
    try {
        throw;
    } catch (const plat::EConvertError&) {
        throw;
    } catch (...) {
        // The message is read inside this handler, while the original exception is still the one
        // being handled.
        throw plat::EDatabaseError(writeFailureMessage(action, plat::currentExceptionMessage(), subject));
    }
}

void tellWriteFailure(WriteAction action, const QString& subject, QWidget* parent) {
    // Outside a catch handler there is no current exception, and nothing is shown.
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        // Rethrown only to learn its type: a conversion error is shown with its own message, not
        // worded as a write failure.
        std::rethrow_exception(current);
    } catch (const plat::EConvertError& e) {
        plat::ShowError(e.message(), parent);
        return;
    } catch (...) {
    }
    // Once the inner handler has ended, the caller's exception is current again, so its message is
    // the one composed here.
    plat::ShowError(writeFailureMessage(action, plat::currentExceptionMessage(), subject), parent);
}

namespace {

// The action stored, by action.
Words storedOf(WriteAction action, const QString& subject) {
    // Only the listed actions have their own wording; every other action says generically that it
    // is stored and must not be done again.
    switch (action) {
    case WriteAction::Count:
    case WriteAction::HandEntry:
    case WriteAction::MoneyReceipt:
        return {QStringLiteral("บันทึกการนับของตู้ %1 ไว้แล้ว ไม่ต้องนับตู้นี้ใหม่").arg(subject),
                QStringLiteral("The count of booth %1 is stored: do not count it again.").arg(subject)};
    case WriteAction::CountCorrection:
        return {QStringLiteral("บันทึกการแก้ไขการนับของตู้ %1 ไว้แล้ว ไม่ต้องแก้ไขซ้ำ").arg(subject),
                QStringLiteral("The correction of booth %1 is stored: do not correct it again.").arg(subject)};
    case WriteAction::RouteClose:
        return {QStringLiteral("ปิด Route %1 แล้ว").arg(subject), QStringLiteral("Route %1 is closed.").arg(subject)};
    case WriteAction::ArchiveAddition:
        return {QStringLiteral("เพิ่มรายการของตู้ %1 ลงข้อมูลเก่าไว้แล้ว ไม่ต้องบันทึกซ้ำ").arg(subject),
                QStringLiteral("The row of booth %1 is stored in the archive: do not save it again.").arg(subject)};
    default:
        break;
    }
    return {QStringLiteral("บันทึกรายการนี้ไว้แล้ว ไม่ต้องทำซ้ำ"), QStringLiteral("It is stored: do not do it again.")};
}

// An output that failed: what, why, what to do.
Words failedOutput(WriteAction action, AfterCommit output, const QString& error, const QString& about) {
    // A slip the printer's port did not take: said as the device's fault, not the disk's.
    const Words why = error.isEmpty() ? Words{QStringLiteral("เครื่องพิมพ์สลิปไม่รับข้อมูล โปรดตรวจสอบสายและเครื่องพิมพ์"),
                                              QStringLiteral("the slip printer did not take it; check its cable "
                                                             "and power")}
                                      : reasonOf(error, false).why;
    // An empty error means the printer refused the slip without throwing, so the reason names the
    // printer; any other error is worded by reasonOf, whose advice is not used here.
    switch (output) {
    case AfterCommit::Slip:
        // An archived row has no count correction to print its slip again from; its figures stay in the archive.
        if (action == WriteAction::ArchiveAddition)
            return {QStringLiteral("แต่ยังไม่ได้พิมพ์สลิป (สาเหตุ: %1) ดูตัวเลขของรายการได้จากหน้ารายงานข้อมูลเก่า").arg(why.thai),
                    QStringLiteral("Its slip was not printed (%1). Its figures are in the archive report.")
                        .arg(why.english)};
        return {QStringLiteral("แต่ยังไม่ได้พิมพ์สลิป (สาเหตุ: %1) พิมพ์สลิปใหม่ได้จากหน้าแก้ไขข้อมูล: "
                               "ดับเบิลคลิกแถวของตู้นี้ในตาราง แล้วกด Save โดยไม่ต้องแก้ตัวเลข")
                    .arg(why.thai),
                QStringLiteral("Its slip was not printed (%1). Print it again from the count correction: double-click "
                               "the booth's row in the grid, then Save without changing the counts.")
                    .arg(why.english)};
    // CountLine is written at the next start, whereas CountLineLost has no later write and sends
    // the user to the administrator.
    case AfterCommit::CountLine:
        return {QStringLiteral("แต่ยังเขียนบรรทัดการนับลงแฟ้มของสายไม่ได้ (สาเหตุ: %1) "
                               "โปรแกรมจะเขียนให้เมื่อเปิดโปรแกรมครั้งถัดไป")
                    .arg(why.thai),
                QStringLiteral("Its line could not be written to the route file (%1); the program writes it at its "
                               "next start.")
                    .arg(why.english)};
    case AfterCommit::CountLineLost:
        return {QStringLiteral("แต่เขียนบรรทัดลงแฟ้มของสายไม่ได้ (สาเหตุ: %1) โปรดแจ้งผู้ดูแลระบบ").arg(why.thai),
                QStringLiteral("Its line could not be written to the route file (%1); tell the administrator.")
                    .arg(why.english)};
    // For a sheet, about carries the route; it fills the first placeholder and the reason fills
    // the second.
    case AfterCommit::Sheet:
        return {QStringLiteral("Route %1 ครบแล้วและบันทึกไว้แล้ว แต่แสดงรายงานสรุปการนับไม่ได้ (สาเหตุ: %2) "
                               "เปิดรายงานอีกครั้งได้จากปุ่ม Report หรือหน้ารายงานข้อมูลเก่า")
                    .arg(about, why.thai),
                QStringLiteral("Route %1 is complete and stored, but its count sheet could not be shown (%2). Show it "
                               "again with the \"Report\" tool button or from the archive report.")
                    .arg(about, why.english)};
    }
    // Reached only for a value outside the cases above; both texts are then empty.
    return {};
}

} // namespace

// The action and subject fix the "stored" opening line of message() for every failure recorded
// later.
StoredOutputs::StoredOutputs(WriteAction action, const QString& subject) : m_action(action), m_subject(subject) {}

// Any exception from step is caught and recorded, not rethrown, because the write it follows is
// already committed; false tells the caller the output did not happen.
bool StoredOutputs::run(AfterCommit output, const std::function<void()>& step, const QString& about) {
    try {
        step();
        return true;
    } catch (...) {
        failed(output, plat::currentExceptionMessage(), about);
    }
    return false;
}

// Two ways to fail: print throws, which run records with its message, or it returns false, which
// is recorded here with an empty error that failedOutput words as the printer's fault. Returns
// whether the slip was sent.
bool StoredOutputs::printSlip(const std::function<bool()>& print) {
    bool sent = false;
    // A throw is already recorded by run, so returning here keeps it from being recorded twice.
    if (!run(AfterCommit::Slip, [&] { sent = print(); }))
        return false;
    if (!sent)
        failed(AfterCommit::Slip, QString());
    return sent;
}

// Failures keep their order and are never merged, so the same output failing twice gives two
// lines.
void StoredOutputs::failed(AfterCommit output, const QString& error, const QString& about) {
    m_failures.append({output, error, about});
}

// Empty when nothing failed. All Thai lines come first, then all English ones: a Count of booth 7
// whose slip and count line both failed gives three Thai lines (stored, slip, line) followed by
// the same three in English.
QString StoredOutputs::message() const {
    if (m_failures.isEmpty())
        return QString();
    const Words stored = storedOf(m_action, m_subject);
    QStringList thai{stored.thai};
    QStringList english{stored.english};
    for (const Failure& f : m_failures) {
        const Words what = failedOutput(m_action, f.output, f.error, f.about);
        thai.append(what.thai);
        english.append(what.english);
    }
    return (thai + english).join(QStringLiteral("\r\n"));
}

// Shows nothing when every output succeeded.
void StoredOutputs::tell(QWidget* parent) const {
    if (!m_failures.isEmpty())
        plat::ShowError(message(), parent);
}

} // namespace ovex
