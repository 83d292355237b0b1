#pragma once

// The two programs built from this tree differ only through the edition installed at start. This header lists
// what differs in the data steps and in the windows below the main window; shell/EditionWindows.h lists what
// differs in the main window and the job-start dialog, and installs both parts together. Every point where the
// second edition (Ovex_Link_Receive) does something else than the main edition (Ovex_Link) is one virtual of the
// two interfaces, with what each edition does. Nothing outside them asks which edition runs.
//
// Handlers that the second edition replaces whole return bool: true when the edition did the whole work, false
// when the shared code (the main edition's steps, beside it in its unit) goes on. Where the two editions share
// most steps, the shared code runs them and asks only the variant points.

#include "core/CountLimits.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "core/CountOutputs.h"

#include <memory>

class TDmQ740;

namespace plat {
class Table;
} // namespace plat

namespace ovex {

// A count row just appended, as the edition's count line records it: the counts are pieces, not values.
struct StoredCount {
    QString countDate;   // "yyyy/mm/dd"
    QString receiveDate; // the job's receive date
    QString serviceDate;
    QString routeName; // as stored in the row
    QString boothId;
    QString operatorCaption; // the operator ID caption, "ID: " followed by the ID
    BoothCounts counts;
};

// What a count correction writes outside the database: opened before anything is written, written once the
// corrected row is committed.
class CorrectionRecord {
public:
    virtual ~CorrectionRecord() = default;
    // Raises when the record cannot be written; the correction stays stored.
    virtual void write() = 0;
};

// How the bag receipt window treats the route's existing receipt and its own exit.
struct BagReceiptRules {
    // Main: the route change finds the route's receipt of the service date whatever its status, and finding one
    // disables save (one receipt per route and date). Second: only an open receipt is found and save stays enabled.
    bool oneReceiptPerRoute = true;
    // Main: No to the adjustment question puts back the amount shown when the route was chosen. Second: nothing.
    bool noRestoresAmount = true;
    // Main: Exit only closes. Second: Exit calls the bag list first.
    bool exitListsOpenReceipts = false;
};

// The job-start dialog's form.
struct JobStartForm {
    // Main: the receive date row above the service date row. Second: the service date row above.
    bool serviceDateAbove = false;
    // Main: the dialog opens over the main window. Second: centred on the desktop.
    bool centredOnDesktop = false;
};

// The route import window's two buttons.
struct RouteImportCaptions {
    QString search = QStringLiteral("ค้นหา");
    QString import = QStringLiteral("IMPORT");
};

class EditionBehaviour {
public:
    virtual ~EditionBehaviour() = default;

    // ---- Captions and start-up
    // Application name: "Ovex_Link" / "Ovex_Link_Receive".
    virtual QString programName() const = 0;
    // What the program is, and what it alone writes, for its --help. Main: the counting room's program. Second:
    // adds the money-receive and payout-return windows and writes a route count file per route and day.
    virtual QString commandLineSummary() const = 0;
    // Prefix of the service pane while a job runs: main "วันที่Service:", second "วันที่จัดเก็บ:" (both 14 characters).
    virtual QString servicePrefix() const = 0;
    // The working date found on an earlier day at start-up. Main: nothing. Second: every finished receipt of any
    // route and date deleted.
    virtual void newWorkingDay(TDmQ740& dm) = 0;

    // ---- Count pipeline
    // Receipt that accepts a count. Main: route, service date and receive date of the job. Second: route and
    // service date, whatever day the bags came.
    virtual QList<QPair<QString, QString>> countReceiptFilter(const TDmQ740& dm) const = 0;
    // Route and picker a saved count row stores; `bags` is the data module's count receipt cursor, on the receipt
    // the count selected. Main: the route as given, the picker of that receipt. Second: the route's first receipt found
    // by route alone (any date, any status), "-" when the route has none.
    virtual QString countRowRoute(plat::Table* bags, const QString& route, QString* picker) const = 0;
    // The line of an appended count row in a file of the room's, fixed inside the count's transaction and written
    // after its commit. Main: none (false). Second: its line in the route's count file of the day, the first line
    // after a job start (`newTextFile`) starting that file afresh.
    virtual bool countLine(const StoredCount& count, bool newTextFile, CountFileLine* line) = 0;

    // ---- Bag progress, route close and archive
    // A route's last bag counted, inside the count's transaction, before its route sum. Main: nothing. Second:
    // the archive of the count table recorded as due with the count, so that it is made even when the program
    // stops before routeCompleted.
    virtual void routeFinishing(TDmQ740& dm) { (void)dm; }
    // A route's last bag counted, after its count sheet. Main: the count query to its last row. Second: the count
    // table archived with every finished receipt deleted (a failure shown; the archive stays due), the open
    // receipts listed.
    virtual void routeCompleted(TDmQ740& dm) = 0;
    // Archive of the count table that a close recorded as due (the close's record says whether the route's
    // table of the day is reused, main, or a new one made every time, second). Afterwards the archive index
    // stays where the archive left it (main) or is on its last entry (second).
    virtual bool archiveLeavesIndexOnLast() const = 0;

    // ---- Bag panel and job
    // New job: before the dialog a finished receipt is deleted through the window's own cursor (main) or not
    // (second).
    virtual bool deletesFinishedReceiptBeforeJob() const = 0;
    // Clearing a pending count: the bag list back to the open receipts (main), or as it is (second).
    virtual bool clearingListsOpenReceipts() const = 0;

    // ---- Other windows
    // The bag receipt window's treatment of an existing receipt and of its exit.
    virtual BagReceiptRules bagReceiptRules() const = 0;
    // Count correction Save: the shared code rewrites the row and then prints the slip. The room stock is moved by
    // the change and the counters shown afresh (main), or never changed (second).
    virtual bool correctionMovesRoomStock() const = 0;
    // Main: nothing (nullptr). Second: the count file of today of the route in `row` opened for appending before
    // anything is written (it must exist, else plat::EInOutError and nothing is done); once the row is stored, a
    // line of `row` (its counts not used) with the nine counts as typed (`typedCounts`, C1 to BN1000).
    virtual std::unique_ptr<CorrectionRecord> openCorrectionRecord(const StoredCount& row,
                                                                   const QStringList& typedCounts) = 0;
    // The operator ID on a correction's slip: the caption without its first three characters, blanks trimmed
    // (main), or blanks and control characters trimmed (second).
    virtual QString correctionSlipOperatorId(const QString& operatorCaption) const = 0;
    // Escape in the banknote-count dialog: closes it (main) or does nothing wherever the focus is (second).
    virtual bool banknoteEscapeCloses() const = 0;
    // Closing the books window. Main: nothing. Second: the remaining coins carried into the current stock.
    virtual bool booksCarryRemainingOnClose() const = 0;
    // Route import buttons. Main: "ค้นหา" and "IMPORT". Second: "    ค้นหา" and "IMPORT ROUTE".
    virtual RouteImportCaptions routeImportCaptions() const = 0;
    // Row order and place of the job-start dialog.
    virtual JobStartForm jobStartForm() const = 0;
};

// The data steps of the edition the program runs as: the main edition's unless another was installed.
EditionBehaviour& edition();
// Installs the data steps of the edition; nullptr puts back the main edition's. Only ovex::installEdition
// (shell/EditionWindows.h) calls it, so that the window steps always come with them.
void installEditionBehaviour(std::unique_ptr<EditionBehaviour> behaviour);
// The main edition's data steps.
std::unique_ptr<EditionBehaviour> makeMainEditionBehaviour();

} // namespace ovex
