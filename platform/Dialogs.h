#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace plat {

// Modal message boxes as the system shows them: one OK for warnings and information, Yes/No for questions.
enum class MsgKind { Warning, Information, Question, Error };

void ShowWarning(const QString& text, QWidget* parent = nullptr);
void ShowInformation(const QString& text, QWidget* parent = nullptr);
// The answer Enter gives to a question: its default button, which also has the focus when the box opens.
enum class EnterAnswers { Yes, No };

// True when the user answered Yes. The system asks its questions with the warning icon. A question whose Yes
// stores money that may be stored already is asked with No on Enter, so an Enter meant for the window behind it
// (a save pressed twice) stores nothing.
bool AskYesNo(const QString& text, QWidget* parent = nullptr, EnterAnswers onEnter = EnterAnswers::Yes);
// The same Yes/No question with the question icon (the grids' own confirmation before a delete).
bool AskQuestion(const QString& text, QWidget* parent = nullptr);
// The application's default error box (for exceptions that reach the event loop): stop icon, one OK.
void ShowError(const QString& text, QWidget* parent = nullptr);

// Every box carries the application's name as its window title; a "\r\n" line break shows as one break.

struct RecordedMessage {
    MsgKind kind;
    QString text;
};

// Test hook: while installed no box is shown; every box is recorded and questions take the queued answers
// (Yes when the queue is empty). install() starts with an empty record and no queued answers; uninstall() keeps
// the record for reading.
class MessageHook {
public:
    static void install();
    static void uninstall();
    static bool installed();
    static void queueAnswer(bool yes);
    // Answers not yet taken by a question.
    static int pendingAnswers();
    static QList<RecordedMessage> messages();
    static QStringList texts();
    // The texts of the boxes of one kind, in the order shown.
    static QStringList texts(MsgKind kind);
    static void clear();
    // While set, a recorded box counts as open for as long as the handler runs (a handler that runs an event
    // loop stands in for the user reading the box). An empty handler removes it; uninstall() does too.
    static void setWhileOpen(const std::function<void(const RecordedMessage&)>& handler);
    // Recorded boxes open right now, and the most open at once since install() or clear().
    static int openBoxes();
    static int mostOpenAtOnce();
};

} // namespace plat
