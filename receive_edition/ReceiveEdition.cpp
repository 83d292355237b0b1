/*
 * Builds the receive edition from two objects. One answers the shared code's data questions with
 * this edition's flags and forwards counts, corrections and route ends to the CountVariants and
 * receive_main routines. The other forwards main-window and job-start steps to receive_main.
 * makeEdition() hands both over as a pair.
 */
#include "receive_edition/ReceiveEdition.h"

#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "receive_edition/CountVariants.h"
#include "receive_edition/MainVariants.h"
#include "receive_edition/RouteCountFile.h"
#include "shell/EditionWindows.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"

namespace receive {

namespace {

// The second edition's data steps.
class ReceiveEdition final : public ovex::EditionBehaviour {
public:
    QString programName() const override { return QStringLiteral("Ovex_Link_Receive"); }
    QString commandLineSummary() const override {
        return QStringLiteral("The counting room's program (second edition): as Ovex_Link, with the money-receive and "
                              "payout-slip\nreturn windows; it also writes a route count file per route and day in "
                              "Data/.");
    }
    QString servicePrefix() const override { return receive_main::servicePrefix(); }

    // Finished receipts are deleted first and dm is told afterwards, so it sees the table as it is
    // after the deletion.
    void newWorkingDay(TDmQ740& dm) override {
        deleteFinishedReceipts();
        dm.receiptsChanged();
    }

    QList<QPair<QString, QString>> countReceiptFilter(const TDmQ740& dm) const override {
        // A bag of the route and service date whatever day it was received.
        return {{QStringLiteral("Pickup_date"), dm.job().pickupDate},
                {QStringLiteral("Route_name"), dm.booth().routeName}};
    }
    QString countRowRoute(plat::Table* bags, const QString& route, QString* picker) const override {
        return routeOfSavedCount(bags, route, picker);
    }
    // Always fills in a line and returns true, so every stored count is written to its route's
    // count file.
    bool countLine(const ovex::StoredCount& count, bool newTextFile, ovex::CountFileLine* line) override {
        *line = routeCountFileLine(count, newTextFile);
        return true;
    }

    void routeFinishing(TDmQ740&) override { receive_main::routeFinishing(); }
    void routeCompleted(TDmQ740& dm) override { receive_main::routeCompleted(&dm); }
    bool archiveLeavesIndexOnLast() const override { return true; }

    bool deletesFinishedReceiptBeforeJob() const override { return false; }
    bool clearingListsOpenReceipts() const override { return false; }

    // Starts from the default rules and sets three of them: more than one receipt per route is
    // allowed, noRestoresAmount is off and exitListsOpenReceipts is on.
    ovex::BagReceiptRules bagReceiptRules() const override {
        ovex::BagReceiptRules rules;
        rules.oneReceiptPerRoute = false;
        rules.noRestoresAmount = false;
        rules.exitListsOpenReceipts = true;
        return rules;
    }
    // Room stock is left alone. A correction is recorded instead as a line appended to the route's
    // count file of today.
    bool correctionMovesRoomStock() const override { return false; }
    std::unique_ptr<ovex::CorrectionRecord> openCorrectionRecord(const ovex::StoredCount& row,
                                                                 const QStringList& typedCounts) override {
        return receive::openCorrectionLine(row, typedCounts);
    }
    QString correctionSlipOperatorId(const QString& operatorCaption) const override {
        return routeCountOperatorId(operatorCaption);
    }
    bool banknoteEscapeCloses() const override { return false; }
    bool booksCarryRemainingOnClose() const override { return true; }
    ovex::RouteImportCaptions routeImportCaptions() const override {
        return {QStringLiteral("    ค้นหา"), QStringLiteral("IMPORT ROUTE")};
    }
    ovex::JobStartForm jobStartForm() const override {
        ovex::JobStartForm form;
        form.serviceDateAbove = true;
        form.centredOnDesktop = true;
        return form;
    }
};

// The second edition's steps in the main window and the job-start dialog.
class ReceiveEditionWindows final : public ovex::EditionWindows {
public:
    void installMainWindow(TfrmMain& w) override { receive_main::install(&w); }
    // The working date is updated before the pending-job check, and the open receipts and operator
    // panes are restored only after that check. The method returns true in every case.
    bool startUp(TfrmMain& w) override {
        w.updateWorkingDate();
        w.check_continue_job();
        receive_main::restoreAfterPendingCheck(&w);
        return true;
    }
    // The report command's route close is done entirely by btn_printClick, and true is returned
    // whatever that did.
    bool routeClose(TfrmMain& w) override {
        receive_main::btn_printClick(&w);
        return true;
    }
    void bagEditRouteClosing(TfrmMain& w) override { receive_main::routeClosing(&w); }
    void bagEditRouteClosed(TfrmMain& w) override {
        try {
            w.save_old_report();
        } catch (...) {
            // The route is closed; its archive stays due for the next completion, job start or start.
            DmQ740->QrCount->last();
            ovex::tellWriteFailure(ovex::WriteAction::RouteArchive,
                                   DmQ740->QrCount->fieldByName(QStringLiteral("Route_name")).asString(), &w);
        }
    }
    void showList(TfrmMain& w) override { receive_main::show_list(&w); }
    void listNewJobReceipts(TfrmMain& w) override { receive_main::listNewJobReceipts(&w); }
    void jobStartOkClicked(TfrmJobLogin& d) override {
        // One finished receipt goes with every OK click, whether the job starts or not.
        d.delete_first_finished();
    }
    // Money receive goes to the edition's own routine, which checks the administrator role itself.
    // True is returned in every case.
    bool moneyReceiveButton(TfrmMain& w) override {
        receive_main::SpeedButton4Click(&w);
        return true;
    }
};

} // namespace

// Pairs a new behaviour object with a new windows object; each call makes fresh ones.
ovex::Edition makeEdition() {
    return {std::make_unique<ReceiveEdition>(), std::make_unique<ReceiveEditionWindows>()};
}

} // namespace receive
