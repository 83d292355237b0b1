/*
 * Holds the edition behaviour the program runs with. A function-local static owns one
 * EditionBehaviour and is created as the main edition on its first use. edition() returns a
 * reference to it, and installEditionBehaviour replaces it; given nullptr, it installs a fresh
 * main edition. MainEdition answers each variant point with the main edition's choice: no count
 * file line, no correction record, no new-day cleanup, and default receipt, import and job-start
 * settings.
 */
#include "core/Edition.h"

#include "core/uDmQ740.h"
#include "platform/Database.h"

namespace ovex {

namespace {

// The main edition: its behaviour is the shared code's own; here only the values it asks for.
class MainEdition final : public EditionBehaviour {
public:
    QString programName() const override { return QStringLiteral("Ovex_Link"); }
    QString commandLineSummary() const override {
        return QStringLiteral("The counting room's program (main edition): bag receipts, counting, slips, route close "
                              "and archive,\nthe room's stock and books.");
    }
    QString servicePrefix() const override { return QStringLiteral("วันที่Service:"); }
    void newWorkingDay(TDmQ740&) override {}

    QList<QPair<QString, QString>> countReceiptFilter(const TDmQ740& dm) const override {
        // A receipt must match the job's pickup (service) date, its receive date and the booth's
        // route.
        return {{QStringLiteral("Pickup_date"), dm.job().pickupDate},
                {QStringLiteral("Receive_date"), dm.job().receiveDate},
                {QStringLiteral("Route_name"), dm.booth().routeName}};
    }
    QString countRowRoute(plat::Table* bags, const QString& route, QString* picker) const override {
        // The picker comes from the receipt the cursor is on. An empty cursor gives an empty
        // picker, and the route is returned unchanged.
        if (picker)
            *picker = bags->isEmpty() ? QString() : bags->fieldByName(QStringLiteral("Picker_name")).asString();
        return route;
    }
    // False tells the shared code that there is no count file line to write after the commit.
    bool countLine(const StoredCount&, bool, CountFileLine*) override { return false; }

    void routeCompleted(TDmQ740& dm) override { dm.QrCount->last(); }
    bool archiveLeavesIndexOnLast() const override { return false; }

    bool deletesFinishedReceiptBeforeJob() const override { return true; }
    bool clearingListsOpenReceipts() const override { return true; }

    BagReceiptRules bagReceiptRules() const override { return {}; }
    bool correctionMovesRoomStock() const override { return true; }
    std::unique_ptr<CorrectionRecord> openCorrectionRecord(const StoredCount&, const QStringList&) override {
        return nullptr;
    }
    QString correctionSlipOperatorId(const QString& operatorCaption) const override {
        // Example: "ID: 1234" loses "ID:" to become " 1234", and trimming gives "1234".
        return operatorCaption.mid(3).trimmed();
    }
    bool banknoteEscapeCloses() const override { return true; }
    bool booksCarryRemainingOnClose() const override { return false; }
    RouteImportCaptions routeImportCaptions() const override { return {}; }
    JobStartForm jobStartForm() const override { return {}; }
};

std::unique_ptr<EditionBehaviour>& installed() {
    // Created on the first call to edition() or installEditionBehaviour, so a behaviour is
    // installed before either of them uses it.
    static std::unique_ptr<EditionBehaviour> behaviour = makeMainEditionBehaviour();
    return behaviour;
}

} // namespace

EditionBehaviour& edition() {
    return *installed();
}

void installEditionBehaviour(std::unique_ptr<EditionBehaviour> behaviour) {
    installed() = behaviour ? std::move(behaviour) : makeMainEditionBehaviour();
}

std::unique_ptr<EditionBehaviour> makeMainEditionBehaviour() {
    return std::make_unique<MainEdition>();
}

} // namespace ovex
