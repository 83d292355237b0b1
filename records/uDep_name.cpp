#include "records/uDep_name.h"

#include "platform/Database.h"

TfrmDep_name* frmDep_name = nullptr;

namespace {
plat::DataSet* liveQuery(const QString& sql) {
    auto* q = new plat::Query(plat::kMainAlias, sql);
    q->setRequestLive(true);
    return q;
}

TReferenceList::Options memberOptions() {
    TReferenceList::Options options;
    return options;
}
} // namespace

TfrmDep_name::TfrmDep_name(QWidget* parent)
    : TReferenceList(QStringLiteral("แผนก"), liveQuery(QStringLiteral("select * from Dep_list")),
                     {{QStringLiteral("Dep_name"), QStringLiteral("แผนก"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmDep_name"));
}

TfrmDep_name::~TfrmDep_name() {
    if (frmDep_name == this)
        frmDep_name = nullptr;
}

void openDepartmentNameWindow(QWidget* parent) {
    if (!frmDep_name)
        frmDep_name = new TfrmDep_name(parent);
    frmDep_name->exec();
}
