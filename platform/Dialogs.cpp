/*
 * Shows the system's modal message boxes, or, while the test hook is installed, records them
 * instead of showing them. Every public call asks recorded() first: it returns true when the box
 * was taken by the hook, and only otherwise does showBox() build and run a QMessageBox. One
 * HookState holds the record, the queued answers, the optional while-open handler and the counts
 * of open boxes that the MessageHook statics read and reset.
 */
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace plat {

namespace {

// open counts the while-open handlers running right now; mostOpen keeps the highest value open has
// reached since install() or clear().
struct HookState {
    bool installed = false;
    QList<RecordedMessage> messages;
    QList<bool> answers;
    std::function<void(const RecordedMessage&)> whileOpen;
    int open = 0;
    int mostOpen = 0;
};

// A function-local static, made on the first call, so the box functions and MessageHook share one
// state.
HookState& hook() {
    static HookState state;
    return state;
}

// Records the box when the test hook is installed; true means "do not show it".
bool recorded(MsgKind kind, const QString& text) {
    HookState& h = hook();
    if (!h.installed)
        return false;
    const RecordedMessage message{kind, text};
    h.messages.append(message);
    if (h.whileOpen) {
        // A copy: the handler may replace itself while it runs.
        const std::function<void(const RecordedMessage&)> handler = h.whileOpen;
        // A guard rather than a plain decrement, so open drops again even when the handler raises;
        // a handler that runs an event loop in which a second box is recorded brings open to 2,
        // and mostOpen with it.
        struct Open {
            HookState& h;
            explicit Open(HookState& state) : h(state) { h.mostOpen = qMax(h.mostOpen, ++h.open); }
            ~Open() { --h.open; }
        } open(h);
        handler(message);
    }
    return true;
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text, QWidget* parent,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, QApplication::applicationName(), shown, buttons, parent);
    // Plain text, so a text such as "<b>" shows as typed and is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Enter presses the focused button: the default one has the focus, so Enter gives the default answer.
    if (QAbstractButton* button = box.button(defaultButton))
        button->setFocus();
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ask(QMessageBox::Icon icon, const QString& text, QWidget* parent,
         QMessageBox::StandardButton defaultButton = QMessageBox::Yes) {
    if (recorded(MsgKind::Question, text)) {
        HookState& h = hook();
        // Queued answers are taken in order: with a queue of [No], two questions get No, then Yes.
        return h.answers.isEmpty() ? true : h.answers.takeFirst();
    }
    return showBox(icon, text, parent, QMessageBox::Yes | QMessageBox::No, defaultButton) == QMessageBox::Yes;
}

} // namespace

void ShowWarning(const QString& text, QWidget* parent) {
    if (!recorded(MsgKind::Warning, text))
        showBox(QMessageBox::Warning, text, parent, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowInformation(const QString& text, QWidget* parent) {
    if (!recorded(MsgKind::Information, text))
        showBox(QMessageBox::Information, text, parent, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskYesNo(const QString& text, QWidget* parent, EnterAnswers onEnter) {
    // Only onEnter picks the default button; any other value than No leaves Yes as the default.
    return ask(QMessageBox::Warning, text, parent, onEnter == EnterAnswers::No ? QMessageBox::No : QMessageBox::Yes);
}

bool AskQuestion(const QString& text, QWidget* parent) {
    return ask(QMessageBox::Question, text, parent);
}

void ShowError(const QString& text, QWidget* parent) {
    if (!recorded(MsgKind::Error, text))
        showBox(QMessageBox::Critical, text, parent, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageHook::install() {
    HookState& h = hook();
    h.installed = true;
    h.messages.clear();
    h.answers.clear();
    // Starting mostOpen at open instead of 0 keeps boxes still open at install() counted, so the
    // peak never reads lower than openBoxes().
    h.mostOpen = h.open;
}

void MessageHook::uninstall() {
    HookState& h = hook();
    h.installed = false;
    h.answers.clear();
    // The record is kept for reading; the answers and the handler go, so no later box takes them.
    h.whileOpen = nullptr;
}

bool MessageHook::installed() {
    return hook().installed;
}

void MessageHook::queueAnswer(bool yes) {
    hook().answers.append(yes);
}

int MessageHook::pendingAnswers() {
    return int(hook().answers.size());
}

QList<RecordedMessage> MessageHook::messages() {
    return hook().messages;
}

QStringList MessageHook::texts() {
    QStringList result;
    for (const RecordedMessage& m : hook().messages)
        result.append(m.text);
    return result;
}

QStringList MessageHook::texts(MsgKind kind) {
    QStringList result;
    for (const RecordedMessage& m : hook().messages)
        if (m.kind == kind)
            result.append(m.text);
    return result;
}

void MessageHook::clear() {
    HookState& h = hook();
    h.messages.clear();
    h.answers.clear();
    h.mostOpen = h.open;
}

void MessageHook::setWhileOpen(const std::function<void(const RecordedMessage&)>& handler) {
    hook().whileOpen = handler;
}

int MessageHook::openBoxes() {
    return hook().open;
}

int MessageHook::mostOpenAtOnce() {
    return hook().mostOpen;
}

} // namespace plat
