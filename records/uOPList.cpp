/*
 * Sets up the operator list as a reference list over the table file TbOperatorList.DB under the
 * main alias, with a name column and an ID column. The one window lives in frmOPList, and
 * openOperatorListWindow reuses it for each modal opening until it is destroyed.
 */
#include "records/uOPList.h"

#include "platform/Database.h"

TfrmOPList* frmOPList = nullptr;

namespace {
// Sets three of the reference list's options false: Enter moving across columns, asking before a
// delete, and saving only when adding.
TReferenceList::Options memberOptions() {
    TReferenceList::Options options;
    options.enterWalksColumns = false;
    options.askBeforeDelete = false;
    options.saveOnlyWhenAdding = false;
    return options;
}
} // namespace

TfrmOPList::TfrmOPList(QWidget* parent)
    : TReferenceList(QStringLiteral("frmOPList"),
                     new plat::Table(plat::kMainAlias, QStringLiteral("TbOperatorList.DB")),
                     {{QStringLiteral("OperatorName"), QStringLiteral("OperatorName"), 160},
                      {QStringLiteral("ID"), QStringLiteral("ID"), 160}},
                     memberOptions(), parent) {
    setObjectName(QStringLiteral("frmOPList"));
}

TfrmOPList::~TfrmOPList() {
    // This clears the global only when it is this window, so a later open builds a fresh one.
    if (frmOPList == this)
        frmOPList = nullptr;
}

void openOperatorListWindow(QWidget* parent) {
    if (!frmOPList)
        frmOPList = new TfrmOPList(parent);
    frmOPList->exec();
}
