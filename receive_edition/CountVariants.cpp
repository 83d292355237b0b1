#include "receive_edition/CountVariants.h"

#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/PlatformSettings.h"
#include "receive_edition/RouteCountFile.h"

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

void completeRoute(TDmQ740* dm) {
    deleteFinishedReceipts(dm->TbBag);
    dm->QrCount->last();
    dm->TbBag->setFiltered(false);
    if (!frmMain)
        return;
    frmMain->show_list();
    try {
        frmMain->save_old_report();
    } catch (...) {
        plat::handleException();
    }
}

} // namespace receive
