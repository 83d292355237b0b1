/*
 * Lists the TbBoothType rows in one 200-pixel column through the reference list, and Enter stays
 * in that column. A single window is kept in frmBoothType and reused modally.
 */
#include "records/uModifyBoothType.h"

TfrmBoothType* frmBoothType = nullptr;

namespace {
// One column: Enter stays in it.
TReferenceList::Options singleColumn() {
    TReferenceList::Options options;
    options.enterWalksColumns = false;
    return options;
}
} // namespace

TfrmBoothType::TfrmBoothType(QWidget* parent)
    : TReferenceList(QStringLiteral("ประเภทตู้"), referenceQuery(QStringLiteral("select * from TbBoothType")),
                     {{QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 200}}, singleColumn(), parent) {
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
