#pragma once

#include "platform/DataControls.h"

#include <QWidget>

class QDateEdit;
class QPushButton;

namespace plat {
class Query;
class Table;
} // namespace plat

// The archive viewer for one day of archiving: lists the routes archived that day, shows the count rows of the
// chosen archive, prints its route count sheet and opens the correction of one of its rows. Shown without
// blocking; closing only hides it.
class TEdit_BagData : public QWidget {
    Q_OBJECT
public:
    explicit TEdit_BagData(QWidget* parent = nullptr);
    ~TEdit_BagData() override;

    QDateEdit* d1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr; // "ค้นหา"
    QPushButton* RzBitBtn1 = nullptr; // "Print"
    QPushButton* RzBitBtn5 = nullptr; // "Exit"
    plat::DBGrid* DBGrid1 = nullptr;
    plat::DBGrid* DbgBooth = nullptr;

    plat::Query* Query1 = nullptr;
    plat::Table* TbviewReport = nullptr;

    void FormCreate();
    void RzBitBtn2Click();
    void DataSource1DataChange();
    void DbgBoothDblClick();
    void RzBitBtn1Click();
    void RzBitBtn5Click();
};

// The main window's tool button "Edit_BagData": a new viewer each time, shown without blocking.
TEdit_BagData* openEditBagDataWindow(QWidget* parent);
