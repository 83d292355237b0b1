// Route close, archive and the route completion check.
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Timer.h"
#include "reports/RouteCountSheet.h"
#include "shell/uMain.h"

#include <QToolButton>

namespace {

const QString kFinish = QStringLiteral("finish");

// The job's receipt: service date, receive date and route, as the last count row has them.
QList<plat::FilterCondition> jobReceiptFilter(plat::DataSet* counts) {
    counts->last();
    return {{QStringLiteral("Pickup_date"), counts->fieldByName(QStringLiteral("Pickup_Date")).asString()},
            {QStringLiteral("Receive_date"), counts->fieldByName(QStringLiteral("RCV_Date")).asString()},
            {QStringLiteral("Route_name"), counts->fieldByName(QStringLiteral("Route_Name")).asString()}};
}

} // namespace

void TfrmMain::wireRouteClose() {
    connect(btn_print, &QToolButton::clicked, this, &TfrmMain::btn_printClick);
    connect(Timer2, &plat::Timer::timeout, this, &TfrmMain::Timer2Timer);
}

void TfrmMain::btn_printClick() {
    if (ovex::edition().routeClose(*this))
        return;
    plat::Query* counts = DmQ740->QrCount;
    // Without count rows there is no job to close: the read of the last row fails as a conversion.
    if (counts->isEmpty())
        throw plat::EConvertError(plat::invalidIntegerMessage(QString()));

    const QList<plat::FilterCondition> job = jobReceiptFilter(counts);
    TbBag->refresh();
    TbBag->setFiltered(false);
    TbBag->setFilterConditions(job);
    TbBag->setFiltered(true);
    // Bags still to count, or no receipt for the job: the bag panel already shows why, so nothing is said.
    if (TbBag->isEmpty())
        return;
    if (TbBag->fieldByName(QStringLiteral("Receive_num")).asInteger() !=
        TbBag->fieldByName(QStringLiteral("Count_num")).asInteger())
        return;

    // Finished before the preview holds the caller, so a count taken meanwhile sees the route as closed.
    markReceiptFinished(TbBag);
    reports::showRouteCountSheet(counts, this);

    DmQ740->route_sum();
    counts->last();
    if (!FReportSaved) {
        FReportSaved = true;
        try {
            save_old_report();
        } catch (...) {
            // Nothing of the archive was kept, so the next close of this job tries again.
            FReportSaved = false;
            throw;
        }
    }

    // The shared cursor is left on the closed receipt's place among all receipts, as the bag panel expects.
    const QList<plat::FilterCondition> again = jobReceiptFilter(counts);
    plat::Table* shared = DmQ740->TbBag;
    shared->setFiltered(false);
    shared->setFilterConditions(again);
    shared->setFiltered(true);
    shared->setFiltered(false);
    shared->moveBy(TbBag->recNo() - 1);
}

void TfrmMain::save_old_report() {
    TbCount->refresh();
    TbCount->last();
    const QString route = TbCount->fieldByName(QStringLiteral("Route_name")).asString();
    const QString today = plat::dateText(plat::Clock::today());

    // The index entry and the route sum's reference are kept only together with the archive table they name.
    plat::Transaction transaction(plat::kMainAlias);
    TbOld_report->refresh();
    int number = 1;
    bool newEntry = true;
    if (TbOld_report->isEmpty()) {
        number = 1;
    } else if (ovex::edition().archivesOncePerRouteAndDay() &&
               TbOld_report->locate(QStringLiteral("Routename;Countdate"), {route, today})) {
        // The route was archived today already: its table of the day is rewritten.
        number = TbOld_report->fieldByName(QStringLiteral("Filename")).asInteger();
        newEntry = false;
    } else {
        TbOld_report->last();
        number = TbOld_report->fieldByName(QStringLiteral("Filename")).asInteger() + 1;
    }
    if (newEntry) {
        TbOld_report->append();
        TbOld_report->fieldByName(QStringLiteral("Filename")).setAsString(QString::number(number));
        TbOld_report->fieldByName(QStringLiteral("Routename")).setAsString(route);
        TbOld_report->fieldByName(QStringLiteral("countdate")).setAsString(today);
        TbOld_report->postAndRefresh();
    }
    FReportFileNo = number;

    plat::Table* archive = oldReportTable();
    archive->close();
    archive->setTableName(QString::number(number));
    plat::batchCopyTable(plat::kMainAlias, TbCount->tableName(), plat::kArchiveAlias, archive->tableName());
    archive->open();

    TbRoute_sum->refresh();
    TbRoute_sum->last();
    TbRoute_sum->edit();
    TbRoute_sum->fieldByName(QStringLiteral("File")).setAsString(QString::number(number));
    TbRoute_sum->postAndRefresh();
    transaction.commit();
}

void TfrmMain::Timer2Timer() {
    Timer2->stop();
    plat::Table* shared = DmQ740->TbBag;
    if (shared->fieldByName(QStringLiteral("Receive_num")).asInteger() ==
        shared->fieldByName(QStringLiteral("Count_num")).asInteger()) {
        markReceiptFinished(shared);
        reports::showRouteCountSheet(DmQ740->QrCount, this);
        DmQ740->route_sum();
        DmQ740->QrCount->last();
        ovex::edition().bagEditRouteClosed(*this);
    }
    shared->setFiltered(false);
    if (ovex::edition().rereadsReceiptsAfterBagEdit()) {
        shared->refresh();
        shared->first();
    }
}

void markReceiptFinished(plat::DataSet* receipts) {
    plat::Transaction transaction(plat::kMainAlias);
    receipts->edit();
    receipts->fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(true);
    receipts->fieldByName(QStringLiteral("Status")).setAsString(kFinish);
    receipts->postAndRefresh();
    transaction.commit();
}
