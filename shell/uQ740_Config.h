#pragma once

#include "shell/PortConfigForm.h"

namespace plat {
class DBGrid;
class DataSetModel;
class Table;
} // namespace plat

// Port settings of the coin counting machine, with the coin item grid on its first page.
class TfrmQ740Config : public TPortConfigForm {
    Q_OBJECT
public:
    explicit TfrmQ740Config(QWidget* parent = nullptr);
    ~TfrmQ740Config() override;

    // Page "รายการ": the coin item table, edited in place.
    QWidget* TabItems = nullptr;
    plat::Table* TbItem = nullptr;
    plat::DataSetModel* dsItem = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;

    QComboBox* cbq740PortNum = nullptr;
    QComboBox* cbq740Baudrate = nullptr;
    QComboBox* cbq740Databits = nullptr;
    QComboBox* cbq740Stopbits = nullptr;
    QComboBox* cbq740Parity = nullptr;
    QCheckBox* cbq740Enable_port = nullptr;

    void Q740_LoadConfig();
    void SaveQ740_Config();

protected:
    void showEvent(QShowEvent* event) override;
    void saveConfig() override;
};

extern TfrmQ740Config* frmQ740Config;
