#include "records/uPicker_name.h"

#include "platform/Database.h"

TfrmPicker_name* frmPicker_name = nullptr;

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

TfrmPicker_name::TfrmPicker_name(QWidget* parent)
    : TReferenceList(QStringLiteral("เจ้าหน้าที่เก็บตู้"), liveQuery(QStringLiteral("select * from Tbpicker_name")),
                     {{QStringLiteral("Picker_name"), QStringLiteral("ชื่อ"), 200}}, memberOptions(), parent) {
    setObjectName(QStringLiteral("frmPicker_name"));
}

TfrmPicker_name::~TfrmPicker_name() {
    if (frmPicker_name == this)
        frmPicker_name = nullptr;
}

void openPickerNameWindow(QWidget* parent) {
    if (!frmPicker_name)
        frmPicker_name = new TfrmPicker_name(parent);
    frmPicker_name->exec();
}
