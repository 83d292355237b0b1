#pragma once

#include <QString>

class QWidget;

namespace ovex {

// The booth fields of the main window: typed, found by the booth lookup or filled from the keypad.
struct BoothEntry {
    QString boothId;
    QString boothType;
    QString routeName;
    QString routeOpt;
    QString location;
};

// The serial links whose state the main window's status bar shows.
enum class PortPane { CountingMachine, Keypad, Printer };

// What the data module and the windows below the main window ask of it. The main window implements it and is
// the view while it exists; with no view (no main window yet, or the program ending) nothing is shown and the
// readings are empty.
class MainView {
public:
    virtual ~MainView() = default;

    // The window the boxes and dialogs opened for the main window belong to.
    virtual QWidget* viewWidget() = 0;

    // ---- Counters and summary
    // The working receipt: route, bags received, booths counted.
    virtual void showWorkingReceipt(const QString& route, const QString& received, const QString& counted) = 0;
    virtual void showGrandTotal(const QString& total) = 0;
    // The counters of the working receipt and the money summary, read afresh.
    virtual void showCountSummary() = 0;
    // The bag list under its filter.
    virtual void showBagList() = 0;
    virtual void showPortState(PortPane pane) = 0;

    // ---- Booth entry
    virtual BoothEntry boothEntry() const = 0;
    virtual void setBoothId(const QString& boothId) = 0;
    // Empties the five booth fields.
    virtual void clearBoothEntry() = 0;
    // True while a lookup of the booth typed or received is still to run.
    virtual bool boothLookupDue() const = 0;
    // A booth warned about as not of the route is warned about again at its next count.
    virtual void forgetBoothWarning() = 0;
    // The banknote counts of the booth being counted, asked in a dialog of their own.
    virtual void askBanknotes() = 0;

    // ---- Operator and job
    // The operator panes' captions: "ID: " followed by the ID, "Name: " followed by the name.
    virtual QString operatorIdCaption() const = 0;
    virtual QString operatorNameCaption() const = 0;
    // Bags received of the route the bag receipt window shows, and booths counted of the job's route.
    virtual void setBagsReceived(const QString& received) = 0;
    virtual QString bagsCounted() const = 0;
};

// The main window while it exists; nullptr otherwise.
MainView* mainView();
// The parent for a box shown on the main window's behalf (nullptr without one).
QWidget* mainViewWidget();
// The first view registered stays until it is withdrawn; withdrawing another one changes nothing.
void registerMainView(MainView* view);
void withdrawMainView(MainView* view);

} // namespace ovex
