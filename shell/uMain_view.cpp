#include "core/uDmQ740.h"
#include "platform/DataControls.h"
#include "platform/Timer.h"
#include "shell/uInsert_BN.h"
#include "shell/uMain.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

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

namespace {

// A summary made during a count and waiting to be put on the screen.
struct DueSummary {
    QPointer<TfrmMain> window;
    QString text;
    QString replaces; // what the memo showed when it was made: a memo written since keeps what it was given
    bool posted = false;
};

DueSummary& dueSummary() {
    static DueSummary due;
    return due;
}

} // namespace

void TfrmMain::showCountSummary() {
    DueSummary& due = dueSummary();
    if (!DmQ740 || !DmQ740->count_running()) {
        due.window = nullptr;
        show_Boxdata();
        return;
    }
    // During a count the text is made at once (a row it cannot show stops the count there, as before) and put on
    // the screen once control is back in the event loop: laying the memo out again costs more than the count's
    // writes, and nobody sees it before then.
    if (!readSummary())
        return;
    const QString text = summaryMemoText();
    if (due.window != this)
        due.replaces = Memo1->toPlainText();
    due.window = this;
    due.text = text;
    if (due.posted)
        return;
    due.posted = true;
    // Run whatever became of the window, so that a window closed meanwhile leaves nothing pending.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        DueSummary& due = dueSummary();
        due.posted = false;
        TfrmMain* window = due.window;
        due.window = nullptr;
        if (window && window->Memo1->toPlainText() == due.replaces && due.replaces != due.text)
            window->Memo1->setPlainText(due.text);
    });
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

void TfrmMain::forgetBoothWarning() {
    FBoothWarned = false;
}

void TfrmMain::askBanknotes() {
    // The dialog is kept with the window and shown for every count: building it costs more than the rest of a
    // count's work on the screen.
    banknoteDialog()->exec();
}

TInsert_BN* TfrmMain::banknoteDialog() {
    if (!m_banknoteDialog) {
        m_banknoteDialog = new TInsert_BN(this);
        m_banknoteDialog->prepare();
    }
    return m_banknoteDialog;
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
