/*
 * Sets up the requester-name list as a reference list over receive_name with one 200-wide name
 * column and default options. The window is kept in frmReceive_name and reused by each modal
 * opening until it is destroyed.
 */
#include "records/uReceive_name.h"

TfrmReceive_name* frmReceive_name = nullptr;

TfrmReceive_name::TfrmReceive_name(QWidget* parent)
    : TReferenceList(QStringLiteral("ผู้ขอเบิก"), referenceQuery(QStringLiteral("select * from receive_name")),
                     {{QStringLiteral("Name"), QStringLiteral("ชื่อ"), 200}}, Options(), parent) {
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
