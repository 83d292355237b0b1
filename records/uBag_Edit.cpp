/*
 * Edits one stored count row of the data module's count query. FormShow copies the row's booth
 * texts, dates, operator fields and nine counts into the edits and members, and Save turns the
 * typed counts back into a rewrite of that same row. Save checks the counts, relocates the row by
 * its Index and opens the edition's correction record. Then, inside one transaction, it rewrites
 * the row and, where the edition moves room stock, moves the stock by typed minus stored counts.
 * Only after the commit are the correction record and the slip written, through StoredOutputs, so
 * their failures are reported as failures after a stored correction.
 */
#include "records/uBag_Edit.h"

#include "core/WriteFailure.h"

#include "core/Edition.h"
#include "core/MainView.h"
#include "core/Rollback.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/CountForm.h"
#include "records/uInsert_coin_BN.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TfrmBag_Edit* frmBag_Edit = nullptr;

namespace {

// Builds a line edit owned by parent, with the given object name and a minimum width in pixels.
QLineEdit* makeEdit(const QString& name, int width, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(width);
    return edit;
}

} // namespace

TfrmBag_Edit::TfrmBag_Edit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBag_Edit"));
    setWindowTitle(QStringLiteral("แก้ไขข้อมูล"));
    setModal(true);
    // Each opening builds a new window, and with this attribute Qt deletes it once it is closed,
    // which runs the destructor that clears frmBag_Edit.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);

    // Booth texts.
    DBEdit1 = makeEdit(QStringLiteral("DBEdit1"), 120, this);
    DBEdit2 = makeEdit(QStringLiteral("DBEdit2"), 120, this);
    DBEdit3 = makeEdit(QStringLiteral("DBEdit3"), 120, this);
    DBEdit4 = makeEdit(QStringLiteral("DBEdit4"), 120, this);
    DBEdit5 = makeEdit(QStringLiteral("DBEdit5"), 300, this);
    grid->addWidget(new QLabel(QStringLiteral("ID "), this), 0, 0);
    grid->addWidget(DBEdit1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" ROUTE: "), this), 0, 4);
    grid->addWidget(DBEdit2, 0, 5, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ประเภทตู้"), this), 1, 0);
    grid->addWidget(DBEdit3, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" เจ้าหน้าที่ "), this), 1, 4);
    grid->addWidget(DBEdit4, 1, 5, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("สถานที่ติดตั้ง"), this), 2, 0);
    grid->addWidget(DBEdit5, 2, 1, 1, 6);

    // Counts.
    QLineEdit** places[] = {&DBEdit6,  &DBEdit7,  &DBEdit8,  &DBEdit9, &DBEdit10,
                            &DBEdit11, &DBEdit12, &DBEdit13, &DBEdit14};
    // Each new edit is stored through places into its DBEdit member and is also collected in coin1
    // to BN1000 order for the shared count layout.
    QList<QLineEdit*> counts;
    for (int i = 0; i < 9; ++i) {
        QLineEdit* edit = makeEdit(QStringLiteral("DBEdit%1").arg(i + 6), 90, this);
        edit->setAlignment(Qt::AlignRight);
        *places[i] = edit;
        counts.append(edit);
    }
    countform::layOutCounts(grid, 3, QStringLiteral("   เหรียญ                           "),
                            QStringLiteral("   ธนบัตร                          "), {}, counts);

    RzBitBtn2 = new QPushButton(QStringLiteral("Save"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn3 = new QPushButton(QStringLiteral("Exit"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    for (QPushButton* b : {RzBitBtn2, RzBitBtn3}) {
        // Not auto-default, so pressing Enter in an edit does not trigger Save.
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    grid->addWidget(RzBitBtn2, 10, 4, 1, 2);
    grid->addWidget(RzBitBtn3, 10, 6);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] {
        // A count that is no whole number, or a correction that could not be stored, is told here and the window
        // stays open.
        try {
            RzBitBtn2Click();
        } catch (...) {
            ovex::tellWriteFailure(ovex::WriteAction::CountCorrection, DBEdit1->text(), this);
        }
    });
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmBag_Edit::RzBitBtn3Click);

    adjustSize();
    // Pins the window to its laid-out size so it cannot be resized.
    setFixedSize(sizeHint());
    frmBag_Edit = this;
}

TfrmBag_Edit::~TfrmBag_Edit() {
    // Clears the global only while it still names this window, so a newer window's pointer is left
    // alone.
    if (frmBag_Edit == this)
        frmBag_Edit = nullptr;
}

QLineEdit* TfrmBag_Edit::countEdit(int i) const {
    QLineEdit* const all[] = {DBEdit6, DBEdit7, DBEdit8, DBEdit9, DBEdit10, DBEdit11, DBEdit12, DBEdit13, DBEdit14};
    // Precondition: i runs from 0 to 8, in the order coin1 to BN1000, and there is no range check.
    return all[i];
}

void TfrmBag_Edit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only show events caused by the program reload the row, not window-system re-shows such as
    // restoring from minimized, so counts already typed survive the window being re-shown.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBag_Edit::FormShow() {
    plat::Query* row = DmQ740->QrCount;
    auto text = [row](const char* name) { return row->fieldByName(QLatin1String(name)).asString(); };
    // Index identifies this row again at Save, after the count query may have moved to another
    // row.
    FRowIndex = row->fieldByName(QStringLiteral("Index")).asInteger();
    FRowOperatorCaption = text("O_id");
    FRowRcvDate = text("RCV_DATE");
    FRowMapeBoothType = text("MapeBoothType");
    FRowMCType = text("MCTYPE");
    FRowOperatorName = text("O_name");
    FRowPickupDate = text("Pickup_Date");
    FRowCountDate = text("Count_Date");
    DBEdit1->setText(text("BoothID"));
    DBEdit2->setText(text("Route_Name"));
    DBEdit3->setText(text("BoothType"));
    DBEdit4->setText(text("Route_OptName"));
    DBEdit5->setText(text("Location"));
    for (int i = 0; i < ovex::kCountKinds; ++i) {
        // kCountField names each count kind's field in the same order as countEdit, and FStored
        // keeps the stored values so that Save can derive the stock change.
        FStored.n[i] = row->fieldByName(QLatin1String(ovex::kCountField[i])).asInteger();
        countEdit(i)->setText(QString::number(FStored.n[i]));
    }
}

void TfrmBag_Edit::RzBitBtn2Click() {
    const ovex::BoothCounts c =
        countform::typedCounts({DBEdit6, DBEdit7, DBEdit8, DBEdit9, DBEdit10, DBEdit11, DBEdit12, DBEdit13, DBEdit14});
    const QString refusal = ovex::countsRefusal(c);
    // An empty refusal means the counts are acceptable. Otherwise the refusal is shown and nothing
    // is located or written.
    if (!refusal.isEmpty()) {
        plat::ShowWarning(refusal, this);
        return;
    }
    TDmQ740* dm = DmQ740;
    plat::Query* count = dm->QrCount;
    // Counts stored while the window was open move the count query to its last row: the row rewritten is the
    // one the window was opened on.
    count->refresh();
    // If the row was deleted meanwhile, an EDatabaseError is raised, which the Save handler
    // reports while the window stays open.
    if (!count->locate(QStringLiteral("Index"), {FRowIndex}))
        throw plat::EDatabaseError(
            QStringLiteral("Record not found: the count row %1 no longer exists").arg(FRowIndex));

    const QString boothId = DBEdit1->text();
    const QString route = DBEdit2->text();
    const QString boothType = DBEdit3->text();
    const QString routeOpt = DBEdit4->text();
    const QString location = DBEdit5->text();
    // Opened before anything is written: a record that cannot be opened leaves the row as it is.
    const ovex::StoredCount corrected{FRowCountDate,       FRowRcvDate, FRowPickupDate, route, boothId,
                                      FRowOperatorCaption, {}};
    QStringList typed;
    for (int i = 0; i < 9; ++i)
        typed << countEdit(i)->text();
    const std::unique_ptr<ovex::CorrectionRecord> record = ovex::edition().openCorrectionRecord(corrected, typed);
    const bool movesStock = ovex::edition().correctionMovesRoomStock();

    // Per kind, typed minus stored: 12 coin1 typed over 10 stored gives 2, and 8 over 10 gives -2.
    // The change is used only when the edition moves room stock.
    const ovex::BoothCounts change = c.minus(FStored);

    try {
        plat::Transaction transaction(plat::kMainAlias);
        // Edit mode makes the save rewrite the located row instead of appending a new one.
        dm->setEditMode(true);
        // The row keeps its own dates, machine type and O_name, while the operator id and name
        // captions are the main view's at the time of saving.
        dm->SaveData_To_Database(boothId, boothType, FRowMapeBoothType, route, routeOpt, location, c, FRowMCType,
                                 FRowOperatorName, route, FRowPickupDate, FRowCountDate,
                                 ovex::mainView()->operatorIdCaption(), ovex::mainView()->operatorNameCaption(),
                                 FRowRcvDate);
        if (movesStock) {
            dm->current_grantotal();
            moveRoomStock(change);
        }
        transaction.commit();
    } catch (...) {
        // A failed rewrite must not leave the next count rewriting a row instead of appending.
        dm->setEditMode(false);
        if (movesStock) {
            // When stock was moved, the room-stock table is reread as well and the count summary
            // is redrawn, so the view again matches what is stored.
            ovex::rereadAfterRollback({dm->QrCount, dm->TbMoney_in_room});
            ovex::mainView()->showCountSummary();
        } else {
            ovex::rereadAfterRollback({dm->QrCount});
        }
        throw;
    }
    // Stored: what fails from here on is told as what it is, and the correction ends as a stored one, so that a
    // second Save cannot move the stock by the change again.
    ovex::StoredOutputs outputs(ovex::WriteAction::CountCorrection, boothId);
    // openCorrectionRecord may return no record, and then no count line is written.
    if (record)
        outputs.run(ovex::AfterCommit::CountLineLost, [&record] { record->write(); });
    // The slip is reprinted once the corrected row and stock are committed.
    outputs.printSlip([&] {
        return dm->print_slip(boothId, boothType, FRowMapeBoothType, route, routeOpt, location, c, FRowMCType,
                              ovex::edition().correctionSlipOperatorId(FRowOperatorCaption), route, FRowPickupDate,
                              FRowCountDate);
    });
    // accept closes the window before the outcome is told over the parent. Deletion on close is
    // deferred, so parentWidget still answers here.
    accept();
    outputs.tell(parentWidget());
}

void TfrmBag_Edit::RzBitBtn3Click() {
    // Exit writes nothing, and whatever was typed is dropped with the window.
    reject();
}

void openCountCorrectionWindow(QWidget* parent) {
    // A fresh window is made on every call. exec blocks until it closes, and the window then
    // deletes itself.
    auto* window = new TfrmBag_Edit(parent);
    window->exec();
}
