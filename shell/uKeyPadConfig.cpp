/*
 * Gives the keypad's serial-port settings a window of their own, built on TPortConfigForm with the
 * keypad's name and caption. Settings are read again on each showing the program makes, and
 * saveConfig writes them through the form's shared save.
 */
#include "shell/uKeyPadConfig.h"

#include <QShowEvent>

TfrmConfigKeyPad* frmConfigKeyPad = nullptr;

TfrmConfigKeyPad::TfrmConfigKeyPad(QWidget* parent)
    : TPortConfigForm(QStringLiteral("KEYPAD"), QStringLiteral("cbKeyPad"), QStringLiteral("การเชื่อมต่อKEYPAD"), parent) {
    setObjectName(QStringLiteral("frmConfigKeyPad"));
    setWindowTitle(QStringLiteral("frmConfigKeyPad"));
    // The keypad-named fields point at the same controls the base form made; nothing new is
    // created here.
    cbKeyPadPortNum = PortNum;
    cbKeyPadBaudrate = Baudrate;
    cbKeyPadDatabits = Databits;
    cbKeyPadStopbits = Stopbits;
    cbKeyPadParity = Parity;
    cbKeyPadEnable_port = Enable_port;
    frmConfigKeyPad = this;
}

TfrmConfigKeyPad::~TfrmConfigKeyPad() {
    if (frmConfigKeyPad == this)
        frmConfigKeyPad = nullptr;
}

void TfrmConfigKeyPad::KeyPad_LoadConfig() {
    loadPortConfig();
}

void TfrmConfigKeyPad::SaveKeyPad_Config() {
    savePortConfig();
}

void TfrmConfigKeyPad::showEvent(QShowEvent* event) {
    TPortConfigForm::showEvent(event);
    // Only a show the program asks for reloads: one from the window system, such as a restore,
    // keeps unsaved choices in the boxes.
    if (!event->spontaneous())
        KeyPad_LoadConfig();
}

void TfrmConfigKeyPad::saveConfig() {
    SaveKeyPad_Config();
}
