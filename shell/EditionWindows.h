#pragma once

// What differs between the editions in the main window and the job-start dialog (the data steps and the windows
// below the main window are in core/Edition.h), and the installation of an edition's two parts together.

#include "core/Edition.h"

#include <cstddef>
#include <memory>

class TfrmJobLogin;
class TfrmMain;

namespace ovex {

class EditionWindows {
public:
    virtual ~EditionWindows() = default;

    // Adds the edition's menus, tool buttons and hidden test controls to a new main window. Main: nothing. Second:
    // money-receive, payout, payout-slip return, archive viewer and books commands; no shading of the bag list.
    virtual void installMainWindow(TfrmMain& w) = 0;
    // Start-up after the sign-in. Main: false (working date, pending check, job restored from the last count
    // row). Second: the same working date and pending check, then lists the open receipts and restores only the
    // operator.
    virtual bool startUp(TfrmMain& w) = 0;
    // Report command. Main: false. Second: receipt found without the receive date, archive on every
    // completion, the finished receipt deleted.
    virtual bool routeClose(TfrmMain& w) = 0;
    // Completion check after a bag count edit: a complete route is closed in one commit with what the edition
    // adds to it (main: nothing; second: the archive recorded as due and the first finished receipt the window's
    // own cursor finds deleted), then its sheet shown and what follows it done (main: nothing; second: the
    // archive made).
    virtual void bagEditRouteClosing(TfrmMain& w) = 0;
    virtual void bagEditRouteClosed(TfrmMain& w) = 0;
    // The bag list filter (`show_list`). Main: nothing. Second: the receipts of the checked status radio button.
    virtual void showList(TfrmMain& w) = 0;
    // After a started job the bag list shows the open receipts (main) or those of the new service date (second).
    virtual void listNewJobReceipts(TfrmMain& w) = 0;
    // Job-start OK click. Main: nothing. Second: first deletes one finished receipt through the dialog's own
    // cursor, whatever the outcome.
    virtual void jobStartOkClicked(TfrmJobLogin& d) = 0;
    // Tool button "รับเหรียญ-ธนบัตรเข้าระบบ". Main: false (hand entry). Second: admin sign-in, money-receive window.
    virtual bool moneyReceiveButton(TfrmMain& w) = 0;
};

// An edition whole: its data steps and its window steps; an empty part is the main edition's.
struct Edition {
    // The main edition.
    Edition(std::nullptr_t = nullptr) {}
    Edition(std::unique_ptr<EditionBehaviour> steps, std::unique_ptr<EditionWindows> windows)
        : steps(std::move(steps)), windows(std::move(windows)) {}

    std::unique_ptr<EditionBehaviour> steps;
    std::unique_ptr<EditionWindows> windows;
};

// The window steps of the edition the program runs as: the main edition's unless another was installed.
EditionWindows& editionWindows();
// Installs both parts of the edition the program runs as (the executables and the tests do); nullptr puts back
// the main edition.
void installEdition(Edition edition);
// The main edition.
Edition makeMainEdition();

} // namespace ovex
