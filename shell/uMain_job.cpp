// New job and job start.
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"

#include <QAction>
#include <QLabel>

void TfrmMain::wireJobCommands() {
    connect(menu_newjob, &QAction::triggered, this, &TfrmMain::menu_newjobClick);
}

void TfrmMain::menu_newjobClick() {
    FJobStarted = false;

    // A finished receipt is of no more use to the counting room. The window's own cursor searches within the
    // filter it last had (the closed route's receipt after a route close), as it stands in the table now.
    if (ovex::edition().deletesFinishedReceiptBeforeJob()) {
        TbBag->refresh();
        if (TbBag->locate(QStringLiteral("Status"), {QStringLiteral("finish")}, plat::loCaseInsensitive))
            TbBag->deleteRecord();
    }

    frmJobLogin = new TfrmJobLogin(this);
    frmJobLogin->exec(); // frees itself when it closes
    if (!FJobStarted)
        return;

    empty_tbcount();
    Label4->setText(QStringLiteral("-"));
    Label5->setText(QStringLiteral("0"));
    Label7->setText(QStringLiteral("0"));
    Label9->setText(QStringLiteral("0"));
    ovex::edition().listNewJobReceipts(*this);
    // The next route close archives again.
    FReportSaved = false;
}
