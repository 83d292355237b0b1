#include "records/uReceive_name.h"

#include "platform/Database.h"

TfrmReceive_name* frmReceive_name = nullptr;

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

TfrmReceive_name::TfrmReceive_name(QWidget* parent)
    : TReferenceList(QStringLiteral("ผู้ขอเบิก"), liveQuery(QStringLiteral("select * from receive_name")),
                     {{QStringLiteral("Name"), QStringLiteral("ชื่อ"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmReceive_name"));
}

TfrmReceive_name::~TfrmReceive_name() {
    if (frmReceive_name == this)
        frmReceive_name = nullptr;
}

void openRequesterNameWindow(QWidget* parent) {
    if (!frmReceive_name)
        frmReceive_name = new TfrmReceive_name(parent);
    frmReceive_name->exec();
}
