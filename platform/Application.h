#pragma once

#include <QApplication>
#include <QString>

namespace plat {

// The application object. Every exception that escapes the delivery of an event (a timer, a button, a port
// event, a posted call) is caught here and shown in the default error box (ShowError); the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// For a place that must report an exception itself: call inside a catch block; shows the exception in the
// default error box as the application object would. Outside a catch block it does nothing.
void handleException();

// The text the default error box shows for the exception being handled (call inside a catch block).
QString currentExceptionMessage();

// Makes an installed Thai font (Garuda, Loma or Norasi, the first found) the application's font.
// Returns the family chosen, or an empty text when none is installed.
QString useThaiFont();

} // namespace plat
