#pragma once

#include <QApplication>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace plat {

// The application object. Every exception that escapes the delivery of an event (a timer, a button, a port
// event, a posted call) is caught here and shown in the default error box (ShowError); the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Besides catching exceptions, gives every window the keyboard of the counting room's controls:
    // - Enter presses the focused push or tool button (Space still does too); Enter elsewhere in a dialog reaches
    //   the dialog and its default button, if it has one.
    // - An edit that gets the focus by keyboard or from the program selects its text, so typing replaces it
    //   (a click places the cursor as usual).
    // - Tab leaves a date editor at once instead of stepping through its day, month and year.
    // - A window opens on its screen whole (see placeWindow).
    // - A window that goes while it has the keyboard gives it back to the window the user works in: the modal
    //   window still open, else the window that opened it.
    // - A push button that has the keyboard is framed, however the focus came to it.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Where a window opens. The size is the window's with its frame. A window that fits the work area of its screen
// opens at that size, centred or at its point and moved as far as needed to lie whole on the screen; one that
// does not fit (as large as the screen it was made for) opens maximised. Applied when the window is first shown,
// and once more when the window manager has told the real size of the frame.
// An empty size keeps the window's own.
void placeWindow(QWidget* window, const QSize& frameSize);
void placeWindow(QWidget* window, const QRect& frameRect);

// The geometry (frame excluded) that a window placed centred with that frame size gets on the primary screen
// when it is first shown, as far as it is known before the window exists.
QRect plannedGeometry(const QSize& frameSize);

// The frame geometry of a window of that frame size (centred when at is null) on a work area; false when it
// does not fit and is to open maximised.
bool fitOnScreen(const QSize& frameSize, const QPoint* at, const QRect& area, QRect* frame);

// After a save that stored its form: the focus leaves the save button for next, the entry where the next form
// begins, with its text selected so typing replaces it. Enter presses the focused button, so a second Enter would
// otherwise store the form again, or warn about the entries the save has just emptied.
void focusAfterSave(QWidget* next);

// Runs the event loop, without user input, until the window has been drawn once, or for timeoutMs at most (a
// display that never draws it). For a window just shown: a box opened after it then opens over it.
void waitUntilDrawn(QWidget* window, int timeoutMs);

// For a place that must report an exception itself: call inside a catch block; shows the exception in the
// default error box as the application object would. Outside a catch block it does nothing.
void handleException();

// The text the default error box shows for the exception being handled (call inside a catch block).
QString currentExceptionMessage();

// Makes an installed Thai font (Garuda, Loma or Norasi, the first found) the application's font.
// Returns the family chosen, or an empty text when none is installed.
QString useThaiFont();

} // namespace plat
