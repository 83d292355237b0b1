#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ThaiFonts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <exception>

namespace plat {

namespace {
const char* const kUnknownError = "An unknown error occurred";

// Placement of a window, kept on the window until it is first shown.
const char* const kPlaceRect = "ovexPlaceRect";         // QRect: frame size, and the point unless centred
const char* const kPlaceCentred = "ovexPlaceCentred";   // bool
const char* const kPlacedMargins = "ovexPlacedMargins"; // QRect (left, top, right, bottom) the placement used
const char* const kPlaced = "ovexPlaced";               // bool: placed once

// Frame margins of the last window the window manager has told them for: a new window gets the same frame.
QMargins& knownMargins() {
    static QMargins margins;
    return margins;
}

// The frame of the windows seen so far, or a usual title bar and border.
QMargins assumedMargins() {
    return knownMargins().isNull() ? QMargins(4, 28, 4, 4) : knownMargins();
}

QMargins marginsOf(QWidget* window) {
    QMargins m = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (!m.isNull()) {
        knownMargins() = m;
        return m;
    }
    return assumedMargins(); // not mapped yet
}

QRect marginsRect(const QMargins& m) {
    return QRect(QPoint(m.left(), m.top()), QPoint(m.right(), m.bottom()));
}

QRect workArea(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool isPlainWindow(QWidget* w) {
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// Places a window as placeWindow() asked, or, for any other window, only when it would not lie whole on its
// screen: moved onto it, made smaller down to its minimum, or maximised when even that does not fit.
void applyPlacement(QWidget* window) {
    const QRect area = workArea(window);
    if (area.isEmpty() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins m = marginsOf(window);
    const QSize frameExtra(m.left() + m.right(), m.top() + m.bottom());
    QRect frame;
    bool fits = false;
    if (window->property(kPlaceRect).isValid()) {
        QRect design = window->property(kPlaceRect).toRect();
        if (design.size().isEmpty())
            design.setSize(window->size() + frameExtra);
        const QPoint at = design.topLeft();
        fits = fitOnScreen(design.size(), window->property(kPlaceCentred).toBool() ? nullptr : &at, area, &frame);
        if (fits && (frame.size() - frameExtra).expandedTo(window->minimumSize()) != frame.size() - frameExtra)
            fits = false; // the window cannot be made that small
    } else {
        // A window not placed by the program is placed on showing (a dialog over its parent, which keeps it on
        // the screen; others by the window manager): only its size is seen to here.
        const bool moved = window->testAttribute(Qt::WA_Moved);
        const QRect now(window->geometry().topLeft() - QPoint(m.left(), m.top()), window->size() + frameExtra);
        if (moved ? area.contains(now) : (now.width() <= area.width() && now.height() <= area.height()))
            return;
        const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize()) + frameExtra;
        const QSize size = now.size().boundedTo(area.size());
        const QPoint at = now.topLeft();
        fits = smallest.width() <= area.width() && smallest.height() <= area.height() &&
               fitOnScreen(size, &at, area, &frame);
        if (fits && !moved) {
            window->setProperty(kPlacedMargins, marginsRect(m));
            window->resize(frame.size() - frameExtra);
            return;
        }
    }
    window->setProperty(kPlacedMargins, marginsRect(m));
    if (!fits) {
        // Un-maximised, the window still lies on the screen.
        window->setGeometry(area.marginsRemoved(m));
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    window->setGeometry(frame.marginsRemoved(m));
}

// Keyboard and placement rules applied before an event is delivered; true when the event was taken.
bool before(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QAbstractButton* button = qobject_cast<QPushButton*>(receiver);
            if (!button)
                button = qobject_cast<QToolButton*>(receiver);
            if (button && button->hasFocus() && button->isEnabled() && button->isVisible()) {
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
        } else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            auto* date = qobject_cast<QDateTimeEdit*>(receiver);
            if (date && date->hasFocus() && !date->isWindow() && !date->inherits("plat::DatePicker")) {
                // The window moves the focus on from the focused date editor.
                QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(date->window(), &tab);
                return true;
            }
        }
        return false;
    }
    case QEvent::Show: {
        auto* w = qobject_cast<QWidget*>(receiver);
        if (w && isPlainWindow(w) && !w->property(kPlaced).toBool()) {
            w->setProperty(kPlaced, true);
            applyPlacement(w);
        }
        return false;
    }
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked: {
        // A window passes its blocking by a modal dialog down to every widget in it, and no widget of ours acts on
        // it: the note dialog of each count would walk the main window's hundreds of widgets twice.
        const auto* w = qobject_cast<QWidget*>(receiver);
        return w && !w->isWindow();
    }
    default:
        return false;
    }
}

// Rules applied after the event was delivered.
void after(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason &&
            reason != Qt::OtherFocusReason)
            return;
        QLineEdit* edit = qobject_cast<QLineEdit*>(receiver);
        if (auto* combo = qobject_cast<QComboBox*>(receiver))
            edit = combo->lineEdit();
        if (!edit || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            return;
        if (qobject_cast<QComboBox*>(edit->parentWidget()) && receiver == edit)
            return; // the combo box does it
        edit->selectAll();
        return;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::WindowActivate: {
        // The window manager has framed a placed window: place it again when its frame is not the one assumed.
        auto* w = qobject_cast<QWidget*>(receiver);
        if (auto* handle = qobject_cast<QWindow*>(receiver)) {
            // Found by its window's id: these events come often, and a walk over all widgets costs with each.
            w = handle->handle() ? QWidget::find(handle->winId()) : nullptr;
            if (w && w->windowHandle() != handle)
                w = nullptr;
        }
        if (!w || !w->isWindow() || !w->property(kPlacedMargins).isValid() || !w->windowHandle())
            return;
        const QMargins real = w->windowHandle()->frameMargins();
        if (real.isNull())
            return;
        knownMargins() = real;
        const QRect assumed = w->property(kPlacedMargins).toRect();
        w->setProperty(kPlacedMargins, QVariant());
        if (assumed != marginsRect(real))
            applyPlacement(w);
        return;
    }
    default:
        return;
    }
}

} // namespace

bool fitOnScreen(const QSize& frameSize, const QPoint* at, const QRect& area, QRect* frame) {
    if (frameSize.width() > area.width() || frameSize.height() > area.height())
        return false;
    QPoint topLeft = at ? *at
                        : QPoint(area.x() + (area.width() - frameSize.width()) / 2,
                                 area.y() + (area.height() - frameSize.height()) / 2);
    topLeft.setX(qBound(area.left(), topLeft.x(), area.x() + area.width() - frameSize.width()));
    topLeft.setY(qBound(area.top(), topLeft.y(), area.y() + area.height() - frameSize.height()));
    *frame = QRect(topLeft, frameSize);
    return true;
}

void placeWindow(QWidget* window, const QSize& frameSize) {
    window->setProperty(kPlaceRect, QRect(QPoint(), frameSize));
    window->setProperty(kPlaceCentred, true);
    if (!frameSize.isEmpty())
        window->resize(frameSize);
}

QRect plannedGeometry(const QSize& frameSize) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty())
        return QRect(QPoint(), frameSize);
    QRect frame;
    if (!fitOnScreen(frameSize, nullptr, area, &frame))
        frame = area; // maximised
    return frame.marginsRemoved(assumedMargins());
}

void placeWindow(QWidget* window, const QRect& frameRect) {
    window->setProperty(kPlaceRect, frameRect);
    window->setProperty(kPlaceCentred, false);
    window->resize(frameRect.size());
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    useThaiFont();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        if (before(receiver, event))
            return true;
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Expose &&
            type != QEvent::WindowActivate)
            return QApplication::notify(receiver, event);
        const QPointer<QObject> alive(receiver);
        const bool result = QApplication::notify(receiver, event);
        if (alive)
            after(receiver, event);
        return result;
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
    const QString family = thaiFontFamily(ThaiFontUse::Windows);
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 10));
    return family;
}

} // namespace plat
