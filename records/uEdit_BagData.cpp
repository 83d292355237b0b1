#include "records/uEdit_BagData.h"

#include "records/uOldReport.h"

#include <QGroupBox>
#include <QPushButton>

TEdit_BagData::TEdit_BagData(QWidget* parent) : archive::ArchiveWindow(parent) {
    setObjectName(QStringLiteral("Edit_BagData"));
    setWindowTitle(QStringLiteral("รายงานย้อนหลัง"));
    setGeometry(105, 4, 1043, 736);

    auto* top = new QWidget(this);
    top->setFixedHeight(49);
    QGroupBox* group = createSearchGroup(top, Days::OneCaptioned);
    RzBitBtn1 = archive::toolButton(QStringLiteral("Print"), QStringLiteral("RzBitBtn1"), top);
    RzBitBtn5 = archive::toolButton(QStringLiteral("Exit"), QStringLiteral("RzBitBtn5"), top);
    createGrids(archive::boothColumns(500));
    layOut(top, {group, RzBitBtn1, RzBitBtn5});

    connect(RzBitBtn1, &QPushButton::clicked, this, &TEdit_BagData::RzBitBtn1Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TEdit_BagData::RzBitBtn5Click);

    FormCreate();
}

TEdit_BagData::~TEdit_BagData() = default;

void TEdit_BagData::RzBitBtn1Click() {
    previewSheet();
}

void TEdit_BagData::RzBitBtn5Click() {
    close();
}

TEdit_BagData* openEditBagDataWindow(QWidget* parent) {
    auto* window = new TEdit_BagData(parent);
    window->show();
    return window;
}
