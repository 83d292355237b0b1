/*
 * The shared body of the port settings windows. The constructor builds the connection page, lists
 * the serial devices present and opens TbComStatus. loadPortConfig and savePortConfig move the
 * five list positions between the widgets and the device's section of Q740.ini, and the check box
 * between the widget and the device's field in the first TbComStatus row. "OK" runs the subclass's
 * saveConfig and then accepts; "Cancel" rejects and writes nothing.
 */
#include "shell/PortConfigForm.h"

#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/SerialLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Not editable, so only the given items can be picked, and the position of the pick is what the
// file stores.
QComboBox* makeList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    list->addItems(items);
    return list;
}

// numbers(1, 12) gives "1" to "12", so position 0 is port 1 and position n is port n+1.
QStringList numbers(int from, int to) {
    QStringList items;
    for (int i = from; i <= to; ++i)
        items.append(QString::number(i));
    return items;
}

// QComboBox clamps nothing: an index outside the list clears the selection, as a position beyond the items
// leaves the list without one.
void selectPosition(QComboBox* list, int position) {
    // For example, Databits has 5 items, so a stored 7 selects nothing, while a stored 2 selects
    // "db6".
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

} // namespace

TPortConfigForm::TPortConfigForm(const QString& section, const QString& listPrefix, const QString& pageCaption,
                                 QWidget* parent)
    : QDialog(parent), m_section(section) {
    // The window frees itself when it closes, so its pointer and its table go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabConnection = new QWidget(PageControl1);
    TabConnection->setObjectName(QStringLiteral("TabConnection"));
    PageControl1->addTab(TabConnection, pageCaption);

    GroupBox1 = new QGroupBox(QStringLiteral("Port "), TabConnection);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // The prefix keeps each window's lists under names of their own.
    PortNum = makeList(GroupBox1, listPrefix + QStringLiteral("PortNum"), numbers(1, 12));
    Baudrate =
        makeList(GroupBox1, listPrefix + QStringLiteral("Baudrate"),
                 {QStringLiteral("br110"), QStringLiteral("br300"), QStringLiteral("br600"), QStringLiteral("br1200"),
                  QStringLiteral("br2400"), QStringLiteral("br4800"), QStringLiteral("br9600"),
                  QStringLiteral("br14400"), QStringLiteral("br19200"), QStringLiteral("br38400"),
                  QStringLiteral("br56000"), QStringLiteral("br57600"), QStringLiteral("br115200")});
    Databits = makeList(GroupBox1, listPrefix + QStringLiteral("Databits"),
                        {QStringLiteral("db4"), QStringLiteral("db5"), QStringLiteral("db6"), QStringLiteral("db7"),
                         QStringLiteral("db8")});
    Stopbits = makeList(GroupBox1, listPrefix + QStringLiteral("Stopbits"),
                        {QStringLiteral("sb10"), QStringLiteral("sb15"), QStringLiteral("sb20")});
    Parity = makeList(GroupBox1, listPrefix + QStringLiteral("Parity"),
                      {QStringLiteral("paNone"), QStringLiteral("paOdd"), QStringLiteral("paEven"),
                       QStringLiteral("paMark"), QStringLiteral("paSpace")});
    Enable_port = new QCheckBox(QStringLiteral("เปิดพอร์ตใช้งาน"), GroupBox1);
    Enable_port->setObjectName(listPrefix + QStringLiteral("Enable_port"));

    auto* grid = new QGridLayout(GroupBox1);
    const QStringList labels = {QStringLiteral("Port No."), QStringLiteral("Baud Rate"), QStringLiteral("Data Bits"),
                                QStringLiteral("Stop Bits"), QStringLiteral("Parity")};
    const QList<QComboBox*> lists = {PortNum, Baudrate, Databits, Stopbits, Parity};
    // Labels and lists are paired by index and both hold five entries, which gives rows 0 to 4;
    // the check box then takes row 5 across both columns.
    for (int i = 0; i < lists.size(); ++i) {
        auto* label = new QLabel(labels.at(i), GroupBox1);
        label->setBuddy(lists.at(i));
        grid->addWidget(label, i, 0);
        grid->addWidget(lists.at(i), i, 1);
    }
    grid->addWidget(Enable_port, lists.size(), 0, 1, 2);
    auto* devicesLabel =
        new QLabel(QStringLiteral("อุปกรณ์อนุกรมในเครื่อง / Serial devices on this machine"), TabConnection);
    Devices = new QListWidget(TabConnection);
    Devices->setObjectName(listPrefix + QStringLiteral("Devices"));
    devicesLabel->setBuddy(Devices);
    auto* pageLayout = new QVBoxLayout(TabConnection);
    pageLayout->addWidget(GroupBox1);
    pageLayout->addWidget(devicesLabel);
    pageLayout->addWidget(Devices, 1);
    fillDevices();
    connect(Devices, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Only devices with a port number carry data; the others give 0 and fail the check. For
        // example, number 3 selects position 2, whose text is "3".
        const int number = item->data(Qt::UserRole).toInt();
        if (number >= 1 && number <= PortNum->count())
            PortNum->setCurrentIndex(number - 1);
    });

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &TPortConfigForm::okClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opened here because both loadPortConfig and savePortConfig move to its first row without
    // opening it.
    TbComStatus = new plat::Table(plat::kMainAlias, QStringLiteral("TbComStatus.db"), this);
    TbComStatus->open();
    resize(340, 300);
}

QString TPortConfigForm::iniPath() const {
    // With no data module yet, the file is looked for in the current directory.
    const QString dir = DmQ740 ? DmQ740->FAppDir : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("Q740.ini"));
}

void TPortConfigForm::loadPortConfig() {
    const plat::IniFile ini(iniPath());
    // The file holds the position, not the port number: 0 is port 1, and a missing key selects
    // port 1 too.
    selectPosition(PortNum, ini.readInteger(m_section, QStringLiteral("No"), 0));
    // No speed in the file (a new installation has no file at all): offer the 9600 baud the port opens at.
    const int speed = ini.readInteger(m_section, QStringLiteral("Baudrate"), 0);
    // The speed is stored one above its position, so 0 means absent. For example, a stored 7
    // selects position 6, "br9600", which is also what findText returns for an absent speed.
    selectPosition(Baudrate, speed == 0 ? Baudrate->findText(QStringLiteral("br9600")) : speed - 1);
    selectPosition(Databits, ini.readInteger(m_section, QStringLiteral("Data"), 0));
    selectPosition(Stopbits, ini.readInteger(m_section, QStringLiteral("StopBit"), 0));
    selectPosition(Parity, ini.readInteger(m_section, QStringLiteral("parity"), 0));
    // The enable flags of all devices live in the first row, one field for each section.
    TbComStatus->first();
    Enable_port->setChecked(TbComStatus->fieldByName(m_section).asBoolean());
}

void TPortConfigForm::savePortConfig() {
    plat::IniFile ini(iniPath());
    // An empty selection writes -1. For the speed it writes 0 instead, and the next load then
    // offers br9600.
    ini.writeInteger(m_section, QStringLiteral("No"), PortNum->currentIndex());
    ini.writeInteger(m_section, QStringLiteral("Baudrate"), Baudrate->currentIndex() + 1);
    ini.writeInteger(m_section, QStringLiteral("Data"), Databits->currentIndex());
    ini.writeInteger(m_section, QStringLiteral("StopBit"), Stopbits->currentIndex());
    ini.writeInteger(m_section, QStringLiteral("Parity"), Parity->currentIndex());
    // The row is edited and posted, then flushed and refreshed, so the table shows the stored
    // value afterwards.
    TbComStatus->first();
    TbComStatus->edit();
    TbComStatus->fieldByName(m_section).setAsBoolean(Enable_port->isChecked());
    TbComStatus->post();
    TbComStatus->flushBuffers();
    TbComStatus->refresh();
}

void TPortConfigForm::fillDevices() {
    Devices->clear();
    const QList<plat::SerialLink::PresentDevice> present = plat::SerialLink::presentDevices();
    for (const plat::SerialLink::PresentDevice& device : present) {
        auto* item = new QListWidgetItem(Devices);
        // Only a device with a port number gets the number as item data; the double-click handler
        // reads it from there.
        if (device.comNumber > 0) {
            item->setText(QStringLiteral("%1 = %2").arg(device.comNumber).arg(device.path));
            item->setData(Qt::UserRole, device.comNumber);
        } else {
            item->setText(QStringLiteral("%1 (ยังไม่มีหมายเลขพอร์ต: ใส่ COMn=%1 ใน [Ports] ของ ovex.ini / no port "
                                         "number yet: put COMn=%1 in [Ports] of ovex.ini)")
                              .arg(device.path));
        }
    }
    // The placeholder carries no data, so a double click on it changes nothing.
    if (present.isEmpty())
        new QListWidgetItem(QStringLiteral("ไม่พบอุปกรณ์อนุกรม / No serial device found"), Devices);
}

void TPortConfigForm::okClick() {
    // The subclass saves while the widgets still hold the user's choices; accept() comes after,
    // and the window then frees itself.
    saveConfig();
    accept();
}
