#include "core/MainView.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"

#include <QDir>

// The three serial links: set-up from Q740.ini and TbComStatus, one opening attempt 1000 ms later, and the
// port-status panes of the main window following every open and close.

namespace {

const int kSpeeds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};

struct PortConfig {
    int no = 0;
    int baudrate = 0;
    int data = 0;
    int stopBit = 0;
    int parity = 0;
};

PortConfig readPortConfig(const QString& appDir, const QString& section) {
    const plat::IniFile ini(QDir(appDir).filePath(QStringLiteral("Q740.ini")));
    PortConfig c;
    c.no = ini.readInteger(section, QStringLiteral("No"), 0);
    c.baudrate = ini.readInteger(section, QStringLiteral("Baudrate"), 0);
    c.data = ini.readInteger(section, QStringLiteral("Data"), 0);
    c.stopBit = ini.readInteger(section, QStringLiteral("StopBit"), 0);
    c.parity = ini.readInteger(section, QStringLiteral("parity"), 0);
    return c;
}

// The speed a port opens at when its settings name none: 0 is what a missing file or key reads as, and the
// room's devices all talk at 9600 baud out of the box.
const int kDefaultSpeed = 9600;

// Every value must name an entry of its list, or for the speed be 0 (no standard speed). Nothing is guessed
// for a refused set-up: the port simply stays closed.
bool acceptable(const PortConfig& c) {
    return c.no >= 0 && c.no <= 11 && c.baudrate >= 0 && c.baudrate <= 13 && c.data >= 0 && c.data <= 4 &&
           c.stopBit >= 0 && c.stopBit <= 2 && c.parity >= 0 && c.parity <= 4;
}

void applyLineSettings(plat::SerialLink* link, const PortConfig& c) {
    link->setPortNumber(c.no + 1);
    link->setBaudRate(c.baudrate == 0 ? kDefaultSpeed : kSpeeds[c.baudrate - 1]);
    link->setDataBits(c.data + 4);
    link->setStopBits(static_cast<plat::SerialLink::StopBits>(c.stopBit));
    link->setParity(static_cast<plat::SerialLink::Parity>(c.parity));
}

// The set-up shared by the three devices; returns the device's enabled flag as read.
bool applyPortConfig(TDmQ740* dm, plat::SerialLink* link, const QString& section, const QString& flagField,
                     plat::Timer* openTimer) {
    if (link->isOpen())
        link->close();
    const PortConfig config = readPortConfig(dm->FAppDir, section);
    const bool accepted = acceptable(config);
    if (accepted)
        applyLineSettings(link, config);
    dm->TbComStatus->refresh();
    dm->TbComStatus->first();
    const bool enabled = dm->TbComStatus->fieldByName(flagField).asBoolean();
    if (enabled && accepted && !link->isOpen()) {
        openTimer->setEnabled(false);
        openTimer->setInterval(1000);
        openTimer->setEnabled(true);
    } else if (!accepted) {
        openTimer->setEnabled(false);
    }
    return enabled;
}

// The device a port serves, as the user knows it.
struct DeviceName {
    const char* thai;
    const char* english;
};
const DeviceName kCountingMachine{"เครื่องนับเหรียญ", "counting machine"};
const DeviceName kKeypad{"คีย์แพด", "keypad"};
const DeviceName kPrinter{"เครื่องพิมพ์สลิป", "slip printer"};

// One attempt; a device that cannot be opened leaves its pane red. A device this user may not use is said as
// well, with the group to join: nothing else would tell why a device that is there never opens.
void openOnce(plat::Timer* timer, plat::SerialLink* link, bool enabled, const DeviceName& device) {
    timer->setEnabled(false);
    if (!enabled || link->isOpen())
        return;
    bool opened = false;
    try {
        opened = link->open();
    } catch (...) {
    }
    if (!opened && link->lastOpenFailure() == plat::SerialLink::OpenFailure::Permission)
        plat::ShowWarning(ovex::portPermissionMessage(QString::fromUtf8(device.thai), QString::fromUtf8(device.english),
                                                      link->devicePath(),
                                                      plat::SerialLink::deviceGroup(link->devicePath())));
}

} // namespace

QString ovex::portPermissionMessage(const QString& thaiDevice, const QString& englishDevice, const QString& path,
                                    const QString& group) {
    return QStringLiteral("เปิดพอร์ต%1 %3 ไม่ได้: ผู้ใช้นี้ไม่มีสิทธิ์ใช้อุปกรณ์ ให้ผู้ดูแลเครื่องเพิ่มผู้ใช้เข้ากลุ่ม %4 "
                          "(sudo adduser ชื่อผู้ใช้ %4) แล้วเข้าสู่ระบบใหม่\r\n"
                          "The %2 port %3 cannot be opened: this user may not use the device. Have the machine's "
                          "administrator add the user to the group %4 (sudo adduser USER %4), then log in again.")
        .arg(thaiDevice, englishDevice, path, group);
}

void TDmQ740::Q740_ApplyConfig() {
    FQ740PortEnabled = applyPortConfig(this, VaComm1, QStringLiteral("Q740"), QStringLiteral("Q740"), Timer2);
}

void TDmQ740::KeyPad_ApplyConfig() {
    FKeyPadPortEnabled = applyPortConfig(this, VaComm2, QStringLiteral("KEYPAD"), QStringLiteral("KEYPAD"), Timer3);
}

void TDmQ740::ExternalPrinter_ApplyConfig() {
    FPrinterPortEnabled = applyPortConfig(this, VaComm3, QStringLiteral("PRINTER"), QStringLiteral("PRINTER"), Timer5);
}

void TDmQ740::Timer2Timer() {
    openOnce(Timer2, VaComm1, FQ740PortEnabled, kCountingMachine);
}

void TDmQ740::Timer3Timer() {
    openOnce(Timer3, VaComm2, FKeyPadPortEnabled, kKeypad);
}

void TDmQ740::Timer5Timer() {
    openOnce(Timer5, VaComm3, FPrinterPortEnabled, kPrinter);
}

void TDmQ740::VaComm1Open() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::CountingMachine);
}

void TDmQ740::VaComm1Close() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::CountingMachine);
}

void TDmQ740::VaComm2Open() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::Keypad);
}

void TDmQ740::VaComm2Close() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::Keypad);
}

void TDmQ740::VaComm3Open() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::Printer);
}

void TDmQ740::VaComm3Close() {
    if (ovex::MainView* view = ovex::mainView())
        view->showPortState(ovex::PortPane::Printer);
}
