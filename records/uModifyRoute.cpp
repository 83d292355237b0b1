#include "records/uModifyRoute.h"

#include "platform/Database.h"

TfrmRouth* frmRouth = nullptr;

namespace {
plat::DataSet* liveQuery(const QString& sql) {
    auto* q = new plat::Query(plat::kMainAlias, sql);
    q->setRequestLive(true);
    return q;
}

TReferenceList::Options memberOptions() {
    TReferenceList::Options options;
    options.enterWalksColumns = false;
    return options;
}
} // namespace

TfrmRouth::TfrmRouth(QWidget* parent)
    : TReferenceList(QStringLiteral("RouthName"), liveQuery(QStringLiteral("select * from TbRouteName")),
                     {{QStringLiteral("RouthName"), QStringLiteral("Routh"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmRouth"));
}

TfrmRouth::~TfrmRouth() {
    if (frmRouth == this)
        frmRouth = nullptr;
}

void openRouteNameWindow(QWidget* parent) {
    if (!frmRouth)
        frmRouth = new TfrmRouth(parent);
    frmRouth->exec();
}
