// New job and job start.
#include "core/Edition.h"
#include "core/Rollback.h"
#include "core/RouteArchive.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "shell/EditionWindows.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>

void TfrmMain::wireJobCommands() {
    connect(menu_newjob, &QAction::triggered, this, &TfrmMain::menu_newjobClick);
}

void TfrmMain::menu_newjobClick() {
    const JobSnapshot before = jobSnapshot();
    FJobStarted = false;

    // A finished receipt is of no more use to the counting room. The window's own cursor searches within the
    // filter it last had (the closed route's receipt after a route close), as it stands in the table now.
    if (ovex::edition().deletesFinishedReceiptBeforeJob()) {
        try {
            deleteFinishedReceipt();
        } catch (...) {
            try {
                TbBag->refresh();
            } catch (...) {
            }
            ovex::tellWriteFailure(ovex::WriteAction::JobStart, QString(), this);
            return;
        }
    }

    if (!runJobStart(before, this))
        return;

    Label4->setText(QStringLiteral("-"));
    Label5->setText(QStringLiteral("0"));
    Label7->setText(QStringLiteral("0"));
    Label9->setText(QStringLiteral("0"));
    ovex::editionWindows().listNewJobReceipts(*this);
    // The next close of each route archives again.
    FReportSaved.clear();
}

bool TfrmMain::startJob(QWidget* parent) {
    return runJobStart(jobSnapshot(), parent);
}

bool TfrmMain::runJobStart(const JobSnapshot& before, QWidget* parent) {
    FJobStarted = false;
    frmJobLogin = new TfrmJobLogin(parent);
    frmJobLogin->exec(); // frees itself when it closes
    return FJobStarted && storeStartedJob(before);
}

TfrmMain::JobSnapshot TfrmMain::jobSnapshot() const {
    JobSnapshot s;
    s.job = DmQ740->job();
    s.serviceDate = FServiceDate;
    s.bagReceived = FBagReceived;
    s.bagCounted = FBagCounted;
    s.jobStarted = FJobStarted;
    s.serviceCaption = disp_receive_date->caption();
    s.operatorIdCaption = disp_opt_id->caption();
    s.operatorNameCaption = disp_opt_name->caption();
    return s;
}

bool TfrmMain::storeStartedJob(const JobSnapshot& before) {
    TDmQ740* dm = DmQ740;
    try {
        // What a close left due is archived from the old job's rows before they go, and so are the rows of routes
        // not closed, which no archive holds.
        ovex::archiveCountRowsOutsideArchive(plat::dateText(plat::Clock::today()));
        plat::Transaction transaction(plat::kMainAlias);
        // The finished receipt that the dialog clears out as it closes goes with the job it started.
        plat::Database::run(plat::kMainAlias,
                            QStringLiteral("DELETE FROM TbBagRcv WHERE rowid = (SELECT min(rowid) FROM TbBagRcv "
                                           "WHERE lower(Status) = 'finish')"));
        plat::Database::noteWrite(plat::kMainAlias, QStringLiteral("TbBagRcv"));
        ovex::emptyCountTable();
        transaction.commit();
    } catch (...) {
        // Nothing of the new job shows: the old job, as stored and as shown, is the running one.
        dm->setJob(before.job);
        FServiceDate = before.serviceDate;
        FBagReceived = before.bagReceived;
        FBagCounted = before.bagCounted;
        FJobStarted = before.jobStarted;
        disp_receive_date->setCaption(before.serviceCaption);
        disp_opt_id->setCaption(before.operatorIdCaption);
        disp_opt_name->setCaption(before.operatorNameCaption);
        ovex::rereadAfterRollback({dm->TbBag});
        for (plat::DataSet* dataSet : {static_cast<plat::DataSet*>(dm->QrCount), static_cast<plat::DataSet*>(TbBag)}) {
            try {
                dataSet->cancel();
                dataSet->setFiltered(false);
                dataSet->refresh();
            } catch (...) {
            }
        }
        ovex::tellWriteFailure(ovex::WriteAction::JobStart, QString(), this);
        return false;
    }
    Memo1->clear();
    dm->QrCount->refresh();
    dm->QrCount->first();
    TbBag->refresh();
    return true;
}
