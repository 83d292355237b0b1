#include "records/uInsert_coin_BN.h"

#include "core/CountCommit.h"
#include "core/CountLimits.h"
#include "core/MainView.h"
#include "core/Rollback.h"
#include "core/RoomStock.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/CountForm.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TfrmInsert_coin_BN* frmInsert_coin_BN = nullptr;

QString handEntryCountDate(const QDate& date) {
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString operatorIdFromCaption(const QString& caption) {
    return caption.mid(3).trimmed();
}

void moveRoomStock(const ovex::BoothCounts& counts) {
    TDmQ740* dm = DmQ740;
    // The stored stock is moved, not a copy: the books and payout windows and other programs write it too.
    dm->addCountsToRoomStock(counts);
    dm->TbMoney_in_room->refresh();
}

QString storeHandEntry(const ovex::BoothCounts& c) {
    TDmQ740* dm = DmQ740;
    ovex::MainView* main = ovex::mainView();
    const ovex::BoothEntry entry = main->boothEntry();
    const QString& boothId = entry.boothId;
    const QString& boothType = entry.boothType;
    const QString& route = entry.routeName;
    const QString& routeOpt = entry.routeOpt;
    const QString& location = entry.location;
    const QString countDate = handEntryCountDate(plat::Clock::today());
    const QString operatorCaption = main->operatorIdCaption();
    const QString operatorId = operatorIdFromCaption(operatorCaption);
    const QString machineType = QStringLiteral("-");

    dm->setEditMode(false);
    // The row's collector is that of the booth's receipt (its route and the job's service date), as for a booth
    // counted by the machine.
    dm->selectCountReceipt(
        {{QStringLiteral("Pickup_date"), dm->job().jobPickupDate}, {QStringLiteral("Route_name"), route}});

    // The row, the stock, the bag progress and a finished route's sum are committed before anything leaves the
    // program: a slip or a route sheet never stands for a count that is not stored.
    bool routeComplete = false;
    try {
        plat::Transaction transaction(plat::kMainAlias);
        dm->SaveData_To_Database(boothId, boothType, boothType, route, routeOpt, location, c, machineType, operatorId,
                                 route, dm->job().jobPickupDate, countDate, operatorCaption,
                                 main->operatorNameCaption(), dm->job().jobReceiveDate);
        dm->show_count_totals();
        moveRoomStock(c);
        routeComplete = dm->write_bag_progress();
        if (routeComplete)
            dm->route_sum();
        ovex::checkCountCanBeKept(boothId);
        transaction.commit();
    } catch (...) {
        dm->setEditMode(false);
        ovex::rereadAfterRollback({dm->QrCount, dm->TbBag, dm->TbMoney_in_room, dm->TbRoute_Sum});
        main->showCountSummary();
        throw;
    }
    dm->receiptsChanged();

    // Stored: what fails from here on is told as what it is, and the booth is cleared as after any save.
    ovex::StoredOutputs outputs(ovex::WriteAction::HandEntry, boothId);
    outputs.printSlip([&] {
        return dm->print_slip(boothId, boothType, boothType, route, routeOpt, location, c, machineType, operatorId,
                              route, dm->job().jobPickupDate, countDate);
    });
    if (routeComplete) {
        dm->show_route_sheet(outputs, route);
        dm->QrCount->last();
    }

    dm->clr_coin();
    dm->clr_BN();
    main->clearBoothEntry();
    main->showBagList();
    return outputs.message();
}

// ---------------------------------------------------------------------------------------------------------------
// Window

TfrmInsert_coin_BN::TfrmInsert_coin_BN(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInsert_coin_BN"));
    setWindowTitle(QStringLiteral("COIN & BN"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);

    QLineEdit** places[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    QList<QLineEdit*> counts;
    for (int i = 0; i < 9; ++i) {
        QLineEdit* edit = countform::countEdit(QStringLiteral("Edit%1").arg(i + 1), this);
        *places[i] = edit;
        edit->installEventFilter(this);
        counts.append(edit);
    }
    countform::layOutCounts(grid, 0, QStringLiteral("        เหรียญ        "), QStringLiteral("        ธนบัตร        "),
                            Qt::AlignHCenter, counts);

    RzBitBtn2 = new QPushButton(QStringLiteral("Save"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setAutoDefault(false);
    RzBitBtn2->setMinimumWidth(100);
    grid->addWidget(RzBitBtn2, 7, 4, 1, 3, Qt::AlignRight);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] {
        // A count that is no whole number, or a count that could not be stored, is told here and the window stays
        // open.
        try {
            RzBitBtn2Click();
        } catch (...) {
            ovex::tellWriteFailure(ovex::WriteAction::HandEntry,
                                   ovex::mainView() ? ovex::mainView()->boothEntry().boothId : QString(), this);
        }
    });

    for (int i = 1; i < 9; ++i)
        setTabOrder(edits(i - 1), edits(i));
    setTabOrder(Edit9, RzBitBtn2);
    adjustSize();
    setFixedSize(sizeHint());
    frmInsert_coin_BN = this;
}

TfrmInsert_coin_BN::~TfrmInsert_coin_BN() {
    if (frmInsert_coin_BN == this)
        frmInsert_coin_BN = nullptr;
}

QLineEdit* TfrmInsert_coin_BN::edits(int i) const {
    QLineEdit* const all[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    return all[i];
}

void TfrmInsert_coin_BN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmInsert_coin_BN::FormShow() {
    Edit1->setFocus();
}

bool TfrmInsert_coin_BN::EditKeyPress(QLineEdit* edit, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    for (int i = 0; i < 9; ++i) {
        if (edits(i) != edit)
            continue;
        if (i < 8)
            edits(i + 1)->setFocus();
        else
            RzBitBtn2->setFocus();
        return true;
    }
    return false;
}

bool TfrmInsert_coin_BN::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            if (EditKeyPress(edit, static_cast<QKeyEvent*>(event)->key()))
                return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInsert_coin_BN::RzBitBtn2Click() {
    const ovex::BoothCounts c = countform::typedCounts({Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9});
    const QString refusal = ovex::countsRefusal(c);
    if (!refusal.isEmpty()) {
        plat::ShowWarning(refusal, this);
        return;
    }
    // One bag is stored once: a booth the job already counted is stored again only as another bag.
    if (const ovex::MainView* main = ovex::mainView();
        main && !ovex::confirmAnotherBag(main->boothEntry().boothId, this))
        return;
    const QString failedAfterStoring = storeHandEntry(c);
    // Stored: the window closes whatever failed afterwards, so that a second Save cannot store the booth again.
    accept();
    if (!failedAfterStoring.isEmpty())
        plat::ShowError(failedAfterStoring, parentWidget());
}

void openHandEntryWindow(QWidget* parent) {
    auto* window = new TfrmInsert_coin_BN(parent);
    window->exec();
}
