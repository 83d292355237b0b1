/*
 * Sets up the picker-name list as a reference list over Tbpicker_name with one 200-wide name
 * column and default options. The window is kept in frmPicker_name and reused by each modal
 * opening until it is destroyed.
 */
#include "records/uPicker_name.h"

TfrmPicker_name* frmPicker_name = nullptr;

TfrmPicker_name::TfrmPicker_name(QWidget* parent)
    : TReferenceList(QStringLiteral("เจ้าหน้าที่เก็บตู้"), referenceQuery(QStringLiteral("select * from Tbpicker_name")),
                     {{QStringLiteral("Picker_name"), QStringLiteral("ชื่อ"), 200}}, Options(), parent) {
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
