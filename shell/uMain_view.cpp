#include "platform/DataControls.h"
#include "platform/Timer.h"
#include "shell/uInsert_BN.h"
#include "shell/uMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

// The main window as the view of the data module and of the windows it opens.

QWidget* TfrmMain::viewWidget() {
    return this;
}

void TfrmMain::showWorkingReceipt(const QString& route, const QString& received, const QString& counted) {
    Label4->setText(route);
    Label5->setText(received);
    Label7->setText(counted);
}

void TfrmMain::showGrandTotal(const QString& total) {
    Label9->setText(total);
}

void TfrmMain::showCountSummary() {
    show_Boxdata();
}

void TfrmMain::showBagList() {
    show_list();
}

void TfrmMain::showPortState(ovex::PortPane pane) {
    switch (pane) {
    case ovex::PortPane::CountingMachine:
        show_Q740connect_status();
        break;
    case ovex::PortPane::Keypad:
        show_KEYPADconnect_status();
        break;
    case ovex::PortPane::Printer:
        show_PRINTERconnect_status();
        break;
    }
}

ovex::BoothEntry TfrmMain::boothEntry() const {
    return {Edt_BoothID->text(), Edt_BoothType->text(), edt_RouteName->text(), edt_RouteOpt->text(),
            Edt_LOCATION_->text()};
}

void TfrmMain::setBoothId(const QString& boothId) {
    Edt_BoothID->setText(boothId);
}

void TfrmMain::clearBoothEntry() {
    Edt_BoothID->clear();
    Edt_BoothType->clear();
    Edt_LOCATION_->clear();
    edt_RouteName->clear();
    edt_RouteOpt->clear();
}

bool TfrmMain::boothLookupDue() const {
    return Timer1 && Timer1->enabled();
}

void TfrmMain::forgetBoothWarning() {
    FBoothWarned = false;
}

void TfrmMain::askBanknotes() {
    // The banknote dialog is built once per main window and shown for every count: building it costs more than
    // the rest of a count's work on the screen.
    static QPointer<TInsert_BN> dialog;
    static QPointer<QWidget> owner;
    if (!dialog || owner != this) {
        delete dialog;
        dialog = new TInsert_BN(this);
        owner = this;
    }
    dialog->exec();
}

QString TfrmMain::operatorIdCaption() const {
    return disp_opt_id->caption();
}

QString TfrmMain::operatorNameCaption() const {
    return disp_opt_name->caption();
}

void TfrmMain::setBagsReceived(const QString& received) {
    FBagReceived = received;
}

QString TfrmMain::bagsCounted() const {
    return FBagCounted;
}
