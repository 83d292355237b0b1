#include "receive_edition/CountVariants.h"

#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "receive_edition/RouteCountFile.h"
#include "records/uBag_Edit.h"
#include "records/uInsert_coin_BN.h"

#include <QLineEdit>

namespace receive {

QString routeOfSavedCount(plat::Table* bags, const QString& route, QString* picker) {
    bags->first();
    bags->setFiltered(false);
    bags->setFilterConditions({{QStringLiteral("Route_name"), route}});
    bags->setFiltered(true);
    if (bags->isEmpty()) {
        if (picker)
            picker->clear();
        return QStringLiteral("-");
    }
    if (picker)
        *picker = bags->fieldByName(QStringLiteral("Picker_name")).asString();
    return route;
}

void appendRouteCount(const RouteCountRecord& count, bool& newTextFile) {
    const bool fresh = newTextFile;
    newTextFile = false;
    writeRouteCountLine(plat::PlatformSettings::dataFolder(), plat::Clock::now(), count, fresh);
}

void deleteFinishedReceipts(plat::Table* bags) {
    bags->refresh();
    bags->setFiltered(false);
    bags->setFilterConditions({{QStringLiteral("Status"), QStringLiteral("finish")}});
    bags->setFiltered(true);
    {
        plat::Transaction transaction(plat::kMainAlias);
        while (!bags->isEmpty())
            bags->deleteRecord();
        transaction.commit();
    }
    bags->refresh();
    bags->setFiltered(false);
}

void saveCountCorrection(TfrmBag_Edit& w, const THandCounts& c) {
    TDmQ740* dm = DmQ740;
    plat::Query* count = dm->QrCount;
    // Counts stored while the window was open move the count query to its last row: the row rewritten is the
    // one the window was opened on.
    count->refresh();
    if (!count->locate(QStringLiteral("Index"), {w.FRowIndex}))
        throw plat::EDatabaseError(
            QStringLiteral("Record not found: the count row %1 no longer exists").arg(w.FRowIndex));

    const QString boothId = w.DBEdit1->text();
    const QString route = w.DBEdit2->text();
    const QString boothType = w.DBEdit3->text();
    const QString routeOpt = w.DBEdit4->text();
    const QString location = w.DBEdit5->text();
    QStringList typed;
    for (int i = 0; i < 9; ++i)
        typed << w.countEdit(i)->text();

    // The file is opened first: without it nothing is done. Its line is written only once the row is stored.
    const QDateTime now = plat::Clock::now();
    RouteCountAppender file(plat::PlatformSettings::dataFolder(), now.date(), route);

    try {
        plat::Transaction transaction(plat::kMainAlias);
        dm->FEditMode = true;
        dm->SaveData_To_Database(boothId, boothType, w.FRowMapeBoothType, route, routeOpt, location, c.coin1, c.coin2,
                                 c.coin5, c.coin10, c.bn20, c.bn50, c.bn100, c.bn500, c.bn1000, c.notesValue(),
                                 w.FRowMCType, w.FRowOperatorName, route, w.FRowPickupDate, w.FRowCountDate,
                                 frmMain->disp_opt_id->caption(), frmMain->disp_opt_name->caption(), w.FRowRcvDate);
        transaction.commit();
    } catch (...) {
        // A failed rewrite must not leave the next count rewriting a row instead of appending.
        dm->FEditMode = false;
        try {
            count->cancel();
            count->refresh();
        } catch (...) {
        }
        throw;
    }

    RouteCountRecord line;
    line.countDate = w.FRowCountDate;
    line.receiveDate = w.FRowRcvDate;
    line.serviceDate = w.FRowPickupDate;
    line.routeName = route;
    line.boothId = boothId;
    line.operatorCaption = w.FRowOperatorCaption;
    // The correction is stored whatever happens to its line: a failure is told and the slip still follows.
    try {
        file.write(routeCountLine(line, typed, plat::Clock::now().time()));
    } catch (...) {
        plat::handleException();
    }

    dm->print_slip(boothId, boothType, w.FRowMapeBoothType, route, routeOpt, location, c.coin1, c.coin2, c.coin5,
                   c.coin10, c.bn20, c.bn50, c.bn100, c.bn500, c.bn1000, w.FRowMCType,
                   routeCountOperatorId(w.FRowOperatorCaption), route, w.FRowPickupDate, w.FRowCountDate);
    w.accept();
}

} // namespace receive
