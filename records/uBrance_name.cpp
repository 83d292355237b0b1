/*
 * Shows a reference list of every row of Brance_list, with its Brance_name column 200 wide. One
 * instance is kept in frmBrance_name and shown modally.
 */
#include "records/uBrance_name.h"

TfrmBrance_name* frmBrance_name = nullptr;

TfrmBrance_name::TfrmBrance_name(QWidget* parent)
    : TReferenceList(QStringLiteral("สาขา"), referenceQuery(QStringLiteral("select * from Brance_list")),
                     {{QStringLiteral("Brance_name"), QStringLiteral("สาขา"), 200}}, Options(), parent) {
    setObjectName(QStringLiteral("frmBrance_name"));
}

TfrmBrance_name::~TfrmBrance_name() {
    if (frmBrance_name == this)
        frmBrance_name = nullptr;
}

void openBranchNameWindow(QWidget* parent) {
    // A window is created only when none exists; otherwise the existing one is shown again.
    if (!frmBrance_name)
        frmBrance_name = new TfrmBrance_name(parent);
    frmBrance_name->exec();
}
