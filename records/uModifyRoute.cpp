/*
 * Sets up the route-name list as a reference list over TbRouteName with one 200-wide column. The
 * one window lives in frmRouth, and openRouteNameWindow reuses it for each modal opening until it
 * is destroyed.
 */
#include "records/uModifyRoute.h"

TfrmRouth* frmRouth = nullptr;

namespace {
// One column: Enter stays in it.
TReferenceList::Options singleColumn() {
    TReferenceList::Options options;
    options.enterWalksColumns = false;
    return options;
}
} // namespace

TfrmRouth::TfrmRouth(QWidget* parent)
    : TReferenceList(QStringLiteral("RouthName"), referenceQuery(QStringLiteral("select * from TbRouteName")),
                     {{QStringLiteral("RouthName"), QStringLiteral("Routh"), 200}}, singleColumn(), parent) {
    setObjectName(QStringLiteral("frmRouth"));
}

TfrmRouth::~TfrmRouth() {
    // frmRouth is cleared only when it points at this window, so the next open builds a new window
    // instead of reaching a deleted one.
    if (frmRouth == this)
        frmRouth = nullptr;
}

void openRouteNameWindow(QWidget* parent) {
    if (!frmRouth)
        frmRouth = new TfrmRouth(parent);
    frmRouth->exec();
}
