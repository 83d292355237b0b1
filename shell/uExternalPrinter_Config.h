/*
 * Declares the external printer's port-settings form, a TPortConfigForm that reloads its settings
 * when shown and stores them through its saveConfig override.
 */
#pragma once

#include "shell/PortConfigForm.h"

// Port settings of the external slip printer.
class TfrmExternalPrinterConfig : public TPortConfigForm {
    Q_OBJECT
public:
    explicit TfrmExternalPrinterConfig(QWidget* parent = nullptr);
    ~TfrmExternalPrinterConfig() override;

    // Aliases of the base form's controls, set in the constructor.
    QComboBox* cbExternalPrinterPortNum = nullptr;
    QComboBox* cbExternalPrinterBaudrate = nullptr;
    QComboBox* cbExternalPrinterDatabits = nullptr;
    QComboBox* cbExternalPrinterStopbits = nullptr;
    QComboBox* cbExternalPrinterParity = nullptr;
    QCheckBox* cbExternalPrinterEnable_port = nullptr;

    void ExternalPrinter_LoadConfig();
    void SaveExternalPrinter_Config();

protected:
    void showEvent(QShowEvent* event) override;
    void saveConfig() override;
};

extern TfrmExternalPrinterConfig* frmExternalPrinterConfig;
