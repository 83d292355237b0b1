#pragma once

#include "records/ArchiveWindow.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The second edition's archive viewer for one day of archiving: lists the routes archived that day, shows the
// count rows of the chosen archive with the service date of the current row, opens the correction of one of its
// rows and previews the route count sheet of the running job. Shown without blocking; closing only hides it.
class Tfrmedit_data : public archive::ArchiveWindow {
    Q_OBJECT
public:
    explicit Tfrmedit_data(QWidget* parent = nullptr);
    ~Tfrmedit_data() override;

    QLabel* Label1 = nullptr;         // "วันที่Service"
    QLabel* DBText1 = nullptr;        // Pickup_date of the current archived row
    QPushButton* RzBitBtn1 = nullptr; // "แก้ไข"
    QPushButton* RzBitBtn3 = nullptr; // "บันทึก"
    QPushButton* RzBitBtn5 = nullptr; // "Print"
    QPushButton* RzBitBtn4 = nullptr; // "Exit"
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
