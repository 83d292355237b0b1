#include "shell/EditionWindows.h"

#include "core/uDmQ740.h"
#include "platform/Database.h"

namespace ovex {

namespace {

// The main edition's window steps: the shared code's own; here only what it asks for.
class MainEditionWindows final : public EditionWindows {
public:
    void installMainWindow(TfrmMain&) override {}
    bool startUp(TfrmMain&) override { return false; }
    bool routeClose(TfrmMain&) override { return false; }
    void bagEditRouteClosing(TfrmMain&) override {}
    void bagEditRouteClosed(TfrmMain&) override {}
    void showList(TfrmMain&) override {
        // The main edition lists whatever the shared receipt cursor lets through; nothing to refresh here.
    }
    void listNewJobReceipts(TfrmMain&) override {
        DmQ740->TbBag->setFilterText(QStringLiteral("status='not finish'"));
        DmQ740->TbBag->setFiltered(true);
    }
    void jobStartOkClicked(TfrmJobLogin&) override {}
    bool moneyReceiveButton(TfrmMain&) override { return false; }
};

std::unique_ptr<EditionWindows> makeMainEditionWindows() {
    return std::make_unique<MainEditionWindows>();
}

std::unique_ptr<EditionWindows>& installed() {
    static std::unique_ptr<EditionWindows> windows = makeMainEditionWindows();
    return windows;
}

} // namespace

EditionWindows& editionWindows() {
    return *installed();
}

void installEdition(Edition edition) {
    installEditionBehaviour(std::move(edition.steps));
    installed() = edition.windows ? std::move(edition.windows) : makeMainEditionWindows();
}

Edition makeMainEdition() {
    return {makeMainEditionBehaviour(), makeMainEditionWindows()};
}

} // namespace ovex
