#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace plat {

// Modal message boxes as the system shows them: one OK for warnings and information, Yes/No for questions.
enum class MsgKind { Warning, Information, Question, Error };

void ShowWarning(const QString& text, QWidget* parent = nullptr);
void ShowInformation(const QString& text, QWidget* parent = nullptr);
// True when the user answered Yes.
bool AskYesNo(const QString& text, QWidget* parent = nullptr);
// The application's default error box (for exceptions that reach the event loop).
void ShowError(const QString& text, QWidget* parent = nullptr);

struct RecordedMessage {
    MsgKind kind;
    QString text;
};

// Test hook: while installed no box is shown; every box is recorded and questions take the queued answers
// (Yes when the queue is empty).
class MessageHook {
public:
    static void install();
    static void uninstall();
    static bool installed();
    static void queueAnswer(bool yes);
    static QList<RecordedMessage> messages();
    static QStringList texts();
    static void clear();
};

} // namespace plat
