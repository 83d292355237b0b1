#include "records/uModifyBoothType.h"

#include "platform/Database.h"

TfrmBoothType* frmBoothType = nullptr;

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

TfrmBoothType::TfrmBoothType(QWidget* parent)
    : TReferenceList(QStringLiteral("ประเภทตู้"), liveQuery(QStringLiteral("select * from TbBoothType")),
                     {{QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmBoothType"));
}

TfrmBoothType::~TfrmBoothType() {
    if (frmBoothType == this)
        frmBoothType = nullptr;
}

void openBoothTypeWindow(QWidget* parent) {
    if (!frmBoothType)
        frmBoothType = new TfrmBoothType(parent);
    frmBoothType->exec();
}
