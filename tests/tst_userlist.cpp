// The user list on prepared installations: users added or changed here sign in through the sign-in dialog with
// the rights of their level, passwords are stored only in their protected form and never shown, and a row
// whose password was not typed into keeps it.
#include "records/uModifyPassword.h"

#include "core/Passwords.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/uLogin.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Column indexes of the user grid: name, password and level, in the order of the header texts
// checked in passwordNeverShown.
const int kUser = 0, kPassword = 1, kLevel = 2;

// Reads the stored password straight from Tbpassword over the main connection, not through the
// window. The user name is bound, and "<no row>" is returned when no row matches.
QString storedPassword(const QString& user) {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.prepare(QStringLiteral("select Upassword from Tbpassword where Username = ?"));
    q.addBindValue(user);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// Same lookup as storedPassword, for the stored level text.
QString storedLevel(const QString& user) {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.prepare(QStringLiteral("select ULevel from Tbpassword where Username = ?"));
    q.addBindValue(user);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// Returns -1 if the count query gives no row.
int userCount() {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select count(*) from Tbpassword"));
    return q.next() ? q.value(0).toInt() : -1;
}

// Sign-in result as the main window records it in FLoginOK and FIsAdmin.
struct SignIn {
    bool ok = false;
    bool admin = false;
};

// Signs in through the sign-in dialog.
SignIn signIn(const QString& user, const QString& password) {
    // The dialog is created and BtnOKClick is called directly, without showing it. Both flags are
    // cleared first, so the result of an earlier sign-in cannot carry over.
    auto* login = new TfrmLogin;
    login->EdtUser->setText(user);
    login->EdtPassword->setText(password);
    frmMain->FLoginOK = false;
    frmMain->FIsAdmin = false;
    login->BtnOKClick();
    // Runs pending deferred deletes, so a dialog that scheduled its own deletion is freed before
    // the next sign-in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {frmMain->FLoginOK, frmMain->FIsAdmin};
}

// Types into a cell of the current row through the grid's own editor for that column.
void typeInto(TfrmPassword* w, int column, const QString& text) {
    // Uses the delegate's createEditor, setEditorData and setModelData, the same steps the grid's
    // own editing takes, so whatever the delegate does to the value on the way in and out is
    // exercised.
    plat::DBGrid* grid = w->DBGrid1;
    const QModelIndex index = grid->model()->index(grid->dataSet()->currentRow(), column);
    QVERIFY(index.isValid());
    // A cell that is not editable fails here, so typing into a row that Add or Edit has not opened
    // is caught.
    QVERIFY(grid->model()->flags(index) & Qt::ItemIsEditable);
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
    // The editor is owned here and destroyed on return; it is never shown.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), QStyleOptionViewItem(), index));
    QVERIFY(editor);
    delegate->setEditorData(editor.get(), index);
    // The password editor must hide its text and start empty, so opening a row never puts the
    // stored password in front of the operator.
    if (column == kPassword) {
        auto* edit = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY2(edit->text().isEmpty(), "the password editor starts empty");
    }
    // QFAIL and QVERIFY return only from this helper; the calling test goes on but is already
    // marked failed.
    if (auto* edit = qobject_cast<QLineEdit*>(editor.get()))
        edit->setText(text);
    else if (auto* box = qobject_cast<QComboBox*>(editor.get()))
        box->setEditText(text);
    else
        QFAIL("unexpected editor");
    delegate->setModelData(editor.get(), grid->model(), index);
}

// Types keys into a cell through the editor the grid opens on it, and ends them with Enter, as the operator does.
void typeKeysInto(TfrmPassword* w, int column, const QString& keys) {
    plat::DBGrid* grid = w->DBGrid1;
    const QModelIndex index = grid->model()->index(grid->dataSet()->currentRow(), column);
    grid->setCurrentIndex(index);
    // edit() opens the grid's own editor on the level cell, which must be the only combo box in
    // the viewport.
    grid->edit(index);
    const QList<QComboBox*> boxes = grid->viewport()->findChildren<QComboBox*>();
    QCOMPARE(boxes.size(), 1);
    QLineEdit* line = boxes.first()->lineEdit();
    QVERIFY(line);
    QTest::keyClicks(line, keys);
    QTest::keyClick(line, Qt::Key_Return);
    // QTRY_COMPARE waits for the value to be committed through the event loop after Enter. It must
    // equal the keys exactly, not a listed level they match by case or prefix.
    QTRY_COMPARE(grid->model()->data(index, Qt::EditRole).toString(), keys);
}

// Moves the window's dataset cursor to the named user; false when no row matches.
bool locateUser(TfrmPassword* w, const QString& user) {
    return w->dataSet()->locate(QStringLiteral("Username"), {user});
}

} // namespace

class TstUserList : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from a fresh installation that holds one admin user, with the message hook
    // installed and the main window made.
    void init();
    void cleanup();

    void addedUserSignsInWithLevel_data();
    void addedUserSignsInWithLevel();
    void levelKeysStoredAsTyped_data();
    void levelKeysStoredAsTyped();
    void passwordChangedReplacesOldOne_data();
    void passwordChangedReplacesOldOne();
    void levelOnlyEditKeepsPassword_data();
    void levelOnlyEditKeepsPassword();
    void samePasswordDifferentStoredTexts();
    void passwordNeverShown();
    void buttonsAndCancel();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void opensModallyAndFreesItself();
    void passwordRequired_data();
    void passwordRequired();
    void rowWithoutPasswordNotPostedByMovingOn();
    void refusedRowKeepsTheOperatorOnIt_data();
    void refusedRowKeepsTheOperatorOnIt();

private:
    std::unique_ptr<Installation> m_inst;
};

void TstUserList::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    makeMainWindowAndDataModule();
}

void TstUserList::cleanup() {
    // Open modal windows are cancelled and deferred deletes run, so windows from the test are gone
    // before the installation is dropped.
    ModalDriver::cancelAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    endJobState();
    m_inst.reset();
    plat::MessageHook::uninstall();
}

void TstUserList::addedUserSignsInWithLevel_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("admin");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("user") << "user" << false;
    // Admin rights come only from the exact level text "admin": another letter case or a trailing
    // blank gives none.
    QTest::newRow("Admin as typed gives no rights") << "Admin" << false;
    QTest::newRow("admin with a blank gives no rights") << "admin " << false;
}

void TstUserList::addedUserSignsInWithLevel() {
    QFETCH(QString, level);
    QFETCH(bool, admin);
    // The password mixes non-Latin letters, a quote and SQL text; the sign-ins below show it was
    // stored and matched whole.
    const QString password = QStringLiteral("ลับ'; drop table Tbpassword; --");
    {
        std::unique_ptr<TfrmPassword> w(new TfrmPassword);
        w->AddBtnClick();
        // Add opens a new row in mode 1, and the grid becomes editable.
        QCOMPARE(w->modifyMode(), 1);
        typeInto(w.get(), kUser, QStringLiteral("somchai"));
        typeInto(w.get(), kPassword, password);
        typeInto(w.get(), kLevel, level);
        w->SaveBtnClick();
        // A successful save returns the grid to read-only.
        QVERIFY(w->DBGrid1->readOnly());
    }
    const QString stored = storedPassword(QStringLiteral("somchai"));
    QVERIFY(ovex::isProtected(stored));
    // The stored text is in protected form and does not contain the typed password anywhere.
    QVERIFY(!stored.contains(password));
    QCOMPARE(storedLevel(QStringLiteral("somchai")), level);

    const SignIn in = signIn(QStringLiteral("somchai"), password);
    QVERIFY(in.ok);
    QCOMPARE(in.admin, admin);
    // Part of the password and the name in another case are both refused.
    QVERIFY(!signIn(QStringLiteral("somchai"), QStringLiteral("ลับ")).ok);
    QVERIFY(!signIn(QStringLiteral("Somchai"), password).ok);
}

void TstUserList::levelKeysStoredAsTyped_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("other case of a listed level") << "Admin";
    QTest::newRow("beginning of a listed level") << "adm";
    QTest::newRow("listed level") << "user";
}

void TstUserList::levelKeysStoredAsTyped() {
    QFETCH(QString, keys);
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    // The window must be shown, since typeKeysInto opens the grid's real editor and sends key
    // clicks to it.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->AddBtnClick();
    typeInto(w.get(), kUser, QStringLiteral("somchai"));
    typeInto(w.get(), kPassword, QStringLiteral("somchai-pass"));
    // The keys go into the level combo box and end with Enter; Save must store them unchanged, not
    // completed or changed to a listed level.
    typeKeysInto(w.get(), kLevel, keys);
    w->SaveBtnClick();
    QCOMPARE(storedLevel(QStringLiteral("somchai")), keys);
}

void TstUserList::passwordChangedReplacesOldOne_data() {
    // Covers an old password stored in clear and one stored protected; both must be replaceable.
    QTest::addColumn<bool>("inClear");
    QTest::newRow("stored in clear") << true;
    QTest::newRow("stored protected") << false;
}

void TstUserList::passwordChangedReplacesOldOne() {
    QFETCH(bool, inClear);
    m_inst->addUser(QStringLiteral("malee"), QStringLiteral("old-pass"), QStringLiteral("user"), inClear);
    QVERIFY(signIn(QStringLiteral("malee"), QStringLiteral("old-pass")).ok);

    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    QVERIFY(locateUser(w.get(), QStringLiteral("malee")));
    // RzBitBtn1Click puts the current row in edit mode 2; Add is disabled while Save and Cancel
    // are enabled.
    w->RzBitBtn1Click();
    QCOMPARE(w->modifyMode(), 2);
    QVERIFY(!w->AddBtn->isEnabled());
    QVERIFY(w->SaveBtn->isEnabled());
    QVERIFY(w->CancelBtn->isEnabled());
    typeInto(w.get(), kPassword, QStringLiteral("new-pass"));
    w->SaveBtnClick();

    // Even when the old text was in clear, the new one is stored in protected form.
    QVERIFY(ovex::isProtected(storedPassword(QStringLiteral("malee"))));
    QVERIFY(signIn(QStringLiteral("malee"), QStringLiteral("new-pass")).ok);
    QVERIFY(!signIn(QStringLiteral("malee"), QStringLiteral("old-pass")).ok);
    // The administrator of the installation is untouched.
    QVERIFY(signIn(QStringLiteral("admin"), QStringLiteral("admin-pass")).admin);
}

void TstUserList::levelOnlyEditKeepsPassword_data() {
    // Same rows as passwordChangedReplacesOldOne: old password stored in clear or stored
    // protected.
    passwordChangedReplacesOldOne_data();
}

void TstUserList::levelOnlyEditKeepsPassword() {
    QFETCH(bool, inClear);
    m_inst->addUser(QStringLiteral("malee"), QStringLiteral("old-pass"), QStringLiteral("user"), inClear);
    const QString before = storedPassword(QStringLiteral("malee"));

    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    QVERIFY(locateUser(w.get(), QStringLiteral("malee")));
    w->RzBitBtn1Click();
    typeInto(w.get(), kLevel, QStringLiteral("admin"));
    typeInto(w.get(), kPassword, QString()); // the editor opened and left empty
    w->SaveBtnClick();

    // An empty password cell on an edit leaves the stored text exactly as before, in clear or
    // protected; only the level change is written.
    QCOMPARE(storedPassword(QStringLiteral("malee")), before);
    const SignIn in = signIn(QStringLiteral("malee"), QStringLiteral("old-pass"));
    QVERIFY(in.ok);
    QVERIFY(in.admin);
}

void TstUserList::samePasswordDifferentStoredTexts() {
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    // Two users are added one after the other in the same window, each through its own Add and
    // Save.
    for (const QString& user : {QStringLiteral("a1"), QStringLiteral("a2")}) {
        w->AddBtnClick();
        typeInto(w.get(), kUser, user);
        typeInto(w.get(), kPassword, QStringLiteral("same password"));
        typeInto(w.get(), kLevel, QStringLiteral("user"));
        w->SaveBtnClick();
    }
    const QString s1 = storedPassword(QStringLiteral("a1"));
    const QString s2 = storedPassword(QStringLiteral("a2"));
    QVERIFY(ovex::isProtected(s1) && ovex::isProtected(s2));
    // Two users with the same password get different stored texts, yet each signs in with it.
    QVERIFY(s1 != s2);
    QVERIFY(signIn(QStringLiteral("a1"), QStringLiteral("same password")).ok);
    QVERIFY(signIn(QStringLiteral("a2"), QStringLiteral("same password")).ok);
}

void TstUserList::passwordNeverShown() {
    // The last argument stores this password in clear, so the grid has the plain text to show if
    // it did not mask it.
    m_inst->addUser(QStringLiteral("clear"), QStringLiteral("visible-secret"), QStringLiteral("user"), true);
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    QCOMPARE(w->windowTitle(), QStringLiteral("Password"));
    auto* model = w->DBGrid1->model();
    QCOMPARE(model->headerData(kUser, Qt::Horizontal).toString(), QStringLiteral("ชื่อ"));
    QCOMPARE(model->headerData(kPassword, Qt::Horizontal).toString(), QStringLiteral("รหัสผ่าน"));
    QCOMPARE(model->headerData(kLevel, Qt::Horizontal).toString(), QStringLiteral("กำหนดสิทธิ์"));
    // The installation's admin row and the one just added.
    QCOMPARE(model->rowCount(), 2);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(w->DBGrid1->itemDelegateForColumn(kPassword));
    QVERIFY(delegate);
    for (int row = 0; row < model->rowCount(); ++row) {
        // Every row's password value goes through the delegate's display text, so both the clear
        // and the protected text come out as passwordMask().
        const QString shown = delegate->displayText(model->index(row, kPassword).data(), QLocale());
        QCOMPARE(shown, passwordMask());
    }
    QVERIFY(!passwordMask().contains(QStringLiteral("visible-secret")));
    // Opening the window raises no message box.
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstUserList::buttonsAndCancel() {
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    // A freshly opened window is read-only, with Add and Save enabled and Cancel disabled.
    QVERIFY(w->DBGrid1->readOnly());
    QVERIFY(w->AddBtn->isEnabled());
    QVERIFY(w->SaveBtn->isEnabled());
    QVERIFY(!w->CancelBtn->isEnabled());

    // Save with nothing pending only settles the buttons.
    w->SaveBtnClick();
    QVERIFY(!w->SaveBtn->isEnabled());
    QCOMPARE(userCount(), 1);

    w->AddBtnClick();
    QVERIFY(!w->DBGrid1->readOnly());
    typeInto(w.get(), kUser, QStringLiteral("ghost"));
    typeInto(w.get(), kPassword, QStringLiteral("x"));
    // Cancel on a new row drops it from the grid and writes nothing.
    w->CancelBtnClick();
    QCOMPARE(userCount(), 1);
    QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
    QVERIFY(w->AddBtn->isEnabled());
    QVERIFY(!w->SaveBtn->isEnabled());
    QVERIFY(!w->CancelBtn->isEnabled());
    // After Cancel the grid is read-only again, so typing reaches a row only through Add or Edit.
    QVERIFY(w->DBGrid1->readOnly()); // typing reaches a row through Add or Edit only

    // An edit cancelled leaves the row as it was.
    const QString before = storedPassword(QStringLiteral("admin"));
    w->RzBitBtn1Click();
    typeInto(w.get(), kLevel, QStringLiteral("user"));
    typeInto(w.get(), kPassword, QStringLiteral("other"));
    w->CancelBtnClick();
    QCOMPARE(storedPassword(QStringLiteral("admin")), before);
    // Cancel also undoes a level change; nothing of the edit reaches the stored row.
    QCOMPARE(storedLevel(QStringLiteral("admin")), QStringLiteral("admin"));
}

void TstUserList::deleteAsksFirst_data() {
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TstUserList::deleteAsksFirst() {
    QFETCH(bool, answerYes);
    m_inst->addUser(QStringLiteral("malee"), QStringLiteral("p"), QStringLiteral("user"));
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    QVERIFY(locateUser(w.get(), QStringLiteral("malee")));
    // The hook answers the next question with this value.
    plat::MessageHook::queueAnswer(answerYes);
    w->DelBtnClick();
    // Exactly one question is asked before anything is deleted.
    QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("ต้องการลบข้อมูลหรือไม่ ")});
    // Yes removes only the located user; No leaves both users.
    QCOMPARE(userCount(), answerYes ? 1 : 2);
    // The admin row stays whatever the answer.
    QCOMPARE(storedPassword(QStringLiteral("admin")) == QStringLiteral("<no row>"), false);
}

void TstUserList::opensModallyAndFreesItself() {
    QPointer<QWidget> seen;
    bool modal = false;
    // The handler is registered before the window opens; it checks the window and then clicks
    // ExitBtn to close it.
    ModalDriver::onNext([&](QWidget* w) {
        seen = w;
        // The window must be modal and be the one the global frmPassword points at.
        modal = w->isModal() && qobject_cast<TfrmPassword*>(w) == frmPassword;
        ModalDriver::clickButton(w, QStringLiteral("ExitBtn"));
    });
    openUserListWindow(nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(modal);
    // After deferred deletes, both the window and frmPassword must be gone: closing frees the
    // window and clears the global.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(seen.isNull());
    QVERIFY(!frmPassword);
}

// A new or changed password needs 8 characters and a row without one is not saved: the box says why, the row
// stays pending and nothing is written; a good password typed afterwards saves it.
void TstUserList::passwordRequired_data() {
    QTest::addColumn<QString>("storedBefore"); // the user's row before the window opens; "<no row>": added here
    QTest::addColumn<bool>("typePassword");    // whether the password editor is typed into at all
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    const QString noRow = QStringLiteral("<no row>");
    const QString tooShort =
        QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 8 ตัวอักษร\r\nA password must have at least 8 characters.");
    const QString none = QStringLiteral("ผู้ใช้นี้ยังไม่มีรหัสผ่าน โปรดใส่รหัสผ่านอย่างน้อย 8 ตัวอักษร\r\n"
                                        "The user has no password. Type a password of at least 8 characters.");
    // A row with no password, typed or left empty, gets the "no password" message; anything
    // shorter than 8 characters, a single blank included, gets the "too short" one.
    QTest::newRow("new user, no password") << noRow << false << QString() << none;
    QTest::newRow("new user, editor left empty") << noRow << true << QString() << none;
    QTest::newRow("new user, x") << noRow << true << QStringLiteral("x") << tooShort;
    QTest::newRow("new user, single blank") << noRow << true << QStringLiteral(" ") << tooShort;
    QTest::newRow("new user, seven characters") << noRow << true << QStringLiteral("1234567") << tooShort;
    QTest::newRow("changed password too short")
        << QStringLiteral("old-pass") << true << QStringLiteral("short") << tooShort;
    // An existing row stored with an empty password, whose level alone is changed, is still
    // refused.
    QTest::newRow("stored without password, level changed only") << QString() << false << QString() << none;
}

void TstUserList::passwordRequired() {
    QFETCH(QString, storedBefore);
    QFETCH(bool, typePassword);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // The "<no row>" value chooses the add path; any other value is stored as the user's existing
    // password.
    const bool adding = storedBefore == QLatin1String("<no row>");
    if (!adding)
        m_inst->addUser(QStringLiteral("malee"), storedBefore, QStringLiteral("user"), true);
    const int usersBefore = userCount();

    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    if (adding) {
        w->AddBtnClick();
        typeInto(w.get(), kUser, QStringLiteral("malee"));
    } else {
        QVERIFY(locateUser(w.get(), QStringLiteral("malee")));
        w->RzBitBtn1Click();
    }
    // Level is set to admin, so an admin sign-in afterwards would show that the refused row had
    // been written.
    typeInto(w.get(), kLevel, QStringLiteral("admin"));
    if (typePassword)
        typeInto(w.get(), kPassword, typed);
    w->SaveBtnClick();

    // Exactly one message, the expected one, is shown for the refused save.
    QCOMPARE(plat::MessageHook::texts(), QStringList{message});
    QCOMPARE(userCount(), usersBefore);
    QCOMPARE(storedPassword(QStringLiteral("malee")), adding ? QStringLiteral("<no row>") : storedBefore);
    QCOMPARE(storedLevel(QStringLiteral("malee")), adding ? QStringLiteral("<no row>") : QStringLiteral("user"));
    // The typed text is null or too short; either way it must not give admin rights.
    QVERIFY(!signIn(QStringLiteral("malee"), typed).admin);
    plat::MessageHook::clear(); // the sign-in's own refusal
    // Still pending: a password of 8 characters saves the row.
    QVERIFY(w->CancelBtn->isEnabled());
    // The row keeps its mode: 1 while adding, 2 while editing.
    QCOMPARE(w->modifyMode(), adding ? 1 : 2);
    // Eight characters is the shortest password that is accepted.
    typeInto(w.get(), kPassword, QStringLiteral("12345678"));
    w->SaveBtnClick();
    QVERIFY(plat::MessageHook::texts().isEmpty());
    QVERIFY(w->DBGrid1->readOnly());
    QVERIFY(ovex::isProtected(storedPassword(QStringLiteral("malee"))));
    const SignIn in = signIn(QStringLiteral("malee"), QStringLiteral("12345678"));
    QVERIFY(in.ok);
    QVERIFY(in.admin);
    // An empty password never signs in, even after a good one is stored.
    QVERIFY(!signIn(QStringLiteral("malee"), QString()).ok);
}

// Moving the grid to another row would post the pending one or drop it: the cursor stays on it instead, and
// nothing is written or said.
void TstUserList::rowWithoutPasswordNotPostedByMovingOn() {
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    w->AddBtnClick();
    typeInto(w.get(), kUser, QStringLiteral("ghost"));
    typeInto(w.get(), kLevel, QStringLiteral("admin"));
    QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
    // Asking for row 0 is refused: the current index stays on the pending row 1, and the pending
    // row and mode are unchanged.
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, kUser));
    QCOMPARE(w->DBGrid1->currentIndex().row(), 1);
    QCOMPARE(w->pendingRow(), 1);
    QCOMPARE(w->modifyMode(), 1);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(userCount(), 1);
    // No row for the new user exists yet, so the pending values were not posted.
    QCOMPARE(storedPassword(QStringLiteral("ghost")), QStringLiteral("<no row>"));
    QVERIFY(!signIn(QStringLiteral("ghost"), QString()).ok);
}

// The operator at the real window, by keys and mouse: a row refused by Save stays with its values and the cursor
// on its password, and whatever is tried next never types into another user's row.
void TstUserList::refusedRowKeepsTheOperatorOnIt_data() {
    QTest::addColumn<QString>("attempt"); // what the operator does after the refusal
    QTest::addColumn<bool>("kept");       // whether the refused row is still pending afterwards
    QTest::newRow("saves again") << "save" << true;
    QTest::newRow("up arrow") << "up" << true;
    QTest::newRow("page up") << "pageup" << true;
    QTest::newRow("clicks the first row") << "click" << true;
    QTest::newRow("double-clicks the first row") << "doubleclick" << true;
    QTest::newRow("tab out of the last column") << "tab" << true;
    QTest::newRow("wheel") << "wheel" << true;
    QTest::newRow("delete button") << "delete" << true;
    // Escape is the only attempt that drops the pending row; every other one leaves it in place.
    QTest::newRow("escape drops the row") << "escape" << false;
}

void TstUserList::refusedRowKeepsTheOperatorOnIt() {
    QFETCH(QString, attempt);
    QFETCH(bool, kept);
    // Kept to show that no attempt writes to the admin row.
    const QString adminBefore = storedPassword(QStringLiteral("admin"));
    std::unique_ptr<TfrmPassword> w(new TfrmPassword);
    plat::DBGrid* grid = w->DBGrid1;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Sends each character to whichever widget has focus, as a keyboard does; only Latin-1 text is
    // sent.
    auto type = [](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    // Middle of a cell in viewport coordinates, used for mouse clicks and the wheel.
    auto cellCentre = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };

    // Name, a password too short, level; Enter walks the columns.
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    type(QStringLiteral("newbie"));
    key(Qt::Key_Return);
    type(QStringLiteral("abc"));
    key(Qt::Key_Return);
    type(QStringLiteral("admin"));
    key(Qt::Key_Return);
    // "abc" is shorter than 8 characters, so this Save is refused.
    QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
    QCOMPARE(plat::MessageHook::texts(), QStringList{ovex::passwordTooShortMessage()});
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(1, kUser).data().toString(), QStringLiteral("newbie"));
    QCOMPARE(grid->model()->index(1, kLevel).data().toString(), QStringLiteral("admin"));
    // After the refusal the cursor is on the refused row's password cell and the grid has the
    // focus.
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, kPassword));
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(w->modifyMode(), 1);

    // Queued whatever the attempt; only the delete attempt asks a question.
    plat::MessageHook::queueAnswer(true); // for a delete question
    if (attempt == QLatin1String("save")) {
        QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), grid);
    } else if (attempt == QLatin1String("up")) {
        key(Qt::Key_Up);
    } else if (attempt == QLatin1String("pageup")) {
        key(Qt::Key_PageUp);
    } else if (attempt == QLatin1String("click")) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, kUser));
    } else if (attempt == QLatin1String("doubleclick")) {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, kUser));
    } else if (attempt == QLatin1String("tab")) {
        // Right moves to the last column, F2 opens its editor and Tab tries to leave the row from
        // there.
        key(Qt::Key_Right);
        key(Qt::Key_F2);
        key(Qt::Key_Tab);
    } else if (attempt == QLatin1String("wheel")) {
        // One wheel notch of 120 upward over the pending row.
        QWheelEvent wheel(cellCentre(1, kUser), grid->viewport()->mapToGlobal(cellCentre(1, kUser)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    } else if (attempt == QLatin1String("delete")) {
        QTest::mouseClick(w->DelBtn, Qt::LeftButton);
    } else if (attempt == QLatin1String("escape")) {
        key(Qt::Key_Escape);
    }
    QCOMPARE(grid->model()->rowCount(), kept ? 2 : 1);
    QCOMPARE(w->modifyMode(), kept ? 1 : 0);
    // When Escape drops the row, the dataset cursor goes back to row 0.
    QCOMPARE(grid->dataSet()->currentRow(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(grid->currentIndex().row(), 1);
        QVERIFY(!grid->selectionModel()->isSelected(grid->model()->index(0, kUser))); // nothing there looks chosen
    }
    QCOMPARE(userCount(), 1);

    // Typed straight away, then a good password into the refused row's password cell.
    grid->setFocus();
    // "zz" must not become a user name or reach the admin's row; the checks below find no such
    // user and an unchanged admin.
    type(QStringLiteral("zz"));
    key(Qt::Key_Return);
    if (kept) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, kPassword));
        type(QStringLiteral("newbie-pass"));
        key(Qt::Key_Return);
    }
    // For a kept row this Save writes it; after Escape nothing is pending, and the window is left
    // with mode 0 and a read-only grid.
    QTest::mouseClick(w->SaveBtn, Qt::LeftButton);

    // The administrator's row is as it was, and the refused row is saved or gone as a whole.
    QCOMPARE(storedLevel(QStringLiteral("admin")), QStringLiteral("admin"));
    QCOMPARE(storedPassword(QStringLiteral("admin")), adminBefore);
    QCOMPARE(storedPassword(QStringLiteral("zz")), QStringLiteral("<no row>"));
    // Exactly one user is added when the row was kept, and none after Escape.
    QCOMPARE(userCount(), kept ? 2 : 1);
    QCOMPARE(w->modifyMode(), 0);
    QVERIFY(grid->readOnly());
    if (kept) {
        QVERIFY(signIn(QStringLiteral("newbie"), QStringLiteral("newbie-pass")).ok);
    } else {
        QCOMPARE(storedPassword(QStringLiteral("newbie")), QStringLiteral("<no row>"));
    }
    QVERIFY(signIn(QStringLiteral("admin"), QStringLiteral("admin-pass")).admin);
}

OVEX_APP_TEST_MAIN(TstUserList)
#include "tst_userlist.moc"
