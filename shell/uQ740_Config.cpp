#include "shell/uQ740_Config.h"

#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmQ740Config* frmQ740Config = nullptr;

TfrmQ740Config::TfrmQ740Config(QWidget* parent)
    : TPortConfigForm(QStringLiteral("Q740"), QStringLiteral("cbq740"), QStringLiteral("การเชื่อมต่อQ740"), parent) {
    setObjectName(QStringLiteral("frmQ740Config"));
    setWindowTitle(QStringLiteral("ConfigQ740"));
    cbq740PortNum = PortNum;
    cbq740Baudrate = Baudrate;
    cbq740Databits = Databits;
    cbq740Stopbits = Stopbits;
    cbq740Parity = Parity;
    cbq740Enable_port = Enable_port;

    // The coin items are data of the installation: the keys that find each count in a frame. The grid writes
    // to the table when the cursor leaves a changed row, and the next frame reads it afresh; "OK" and "Cancel"
    // leave the table alone, except that a changed row not yet left is stored as the window closes.
    TbItem = new plat::Table(plat::kMainAlias, QStringLiteral("Q740_KAVO12_Item.DB"), this);
    TbItem->open();
    TabItems = new QWidget(PageControl1);
    TabItems->setObjectName(QStringLiteral("TabItems"));
    DBGrid1 = new plat::DBGrid(TabItems);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(TbItem);
    dsItem = DBGrid1->dataModel();
    dsItem->setObjectName(QStringLiteral("dsItem"));
    auto* layout = new QVBoxLayout(TabItems);
    layout->addWidget(DBGrid1);
    PageControl1->insertTab(0, TabItems, QStringLiteral("รายการ"));
    resize(420, 320);
    connect(this, &QDialog::finished, this, [this] {
        try {
            if (TbItem->state() != plat::DataSetState::Browse)
                TbItem->post();
        } catch (const plat::Exception& e) {
            TbItem->cancel();
            plat::ShowError(e.message(), this);
        }
    });
    frmQ740Config = this;
}

TfrmQ740Config::~TfrmQ740Config() {
    if (frmQ740Config == this)
        frmQ740Config = nullptr;
}

void TfrmQ740Config::Q740_LoadConfig() {
    loadPortConfig();
    PageControl1->setCurrentWidget(TabItems);
}

void TfrmQ740Config::SaveQ740_Config() {
    savePortConfig();
}

void TfrmQ740Config::showEvent(QShowEvent* event) {
    TPortConfigForm::showEvent(event);
    if (!event->spontaneous())
        Q740_LoadConfig();
}

void TfrmQ740Config::saveConfig() {
    SaveQ740_Config();
}
