#pragma once

#include "platform/Application.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QWidget;

// Acts on modal windows while the code under test waits in their modal loop. Typical use:
//   ModalDriver::onNext([](QWidget* w) { ModalDriver::setText(w, "edtName", "สมชาย"); ModalDriver::clickButton(w,
//   "OK"); }); codeThatCallsExec();
// Actions are queued; each runs once on the next modal window that is visible and is not the one that was
// modal when it was queued (or the one the previous action acted on) unless that one was hidden since, so an
// action may queue the answer for a box that its own click opens, and a dialog kept and shown again is answered
// again. A window that does not appear within the timeout is a test failure, and every
// modal window still open is then closed so that the code under test returns from its modal loops at once.
class ModalDriver {
public:
    static void onNext(std::function<void(QWidget*)> action, int timeoutMs = 5000);
    // Actions still waiting for their window.
    static int pending();
    // Drops every waiting action.
    static void cancelAll();
    // Failures recorded so far (timeouts, controls not found); also reported to the running test function.
    static QStringList failures();
    static void clearFailures();

    // Sets the text of the child named objectName (QLineEdit, QSpinBox, QComboBox, QPlainTextEdit, QTextEdit);
    // Thai text is set directly since it cannot be typed key by key. False when no such control exists.
    static bool setText(QWidget* root, const QString& objectName, const QString& text);
    // Sends one key press and release per character, each carrying its character as text, to the widget (a
    // window passes them to its focus widget).
    static void typeText(QWidget* widget, const QString& text);
    // Clicks the button named objectName, or else the first one whose text (without '&') is the given text.
    static bool clickButton(QWidget* root, const QString& objectNameOrText);
    static void closeWindow(QWidget* window);
    static void pressKey(QWidget* widget, Qt::Key key);

    // Processes events until cond() holds or the time is up; returns cond().
    // Answers the next sign-in dialog with a user name and password and its OK button.
    static void answerSignIn(const QString& user, const QString& password);
    static bool waitFor(std::function<bool()> cond, int timeoutMs = 5000);
};

// A test main that runs the test object under plat::Application (exceptions reach its error box).
#define OVEX_APP_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv) {                                                                                  \
        plat::Application app(argc, argv);                                                                             \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
