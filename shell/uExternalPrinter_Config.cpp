/*
 * Fits the shared port-settings form to the external printer. It passes TPortConfigForm its three
 * strings and names the base form's six controls with printer-specific aliases. Settings are
 * reloaded each time the program shows the form, and saved when the base form calls saveConfig.
 */
#include "shell/uExternalPrinter_Config.h"

#include <QShowEvent>

TfrmExternalPrinterConfig* frmExternalPrinterConfig = nullptr;

TfrmExternalPrinterConfig::TfrmExternalPrinterConfig(QWidget* parent)
    : TPortConfigForm(QStringLiteral("PRINTER"), QStringLiteral("cbExternalPrinter"),
                      QStringLiteral("การเชื่อมต่อ External Printer"), parent) {
    setObjectName(QStringLiteral("frmExternalPrinterConfig"));
    setWindowTitle(QStringLiteral("External Printer Config"));
    // The aliases point at the same widgets the base constructor built.
    cbExternalPrinterPortNum = PortNum;
    cbExternalPrinterBaudrate = Baudrate;
    cbExternalPrinterDatabits = Databits;
    cbExternalPrinterStopbits = Stopbits;
    cbExternalPrinterParity = Parity;
    cbExternalPrinterEnable_port = Enable_port;
    frmExternalPrinterConfig = this;
}

TfrmExternalPrinterConfig::~TfrmExternalPrinterConfig() {
    if (frmExternalPrinterConfig == this)
        frmExternalPrinterConfig = nullptr;
}

void TfrmExternalPrinterConfig::ExternalPrinter_LoadConfig() {
    loadPortConfig();
}

void TfrmExternalPrinterConfig::SaveExternalPrinter_Config() {
    savePortConfig();
}

void TfrmExternalPrinterConfig::showEvent(QShowEvent* event) {
    TPortConfigForm::showEvent(event);
    // Reloads only when the program shows the form, not on window-system shows.
    if (!event->spontaneous())
        ExternalPrinter_LoadConfig();
}

// The base form's save step lands here and goes through the printer-named wrapper.
void TfrmExternalPrinterConfig::saveConfig() {
    SaveExternalPrinter_Config();
}
