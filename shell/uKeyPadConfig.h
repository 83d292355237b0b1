/*
 * Declares the keypad's port-settings window, a TPortConfigForm whose load and save go through the
 * base form's shared port handling.
 */
#pragma once

#include "shell/PortConfigForm.h"

// Port settings of the keypad.
class TfrmConfigKeyPad : public TPortConfigForm {
    Q_OBJECT
public:
    explicit TfrmConfigKeyPad(QWidget* parent = nullptr);
    ~TfrmConfigKeyPad() override;

    // These point at the base form's own controls, filled in by the constructor.
    QComboBox* cbKeyPadPortNum = nullptr;
    QComboBox* cbKeyPadBaudrate = nullptr;
    QComboBox* cbKeyPadDatabits = nullptr;
    QComboBox* cbKeyPadStopbits = nullptr;
    QComboBox* cbKeyPadParity = nullptr;
    QCheckBox* cbKeyPadEnable_port = nullptr;

    void KeyPad_LoadConfig();
    void SaveKeyPad_Config();

protected:
    void showEvent(QShowEvent* event) override;
    void saveConfig() override;
};

extern TfrmConfigKeyPad* frmConfigKeyPad;
