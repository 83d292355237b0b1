#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int kPollMs = 20;

struct Pending {
    std::function<void(QWidget*)> action;
    int timeoutMs = 0;
    QPointer<QWidget> skip; // the modal window that was there before; "next" means another one
    QElapsedTimer waited;   // runs from the moment this action is first in the queue
    QTimer* poll = nullptr;
};

QList<Pending*>& queue() {
    static QList<Pending*> q;
    return q;
}

QStringList& failureList() {
    static QStringList f;
    return f;
}

void fail(const QString& message) {
    failureList().append(message);
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

void dispose(Pending* p) {
    if (p->poll) {
        p->poll->stop();
        p->poll->deleteLater();
    }
    delete p;
}

// A window that was hidden since it was skipped is a new one when it shows again (a dialog kept and shown anew).
class HideWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            for (Pending* p : queue())
                if (p->skip == watched)
                    p->skip = nullptr;
        }
        return false;
    }
};

void watchHides() {
    static HideWatch* watch = nullptr;
    if (!watch) {
        watch = new HideWatch;
        QCoreApplication::instance()->installEventFilter(watch);
    }
}

void makeHead(QWidget* lastActedOn) {
    if (queue().isEmpty())
        return;
    Pending* head = queue().first();
    if (lastActedOn)
        head->skip = lastActedOn;
    head->waited.start();
}

// Closes every modal window still open, innermost first, so that the code under test returns from its modal
// loops and the test fails at once instead of hanging there; says which windows were closed.
QString closeOpenModals() {
    QStringList closed;
    QPointer<QWidget> last;
    for (int guard = 0; guard < 50; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || (last && modal == last && modal->isVisible()))
            break; // nothing left, or a window that refuses to close
        last = modal;
        closed
            << QStringLiteral("%1 \"%2\"").arg(QLatin1String(modal->metaObject()->className()), modal->windowTitle());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible())
            modal->hide();
    }
    return closed.isEmpty() ? QString() : QStringLiteral("; closed the open %1").arg(closed.join(QStringLiteral(", ")));
}

// Each action polls with a timer of its own: a timer whose handler is still running (an action waiting in a
// nested modal loop) is not delivered again, so one shared timer could not serve the boxes an action opens.
void poll(Pending* p) {
    if (queue().isEmpty() || queue().first() != p)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal != p->skip) {
        queue().removeFirst();
        makeHead(modal);
        p->poll->stop();
        const std::function<void(QWidget*)> action = p->action;
        dispose(p);
        action(modal);
        // A check that failed inside the action left its window open: closed, the code under test returns and
        // the test ends with that failure instead of waiting in the modal loop until the watchdog kills it.
        if (QTest::currentTestFailed())
            closeOpenModals();
        return;
    }
    if (p->waited.elapsed() > p->timeoutMs) {
        queue().removeFirst();
        makeHead(nullptr);
        const int timeoutMs = p->timeoutMs;
        dispose(p);
        const QString open = closeOpenModals();
        fail(QStringLiteral("ModalDriver: no modal window appeared within %1 ms%2").arg(timeoutMs).arg(open));
    }
}

QString plainText(const QString& caption) {
    QString t = caption;
    t.remove(QLatin1Char('&'));
    return t;
}

} // namespace

void ModalDriver::onNext(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* p = new Pending;
    p->action = std::move(action);
    p->timeoutMs = timeoutMs;
    p->skip = QApplication::activeModalWidget();
    watchHides();
    p->waited.start();
    p->poll = new QTimer(QCoreApplication::instance());
    p->poll->setInterval(kPollMs);
    QObject::connect(p->poll, &QTimer::timeout, [p] { poll(p); });
    queue().append(p);
    p->poll->start();
}

int ModalDriver::pending() {
    return int(queue().size());
}

void ModalDriver::cancelAll() {
    const QList<Pending*> all = queue();
    queue().clear();
    for (Pending* p : all)
        dispose(p);
}

QStringList ModalDriver::failures() {
    return failureList();
}

void ModalDriver::clearFailures() {
    failureList().clear();
}

bool ModalDriver::setText(QWidget* root, const QString& objectName, const QString& text) {
    QWidget* w = root && root->objectName() == objectName ? root : nullptr;
    if (!w && root)
        w = root->findChild<QWidget*>(objectName);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        return true;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(text.toInt());
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int index = combo->findText(text);
        if (combo->isEditable())
            combo->setEditText(text);
        else if (index >= 0)
            combo->setCurrentIndex(index);
        else {
            fail(QStringLiteral("ModalDriver: combo box %1 has no item \"%2\"").arg(objectName, text));
            return false;
        }
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        rich->setPlainText(text);
        return true;
    }
    fail(QStringLiteral("ModalDriver: no text control named %1").arg(objectName));
    return false;
}

void ModalDriver::typeText(QWidget* widget, const QString& text) {
    if (!widget)
        return;
    QWidget* target = widget;
    if (widget->isWindow() && widget->focusWidget())
        target = widget->focusWidget();
    QPointer<QWidget> guard(target);
    for (const QChar c : text) {
        if (!guard)
            return;
        const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode()
                        : c == QLatin1Char(' ')                   ? int(Qt::Key_Space)
                                                                  : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        if (!guard)
            return;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
}

bool ModalDriver::clickButton(QWidget* root, const QString& objectNameOrText) {
    if (!root) {
        fail(QStringLiteral("ModalDriver: no window to click %1 in").arg(objectNameOrText));
        return false;
    }
    QAbstractButton* button = root->findChild<QAbstractButton*>(objectNameOrText);
    if (!button) {
        // A shown button wins over a hidden one of the same caption.
        const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
        for (QAbstractButton* b : buttons) {
            if (plainText(b->text()) == plainText(objectNameOrText) && (!button || b->isVisibleTo(root))) {
                button = b;
                if (b->isVisibleTo(root))
                    break;
            }
        }
    }
    if (!button) {
        fail(QStringLiteral("ModalDriver: no button %1").arg(objectNameOrText));
        return false;
    }
    button->click();
    return true;
}

void ModalDriver::closeWindow(QWidget* window) {
    if (window)
        window->close();
}

void ModalDriver::pressKey(QWidget* widget, Qt::Key key) {
    if (!widget)
        return;
    QWidget* target = widget->isWindow() && widget->focusWidget() ? widget->focusWidget() : widget;
    QTest::keyClick(target, key);
}

bool ModalDriver::waitFor(std::function<bool()> cond, int timeoutMs) {
    return QTest::qWaitFor(cond, timeoutMs);
}

void ModalDriver::answerSignIn(const QString& user, const QString& password) {
    onNext([user, password](QWidget* w) {
        setText(w, QStringLiteral("EdtUser"), user);
        setText(w, QStringLiteral("EdtPassword"), password);
        clickButton(w, QStringLiteral("BtnOK"));
    });
}
