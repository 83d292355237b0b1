#include "support/JobState.h"

#include "core/uDmQ740.h"
#include "shell/uMain.h"

void makeMainWindowAndDataModule() {
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    frmMain->bindDataModule();
    DmQ740->DataModuleCreate();
}

void startJobState(const QString& pickupDate, const QString& receiveDate, const QString& operatorId,
                   const QString& servicePrefix) {
    makeMainWindowAndDataModule();
    DmQ740->setCountDates(pickupDate, receiveDate);
    frmMain->disp_opt_id->setCaption(operatorId);
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: สมศรี"));
    frmMain->disp_receive_date->setCaption(servicePrefix + pickupDate);
    frmMain->FServiceDate = pickupDate;
}

void endJobState() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
}
