/*
 * Test helpers that build the global main window and data module, put them in the state of a
 * running job, run start-up code on a manual clock, tear both down again, and read the Route_name
 * column of the main window's bag list. Both readers go through the grid's data set, so they see
 * what the grid lists.
 */
#include "support/JobState.h"

#include "core/uDmQ740.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Timer.h"
#include "shell/uMain.h"

void makeMainWindowAndDataModule() {
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    // The window is bound to the data module's datasets before DataModuleCreate runs on the
    // freshly built module.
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

void startPastPortDelay(const std::function<void()>& start) {
    plat::Timer::setManualClock(true);
    start();
    // 1000 ms on the manual clock is the step past the port delay; the clock is switched back to
    // real time before returning.
    plat::Timer::advance(1000);
    plat::Timer::setManualClock(false);
}

void endJobState() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
}

QStringList listedReceiptRoutes() {
    const plat::DataSet* list = frmMain->DBGrid1->dataModel()->dataSet();
    const int column = list->fieldIndex(QStringLiteral("Route_name"));
    QStringList routes;
    // Only the visible rows are read, so rows the data set keeps out of view are not listed.
    for (int row = 0; row < list->visibleRowCount(); ++row)
        routes << list->value(row, column).toString();
    return routes;
}

QString currentReceiptRoute() {
    const plat::DataSet* list = frmMain->DBGrid1->dataModel()->dataSet();
    const int row = list->currentRow();
    // A current row below zero means the list stands on nothing; the route is then an empty
    // QString instead of a read at row -1.
    return row < 0 ? QString() : list->value(row, list->fieldIndex(QStringLiteral("Route_name"))).toString();
}
