// The reference of the start-up to the sign-in: a minimal Qt Widgets program of its own, linking none of the
// program's libraries, that opens the main database file as durably as the program does, reads the user list
// and shows a sign-in over it. With --whole-file-check it first runs the engine's check over the whole file on a
// read-only connection, as the program does after an unclean end. It ends the moment its sign-in shows.
//
//   ovex_startup_reference MAIN_DATABASE_FILE [--whole-file-check]
#include "bench/ChildReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

class SignIn : public QDialog {
public:
    explicit SignIn(const QStringList& users) {
        auto* form = new QFormLayout(this);
        auto* names = new QComboBox(this);
        names->setEditable(true);
        names->addItems(users);
        auto* password = new QLineEdit(this);
        password->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("User"), names);
        form->addRow(QStringLiteral("Password"), password);
        form->addRow(new QPushButton(QStringLiteral("OK"), this));
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Show)
            bench::reportAndExit(0);
        return QDialog::event(event);
    }
};

bool wholeFileCheck(const QString& file) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() &&
                 q.value(0).toString() == QLatin1String("ok");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: ovex_startup_reference MAIN_DATABASE_FILE [--whole-file-check]\n");
        return 1;
    }
    const QString file = args.at(1);
    if (args.contains(QStringLiteral("--whole-file-check")) && !wholeFileCheck(file))
        return 2;
    QStringList users;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
            !q.exec(QStringLiteral("select Username from Tbpassword")))
            return 2;
        while (q.next())
            users << q.value(0).toString();
    }
    SignIn dialog(users);
    dialog.show();
    app.exec();
    return 3;
}
