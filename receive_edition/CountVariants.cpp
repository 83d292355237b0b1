/*
 * Helpers behind the receive edition's count steps. They find a saved count's route on a receipt
 * cursor filtered to that route, and build a route count file line under the data folder at the
 * current clock time. They also delete finished receipts inside one transaction. Finally, they
 * provide a correction record that opens the route's count file when it is built and appends the
 * corrected row's line on write().
 */
#include "receive_edition/CountVariants.h"

#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "receive_edition/RouteCountFile.h"
#include "records/uInsert_coin_BN.h"
#include "shell/uMain.h"

namespace receive {

QString routeOfSavedCount(plat::Table* bags, const QString& route, QString* picker) {
    bags->first();
    // The filter is switched off, given the route as its only condition and switched on again, so
    // no earlier condition narrows the search.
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

ovex::CountFileLine routeCountFileLine(const RouteCountRecord& count, bool newTextFile) {
    return fixRouteCountLine(plat::PlatformSettings::dataFolder(), plat::Clock::now(), count, newTextFile);
}

void deleteFinishedReceipts() {
    plat::Table bags(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"));
    bags.open();
    bags.setFilterConditions({{QStringLiteral("Status"), QStringLiteral("finish")}});
    bags.setFiltered(true);
    plat::Transaction transaction(plat::kMainAlias);
    // Each delete removes the current record from the filtered set, so the loop ends once no
    // finished receipt remains. commit() runs only after all of them are gone.
    while (!bags.isEmpty())
        bags.deleteRecord();
    transaction.commit();
}

namespace {

class CorrectionLine final : public ovex::CorrectionRecord {
public:
    CorrectionLine(const RouteCountRecord& row, const QStringList& typedCounts)
        : m_file(plat::PlatformSettings::dataFolder(), plat::Clock::now().date(), row.routeName), m_line(row),
          m_typed(typedCounts) {}
    void write() override { m_file.write(routeCountLine(m_line, m_typed, plat::Clock::now().time())); }

private:
    RouteCountAppender m_file;
    RouteCountRecord m_line;
    QStringList m_typed;
};

} // namespace

std::unique_ptr<ovex::CorrectionRecord> openCorrectionLine(const RouteCountRecord& row,
                                                           const QStringList& typedCounts) {
    return std::make_unique<CorrectionLine>(row, typedCounts);
}

} // namespace receive
