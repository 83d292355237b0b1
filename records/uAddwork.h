#pragma once

#include "records/StockChangeDialog.h"

#include <QString>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class DataSet;
class Table;
} // namespace plat

// Adds the count of a booth that is missing from an archived route: appends a count row to the archive table,
// prints its count slip and adds its money to the coin room's current stock. Dates, operator and collector come
// from the archive's last row. Stays open after each save; frees itself when it closes.
class TAddWork : public StockChangeDialog {
    Q_OBJECT
public:
    TAddWork(plat::DataSet* archiveTable, QWidget* parent = nullptr);
    ~TAddWork() override;

    QLabel* lb_date = nullptr;
    QLabel* lb_id = nullptr;
    QLabel* lb_name = nullptr;
    QLineEdit* edt_id = nullptr;
    QComboBox* edt_route = nullptr;
    QLineEdit* edt_boothtype = nullptr;
    QLineEdit* edt_location = nullptr;
    QLineEdit* edt_RouteOPT = nullptr;

    plat::Table* Tbmapbooth_type = nullptr;

    void FormShow();
    void edt_idChange();
    void Btn_SaveClick();
    QString mapbooth_type(const QString& boothType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearLookedUp();

    plat::DataSet* m_archive;
    // Taken from the archive's last row when the window opens.
    QString m_pickupDate, m_operatorId, m_operatorName, m_countDate, m_pickerName;
};

// Opens the add window for an archive table and returns when it closes.
void openAddWorkWindow(plat::DataSet* archiveTable, QWidget* parent);
