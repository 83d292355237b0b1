#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QShowEvent;
class QTabWidget;
class QWidget;

namespace plat {
class Table;
}

// What the three port settings windows share: a page control with the connection page (group "Port ", five
// drop-down lists, the enable check box), "OK" and "Cancel", and the window's own TbComStatus table. The lists
// store their positions in the device's section of Q740.ini; the check box is the device's field of the first
// row of TbComStatus.
class TPortConfigForm : public QDialog {
    Q_OBJECT
public:
    // section: the device's section of Q740.ini and its field of TbComStatus; listPrefix: start of the list
    // names ("cbq740" gives cbq740PortNum ...); pageCaption: caption of the connection page.
    TPortConfigForm(const QString& section, const QString& listPrefix, const QString& pageCaption,
                    QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabConnection = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox* PortNum = nullptr;
    QComboBox* Baudrate = nullptr;
    QComboBox* Databits = nullptr;
    QComboBox* Stopbits = nullptr;
    QComboBox* Parity = nullptr;
    QCheckBox* Enable_port = nullptr;
    // The serial devices present on the machine, each with the port number that names it (ovex.ini [Ports]);
    // a double click on one with a number selects that number.
    QListWidget* Devices = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    plat::Table* TbComStatus = nullptr;

    // The settings file the window reads and writes.
    QString iniPath() const;

protected:
    // Selects the list positions from the device's section and ticks the check box from TbComStatus.
    void loadPortConfig();
    // Writes the list positions and the check box.
    void savePortConfig();
    // Called by "OK" before the window closes.
    virtual void saveConfig() = 0;

private:
    void okClick();
    void fillDevices();

    QString m_section;
};
