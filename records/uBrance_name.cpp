#include "records/uBrance_name.h"

#include "platform/Database.h"

TfrmBrance_name* frmBrance_name = nullptr;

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

TfrmBrance_name::TfrmBrance_name(QWidget* parent)
    : TReferenceList(QStringLiteral("สาขา"), liveQuery(QStringLiteral("select * from Brance_list")),
                     {{QStringLiteral("Brance_name"), QStringLiteral("สาขา"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmBrance_name"));
}

TfrmBrance_name::~TfrmBrance_name() {
    if (frmBrance_name == this)
        frmBrance_name = nullptr;
}

void openBranchNameWindow(QWidget* parent) {
    if (!frmBrance_name)
        frmBrance_name = new TfrmBrance_name(parent);
    frmBrance_name->exec();
}
