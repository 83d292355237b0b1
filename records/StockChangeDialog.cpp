/*
 * Builds the parts shared by the count-entry windows: the nine count fields and Save laid out in a
 * grid, Enter moving through them, the typed counts read back as numbers, and the archive rows
 * left due written before a save. createCounts sets the field and button pointers that countEdit,
 * typedCounts and the event filter read, so it has to run before any of them; until then every
 * field pointer is null. The coin room's stock table is opened at construction, and subclasses
 * refresh it after they store a change.
 */
#include "records/StockChangeDialog.h"

#include "core/ArchiveRowDue.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/uchang_money.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

StockChangeDialog::StockChangeDialog(QWidget* parent) : QDialog(parent) {
    TbMoney_in_room = new plat::Table(plat::kMainAlias, QStringLiteral("tbMoney_in_room"), this);
    TbMoney_in_room->open();
}

QGridLayout* StockChangeDialog::createCounts(const QString& initialText, const QString& saveCaption,
                                             bool shadedHeadings) {
    auto* layout = new QGridLayout;
    auto heading = [this, shadedHeadings](const QString& text) {
        auto* label = new QLabel(text, this);
        if (shadedHeadings)
            label->setStyleSheet(QStringLiteral("background-color: rgb(166, 202, 240);"));
        return label;
    };
    // Each heading spans two grid columns: coins over columns 0 and 1, notes over columns 2 and 3.
    layout->addWidget(heading(QStringLiteral(" เหรียญ(เหรียญ) ")), 0, 0, 1, 2);
    layout->addWidget(heading(QStringLiteral(" ธนบัตร(ใบ) ")), 0, 2, 1, 2);
    const char* const names[9] = {"edt_C1",   "edt_C2",    "edt_C5",    "edt_C10",   "edt_BN20",
                                  "edt_BN50", "edt_BN100", "edt_BN500", "edt_BN1000"};
    const char* const labels[9] = {" 1 บาท",  " 2 บาท",   " 5 บาท",   " 10 บาท",  " 20 บาท",
                                   " 50 บาท", " 100 บาท", " 500 บาท", " 1000 บาท"};
    QLineEdit** edits[9] = {&edt_C1,   &edt_C2,    &edt_C5,    &edt_C10,   &edt_BN20,
                            &edt_BN50, &edt_BN100, &edt_BN500, &edt_BN1000};
    for (int i = 0; i < 9; ++i) {
        auto* edit = new QLineEdit(initialText, this);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setStyleSheet(QStringLiteral("background-color: rgb(255, 251, 240);"));
        // The filter receives this field's key presses, so Enter moves the focus on instead of
        // reaching the line edit.
        edit->installEventFilter(this);
        *edits[i] = edit;
        // The first four fields (1 to 10 baht) fill rows 1 to 4 on the left, and the five notes
        // fill rows 1 to 5 on the right; for example, i = 6 (100 baht) goes to column 2, row 1 + 2
        // = 3.
        const int column = i < 4 ? 0 : 2;
        const int row = 1 + (i < 4 ? i : i - 4);
        layout->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), row, column);
        layout->addWidget(edit, row, column + 1);
    }
    Btn_Save = new QPushButton(saveCaption, this);
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    Btn_Save->setAutoDefault(false);
    Btn_Save->installEventFilter(this);
    // Row 6, column 3 puts Save under the last note field, which sits in row 5.
    layout->addWidget(Btn_Save, 6, 3);
    return layout;
}

// The array follows the creation order in createCounts, so i runs from 0 to 8.
QLineEdit* StockChangeDialog::countEdit(int i) const {
    QLineEdit* const edits[9] = {edt_C1, edt_C2, edt_C5, edt_C10, edt_BN20, edt_BN50, edt_BN100, edt_BN500, edt_BN1000};
    return edits[i];
}

ovex::BoothCounts StockChangeDialog::typedCounts() const {
    QStringList texts;
    // Reads the first ovex::kCountKinds fields in field order; countsFromTexts turns them into
    // counts.
    for (int i = 0; i < ovex::kCountKinds; ++i)
        texts.append(countEdit(i)->text());
    return ovex::countsFromTexts(texts);
}

bool StockChangeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in field i moves to field i + 1, and Enter in field 8 (1000 baht) moves to
            // Save. The event is consumed so the field never handles the key itself. Other keys
            // and other objects fall through to QDialog.
            for (int i = 0; i < 9; ++i) {
                if (watched == countEdit(i)) {
                    if (i < 8)
                        countEdit(i + 1)->setFocus();
                    else
                        Btn_Save->setFocus();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool StockChangeDialog::writeRowsLeftDue(ovex::WriteAction action, const QString& boothId) {
    try {
        const QString finished = ovex::writeDueArchiveRows();
        // A non-empty text means there was something to report, and it is shown as a warning; an
        // empty text shows nothing.
        if (!finished.isEmpty())
            plat::ShowWarning(finished, this);
    } catch (...) {
        ovex::tellWriteFailure(action, boothId, this);
        return false;
    }
    return true;
}
