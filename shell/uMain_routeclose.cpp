// Route close, archive and the route completion check.
#include "core/Edition.h"
#include "core/RouteArchive.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Timer.h"
#include "shell/EditionWindows.h"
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
    if (ovex::editionWindows().routeClose(*this))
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

    // The receipt finished, the route sum and, once per route and job, the archive of the route's rows recorded
    // as due are one commit: from it on the route is closed, and its archive is made below or, should the program
    // stop first, at the next start. Finished before the preview holds the caller, so a count taken meanwhile sees
    // the route as closed.
    counts->last();
    const QString route = counts->fieldByName(QStringLiteral("Route_name")).asString();
    const bool archiving = !FReportSaved.contains(route);
    try {
        closeRouteInOneCommit(TbBag, [&] {
            if (archiving)
                ovex::noteArchiveDue({route, plat::dateText(plat::Clock::today()), true});
        });
    } catch (...) {
        ovex::rethrowWriteFailure(ovex::WriteAction::RouteClose, route);
    }
    // Recorded with the close: made below, or, should that fail, by the next close, job start, "Clear" or start.
    if (archiving)
        FReportSaved.insert(route);
    ovex::StoredOutputs closed(ovex::WriteAction::RouteClose, route);
    DmQ740->show_route_sheet(closed, route);
    closed.tell(this);
    counts->last();
    if (archiving || ovex::archiveDue()) {
        try {
            save_old_report();
        } catch (...) {
            // The route is closed; its archive stays due.
            ovex::rethrowWriteFailure(ovex::WriteAction::RouteArchive, route);
        }
    }

    DmQ740->receiptsChanged();
}

void TfrmMain::save_old_report() {
    const int number = ovex::makeDueArchive();
    if (number > 0) {
        FReportFileNo = number;
        // Pointed at the new archive; its rows are read when something first asks for them (oldReportTable).
        TbOldReport->close();
        TbOldReport->setTableName(QString::number(number));
    }
    // The index and the route sums changed under these: read afresh now where something shows or follows them,
    // else when next used, so a close does not wait on rows nobody looks at.
    TbOld_report->refreshWhenUsed();
    if (ovex::edition().archiveLeavesIndexOnLast())
        TbOld_report->last();
    TbRoute_sum->refreshWhenUsed();
    DmQ740->TbRoute_Sum->refreshWhenUsed();
    plat::Database::checkpointSoon();
}

void TfrmMain::checkRouteCompletionSoon() {
    Timer2->start();
}

void TfrmMain::Timer2Timer() {
    Timer2->stop();
    plat::Table* shared = DmQ740->TbBag;
    if (shared->fieldByName(QStringLiteral("Receive_num")).asInteger() ==
        shared->fieldByName(QStringLiteral("Count_num")).asInteger()) {
        const QString route = shared->fieldByName(QStringLiteral("Route_Name")).asString();
        try {
            closeRouteInOneCommit(shared, [this] { ovex::editionWindows().bagEditRouteClosing(*this); });
        } catch (...) {
            ovex::rethrowWriteFailure(ovex::WriteAction::RouteClose, route);
        }
        ovex::StoredOutputs closed(ovex::WriteAction::RouteClose, route);
        DmQ740->show_route_sheet(closed, route);
        closed.tell(this);
        DmQ740->QrCount->last();
        ovex::editionWindows().bagEditRouteClosed(*this);
    }
    DmQ740->receiptsChanged();
}

void closeRouteInOneCommit(plat::DataSet* receipt, const std::function<void()>& withClose) {
    try {
        plat::Transaction transaction(plat::kMainAlias);
        markReceiptFinished(receipt);
        if (withClose)
            withClose();
        DmQ740->route_sum();
        transaction.commit();
        // The closed route reaches the database file itself, for a copy of it made now.
        plat::Database::checkpointSoon();
    } catch (...) {
        // Rolled back: the cursors show what is stored again.
        for (plat::DataSet* dataSet : {receipt, static_cast<plat::DataSet*>(DmQ740->TbRoute_Sum)}) {
            try {
                dataSet->cancel();
                dataSet->refresh();
            } catch (...) {
            }
        }
        throw;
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
