#pragma once

#include "platform/DataControls.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;

namespace plat {
class Query;
class Table;
} // namespace plat

// The second edition's archive viewer for one day of archiving: lists the routes archived that day, shows the
// count rows of the chosen archive with the service date of the current row, opens the correction of one of its
// rows and previews the route count sheet of the running job. Shown without blocking; closing only hides it.
class Tfrmedit_data : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmedit_data(QWidget* parent = nullptr);
    ~Tfrmedit_data() override;

    QDateEdit* d1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr; // "ค้นหา"
    QLabel* Label1 = nullptr;         // "วันที่Service"
    QLabel* DBText1 = nullptr;        // Pickup_date of the current archived row
    QPushButton* RzBitBtn1 = nullptr; // "แก้ไข"
    QPushButton* RzBitBtn3 = nullptr; // "บันทึก"
    QPushButton* RzBitBtn5 = nullptr; // "Print"
    QPushButton* RzBitBtn4 = nullptr; // "Exit", without an action
    plat::DBGrid* DBGrid1 = nullptr;
    plat::DBGrid* DbgBooth = nullptr;

    plat::Query* Query1 = nullptr;
    plat::Table* TbviewReport = nullptr;

    void FormCreate();
    void RzBitBtn2Click();
    void DataSource1DataChange();
    void DbgBoothDblClick();
    void RzBitBtn1Click();
    void RzBitBtn3Click();
    void RzBitBtn5Click();

private:
    void showServiceDate();
};

// The newest viewer.
extern Tfrmedit_data* frmedit_data;

// The second edition main window's tool button "แก้ไขรายการ": a new viewer on every click, shown without
// blocking.
Tfrmedit_data* openEditDataWindow(QWidget* parent);
