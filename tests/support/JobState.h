#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Builds the main window and the data module (frmMain, DmQ740) as the start-up makes them, the window bound to the
// data module's datasets; no job runs.
void makeMainWindowAndDataModule();

// Builds the main window and the data module (frmMain, DmQ740) as the program has them while a job runs: the
// job's service and receive dates, the operator's panes and the service pane set, nothing counted yet.
void startJobState(const QString& pickupDate, const QString& receiveDate,
                   const QString& operatorId = QStringLiteral("ID: 007"),
                   const QString& servicePrefix = QStringLiteral("วันที่Service:"));

// Runs start (which makes the data module) on the test's clock and moves that clock past the delay after which the
// enabled serial ports open; every timer runs in real time again afterwards.
void startPastPortDelay(const std::function<void()>& start);

// Frees the main window and the data module a test built (either may be absent) and clears their globals.
void endJobState();

// What the main window's bag list shows: the route of each receipt listed, in order, and the route of the one it
// stands on (empty when it lists none).
QStringList listedReceiptRoutes();
QString currentReceiptRoute();
