#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <exception>

namespace plat {

namespace {
const char* const kUnknownError = "An unknown error occurred";
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    useThaiFont();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException();
    }
    return false;
}

QString currentExceptionMessage() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QString();
    try {
        std::rethrow_exception(current);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromLatin1(kUnknownError);
    }
}

void handleException() {
    if (!std::current_exception())
        return;
    const QString message = currentExceptionMessage();
    // The error box runs its own event loop; an exception raised in there is caught by notify() again.
    try {
        ShowError(message);
    } catch (...) {
    }
}

QString useThaiFont() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : {QStringLiteral("Garuda"), QStringLiteral("Loma"), QStringLiteral("Norasi")}) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            QApplication::setFont(QFont(family, 10));
            return family;
        }
    }
    return QString();
}

} // namespace plat
