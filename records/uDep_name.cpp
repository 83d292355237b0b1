/*
 * Shows a reference list of every row of Dep_list, with its Dep_name column 200 wide. One instance
 * is kept in frmDep_name and shown modally.
 */
#include "records/uDep_name.h"

TfrmDep_name* frmDep_name = nullptr;

TfrmDep_name::TfrmDep_name(QWidget* parent)
    : TReferenceList(QStringLiteral("แผนก"), referenceQuery(QStringLiteral("select * from Dep_list")),
                     {{QStringLiteral("Dep_name"), QStringLiteral("แผนก"), 200}}, Options(), parent) {
    setObjectName(QStringLiteral("frmDep_name"));
}

TfrmDep_name::~TfrmDep_name() {
    if (frmDep_name == this)
        frmDep_name = nullptr;
}

void openDepartmentNameWindow(QWidget* parent) {
    // A window is created only when frmDep_name is null; otherwise the existing one is shown
    // again.
    if (!frmDep_name)
        frmDep_name = new TfrmDep_name(parent);
    frmDep_name->exec();
}
