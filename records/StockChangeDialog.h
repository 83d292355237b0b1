#pragma once

#include "core/CountLimits.h"
#include "core/WriteFailure.h"

#include <QDialog>
#include <QString>

class QEvent;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace plat {
class Table;
} // namespace plat

// What the windows that write a count row of an archived route share: the nine count fields under the headings
// "เหรียญ(เหรียญ)" and "ธนบัตร(ใบ)", Save below the notes, Enter moving from field to field and on to Save, and the
// coin room's stock that a save changes.
class StockChangeDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* edt_C1 = nullptr;
    QLineEdit* edt_C2 = nullptr;
    QLineEdit* edt_C5 = nullptr;
    QLineEdit* edt_C10 = nullptr;
    QLineEdit* edt_BN20 = nullptr;
    QLineEdit* edt_BN50 = nullptr;
    QLineEdit* edt_BN100 = nullptr;
    QLineEdit* edt_BN500 = nullptr;
    QLineEdit* edt_BN1000 = nullptr;
    QPushButton* Btn_Save = nullptr;
    plat::Table* TbMoney_in_room = nullptr; // the coin room's stock, open

protected:
    explicit StockChangeDialog(QWidget* parent);

    // The count fields (holding initialText) and Save (its caption given) in a new grid; shaded headings on a
    // light blue background. Save is not the default button: Enter on it is for the window to handle.
    QGridLayout* createCounts(const QString& initialText, const QString& saveCaption, bool shadedHeadings);
    // Field i of the nine, in the order of the count kinds (ovex::CountKind).
    QLineEdit* countEdit(int i) const;
    // The nine counts typed; a text that is no whole number raises EConvertError (a number beyond the count
    // limits is read as typed, for the limits to refuse).
    ovex::BoothCounts typedCounts() const;
    // Before a save: writes the archived rows that earlier saves left due, saying so. False when they cannot be
    // written: the failure is told as one of action (for the booth given), and the save stores nothing.
    bool writeRowsLeftDue(ovex::WriteAction action, const QString& boothId);

    // Enter in a count field moves to the next one, from the last one to Save.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
