#pragma once

#include "core/ArchiveRowDue.h"
#include "records/StockChangeDialog.h"

#include <QString>

class QEvent;

namespace plat {
class DataSet;
class Table;
} // namespace plat

// Rewrites the counts and amounts of the current row of an archive table and moves the difference against the
// counts the row holds at the save into the coin room's current stock (record 0 of tbMoney_in_room, read through
// stock). Raises what stopped it before anything was stored; RowDue (the reason in *reason) when the stock moved
// and the row is written later (see ovex::changeArchiveRow).
ovex::ArchiveRowStored correctArchivedRow(plat::DataSet* archiveTable, plat::Table* stock,
                                          const ovex::BoothCounts& newCounts, QString* reason);

// Corrects the nine counts of one archived count row and moves the money difference into the coin room's
// current stock. Modal; frees itself when it closes.
class Tchang_money : public StockChangeDialog {
    Q_OBJECT
public:
    Tchang_money(plat::DataSet* archiveTable, QWidget* parent = nullptr);
    ~Tchang_money() override;

    void FormShow();
    void Btn_SaveClick();
    const ovex::BoothCounts& oldCounts() const { return m_old; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    plat::DataSet* m_archive;
    ovex::BoothCounts m_old;
};

// Opens the correction for the current row of an archive table and returns when it closes. Does nothing when
// the table is closed or holds no rows.
void openChangeMoneyWindow(plat::DataSet* archiveTable, QWidget* parent);
