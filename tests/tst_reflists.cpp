// The reference lists on prepared installations: which deletes ask first, the Enter key walking the columns,
// additions saved or cancelled, the mapping window's free-standing buttons, and each window opened modally
// from its entry function and freed when it closes.
#include "records/ReferenceList.h"
#include "records/uMapeBoothType.h"
#include "records/uModifyPassword.h"
#include "records/uOPList.h"

#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "records/uBagRcv.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The exact text, trailing space included, that a delete confirmation must show; it is compared
// whole against the recorded warnings and questions.
const QString kDeleteQuestion = QStringLiteral("ต้องการลบข้อมูลหรือไม่ ");

// One member of the family with the common buttons.
struct Member {
    // Label used in the data-row names of the tests that loop over members().
    const char* name;
    // Builds the window directly and unshown, so a test can call its button handlers; the caller
    // owns the result and keeps it in a smart pointer or a WindowGuard.
    std::function<TReferenceList*()> make;
    // The entry function that opens the window modally under the given parent; the opening test
    // passes nullptr and closes it through ModalDriver.
    std::function<void(QWidget*)> open;
    // Expected objectName of the window the entry function opens.
    QString formName;
    // Expected window title of the opened window.
    QString caption;
    // Table that backs the list and that rowsOf reads to see what was stored.
    QString table;
    // Stored columns in grid column order: column c of the grid is fields[c], so typing into
    // column c and joining the fields gives the row rowsOf reports.
    QStringList fields;
    // Whether DelBtnClick first asks the delete question; only the operator list deletes without
    // asking.
    bool asksBeforeDelete;
};

// Built once on first call; data functions pass a member's index, so the order matters: indices 0
// to 5 are the name lists, 6 is the operator list, and enterWalksColumns_data names 0, 3, 5 and 6
// by number.
const QList<Member>& members() {
    static const QList<Member> list = {
        {"picker",
         [] { return makeNameList(NameList::Pickers); },
         [](QWidget* parent) { openNameList(NameList::Pickers, parent); },
         QStringLiteral("frmPicker_name"),
         QStringLiteral("เจ้าหน้าที่เก็บตู้"),
         QStringLiteral("Tbpicker_name"),
         {QStringLiteral("Picker_name")},
         true},
        {"route",
         [] { return makeNameList(NameList::RouteNames); },
         [](QWidget* parent) { openNameList(NameList::RouteNames, parent); },
         QStringLiteral("frmRouth"),
         QStringLiteral("RouthName"),
         QStringLiteral("TbRouteName"),
         {QStringLiteral("RouthName")},
         true},
        {"booth type",
         [] { return makeNameList(NameList::BoothTypes); },
         [](QWidget* parent) { openNameList(NameList::BoothTypes, parent); },
         QStringLiteral("frmBoothType"),
         QStringLiteral("ประเภทตู้"),
         QStringLiteral("TbBoothType"),
         {QStringLiteral("BoothType")},
         true},
        {"branch",
         [] { return makeNameList(NameList::Branches); },
         [](QWidget* parent) { openNameList(NameList::Branches, parent); },
         QStringLiteral("frmBrance_name"),
         QStringLiteral("สาขา"),
         QStringLiteral("Brance_list"),
         {QStringLiteral("Brance_Name")},
         true},
        {"department",
         [] { return makeNameList(NameList::Departments); },
         [](QWidget* parent) { openNameList(NameList::Departments, parent); },
         QStringLiteral("frmDep_name"),
         QStringLiteral("แผนก"),
         QStringLiteral("Dep_list"),
         {QStringLiteral("Dep_Name")},
         true},
        {"requester",
         [] { return makeNameList(NameList::Requesters); },
         [](QWidget* parent) { openNameList(NameList::Requesters, parent); },
         QStringLiteral("frmReceive_name"),
         QStringLiteral("ผู้ขอเบิก"),
         QStringLiteral("receive_name"),
         {QStringLiteral("Name")},
         true},
        {"operator",
         [] { return new TfrmOPList; },
         openOperatorListWindow,
         QStringLiteral("frmOPList"),
         QStringLiteral("frmOPList"),
         QStringLiteral("TbOperatorList"),
         {QStringLiteral("OperatorName"), QStringLiteral("ID")},
         false},
    };
    return list;
}

// Every row of a table, each as its fields joined by "|", in table order.
QStringList rowsOf(const QString& table, const QStringList& fields) {
    // Reads through the main connection, the same one the windows store through, so rows they post
    // are visible here.
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    // Each field is wrapped in coalesce because a NULL joined with || would blank the whole row; a
    // missing value shows as <null> instead.
    QStringList cols;
    for (const QString& f : fields)
        cols << QStringLiteral("coalesce(%1, '<null>')").arg(f);
    // For fields {OperatorName, ID} the select is coalesce(OperatorName, '<null>') || '|' ||
    // coalesce(ID, '<null>'), one string per row; ordering by rowid gives insertion order, which
    // the expected lists rely on.
    q.exec(QStringLiteral("select %1 from %2 order by rowid").arg(cols.join(QStringLiteral(" || '|' || ")), table));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Texts of recorded warnings and questions, in the order shown; errors and other kinds are left
// out, so an error box alone gives an empty list.
QStringList questions() {
    QStringList out;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Warning || m.kind == plat::MsgKind::Question)
            out << m.text;
    return out;
}

// True as soon as one recorded message is an error.
bool anyError() {
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Error)
            return true;
    return false;
}

// Types a value into a cell of the grid's current row as the grid's editor would hand it over.
void typeInto(plat::DBGrid* grid, int column, const QString& text) {
    // Uses the data set's current row as the model row, so the cell written is the record the
    // window is on.
    const int row = grid->dataSet()->currentRow();
    // A failing QVERIFY here returns only from this helper; the failure is recorded and the
    // calling test goes on.
    QVERIFY(row >= 0);
    QVERIFY(grid->model()->flags(grid->model()->index(row, column)) & Qt::ItemIsEditable);
    // Writes straight to the model with EditRole, as a committed editor would, without opening an
    // editor or sending keys.
    QVERIFY(grid->model()->setData(grid->model()->index(row, column), text, Qt::EditRole));
}

// Delivers pending deleteLater deletions now, so windows that free themselves on close are gone
// before a test checks its QPointers or the window globals.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deletes a window still there when a test ends, however it ends.
struct WindowGuard {
    // A QPointer, so a window that already deleted itself leaves null here and the destructor
    // deletes nothing.
    QPointer<QWidget> window;
    ~WindowGuard() { delete window.data(); }
};

// Shows a list as the user meets it: active, the keyboard in the grid on its first row.
bool showForKeys(QWidget* w, plat::DBGrid* grid) {
    w->show();
    // Fails if the window is not exposed within QTest's default wait; keys sent before that could
    // go nowhere.
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    // Keys are sent to QApplication::focusWidget(), which follows the active window, so this
    // window must be the active one.
    QApplication::setActiveWindow(w);
    grid->setFocus();
    grid->dataSet()->first();
    // Focus arrives asynchronously after activation, so this waits up to 5000 ms for the grid to
    // hold it.
    return QTest::qWaitFor([grid] { return grid->hasFocus(); }, 5000);
}

// Types text with real keys wherever the keyboard is (the first key opens a cell's editor).
void typeKeys(const QString& text) {
    // Each character is sent as its Latin-1 key, so only Latin-1 text can be typed this way; the
    // tests type only ASCII and blanks.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void pressKey(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

} // namespace

class TstRefLists : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deleteAsksOnlyWhereItShould_data();
    void deleteAsksOnlyWhereItShould();
    void deleteFromEmptyListShowsError_data();
    void deleteFromEmptyListShowsError();
    void addThenSaveStoresRow_data();
    void addThenSaveStoresRow();
    void cancelAfterAddDropsRowGridStillEditable_data();
    void cancelAfterAddDropsRowGridStillEditable();
    void enterWalksColumns_data();
    void enterWalksColumns();
    void mappingWindow();
    void mappingCancelDiscardsEdit();
    void opensModallyAndFreesItself_data();
    void opensModallyAndFreesItself();
    void pickerAddedShowsInBagReceiptList();
    void blankNameRefused_data();
    void blankNameRefused();
    void strayKeyTakenBack_data();
    void strayKeyTakenBack();
    void enterInCellEditorCommitsOnce_data();
    void enterInCellEditorCommitsOnce();

private:
    // A fresh installation for each test function and each data row, made in init and dropped in
    // cleanup.
    std::unique_ptr<Installation> m_inst;
};

void TstRefLists::init() {
    m_inst = std::make_unique<Installation>();
    // Stops the test with the installation's own error text when it could not be prepared.
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // From here message boxes are recorded in MessageHook::messages() and answered from
    // queueAnswer.
    plat::MessageHook::install();
}

void TstRefLists::cleanup() {
    // Modal windows still waiting are cancelled first; deferred deletions are then delivered while
    // the installation still exists, and the hook is removed last so teardown messages are still
    // caught.
    ModalDriver::cancelAll();
    flushDeletes();
    endJobState();
    m_inst.reset();
    plat::MessageHook::uninstall();
}

// ---- Deleting ----

void TstRefLists::deleteAsksOnlyWhereItShould_data() {
    // Row index into members(); -1 selects the mapping window.
    QTest::addColumn<int>("member");
    QTest::addColumn<bool>("answerYes");
    // Every member gets a yes row; only members that ask also get a no row. Seven members, six of
    // which ask, give 13 rows, plus the mapping row.
    for (int i = 0; i < members().size(); ++i) {
        const Member& m = members().at(i);
        QTest::addRow("%s, answered yes", m.name) << i << true;
        if (m.asksBeforeDelete)
            QTest::addRow("%s, answered no", m.name) << i << false;
    }
    QTest::addRow("mapping") << -1 << true;
}

void TstRefLists::deleteAsksOnlyWhereItShould() {
    QFETCH(int, member);
    QFETCH(bool, answerYes);
    // The mapping window has its own DeleteBtnClick and three columns, so it is handled apart from
    // members().
    const bool mapping = member < 0;
    const QString table = mapping ? QStringLiteral("TbMapeBoothType") : members().at(member).table;
    const QStringList fields =
        mapping ? QStringList{QStringLiteral("BoothType"), QStringLiteral("MapeName"), QStringLiteral("BoothCode")}
                : members().at(member).fields;
    // The mapping window is expected never to ask.
    const bool asks = !mapping && members().at(member).asksBeforeDelete;
    // Three rows with every field set to the same value, so for a one-field list rowsOf reads back
    // the three values in insert order.
    for (const QString& v : {QStringLiteral("ก"), QStringLiteral("ข"), QStringLiteral("ค")}) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, v);
        m_inst->insertRow(table, row);
    }
    const QStringList before = rowsOf(table, fields);

    // The holder owns the window in either branch; del captures the raw pointer, which stays valid
    // while the holder lives.
    std::unique_ptr<QWidget> holder;
    std::function<void()> del;
    plat::DataSet* ds = nullptr;
    if (mapping) {
        auto* w = new TfrmMapeBoothType;
        holder.reset(w);
        ds = w->dataSet();
        del = [w] { w->DeleteBtnClick(); };
    } else {
        TReferenceList* w = members().at(member).make();
        holder.reset(w);
        ds = w->dataSet();
        del = [w] { w->DelBtnClick(); };
    }
    // Record numbers start at 1, so record 2 is model row 1, the middle of three: a delete that
    // took the first or last row would show in the comparison.
    ds->setRecNo(2);
    // Queued before the delete so the question finds its answer; when no question is asked the
    // answer is never used.
    plat::MessageHook::queueAnswer(answerYes);
    del();

    if (asks) {
        // Exactly one warning or question, and it is the delete question.
        QCOMPARE(questions(), QStringList{kDeleteQuestion});
        // The box must be a Question kind, which gives the user both answers.
        QCOMPARE(plat::MessageHook::messages().constFirst().kind, plat::MsgKind::Question); // Yes and No
    } else {
        // A list that does not ask shows nothing at all, not even an information box.
        QVERIFY(plat::MessageHook::messages().isEmpty());
    }
    QStringList expected = before;
    // The row goes when the user said yes or when nothing was asked; after a no, the table is
    // unchanged.
    if (answerYes || !asks)
        expected.removeAt(1); // the current row, not the first or last
    QCOMPARE(rowsOf(table, fields), expected);
    // The window's data set must agree with the table, so a deleted row is not left showing.
    QCOMPARE(ds->recordCount(), expected.size());
}

void TstRefLists::deleteFromEmptyListShowsError_data() {
    QTest::addColumn<int>("member");
    for (int i = 0; i < members().size(); ++i)
        QTest::addRow("%s", members().at(i).name) << i;
    QTest::addRow("mapping") << -1;
}

void TstRefLists::deleteFromEmptyListShowsError() {
    QFETCH(int, member);
    // No rows are inserted, so each window opens on an empty table.
    std::unique_ptr<QWidget> w;
    if (member < 0) {
        auto* m = new TfrmMapeBoothType;
        w.reset(m);
        m->DeleteBtnClick();
    } else {
        TReferenceList* l = members().at(member).make();
        w.reset(l);
        l->DelBtnClick();
        // A refused delete leaves the list able to add.
        QVERIFY(l->AddBtn->isEnabled());
    }
    QVERIFY2(anyError(), "deleting from an empty list shows the error box");
}

// ---- Adding ----

void TstRefLists::addThenSaveStoresRow_data() {
    QTest::addColumn<int>("member");
    for (int i = 0; i < members().size(); ++i)
        QTest::addRow("%s", members().at(i).name) << i;
}

void TstRefLists::addThenSaveStoresRow() {
    QFETCH(int, member);
    // One stored row first, so the added row must come second in rowsOf.
    const Member& m = members().at(member);
    QVariantMap existing;
    for (const QString& f : m.fields)
        existing.insert(f, QStringLiteral("เดิม"));
    m_inst->insertRow(m.table, existing);

    std::unique_ptr<TReferenceList> w(m.make());
    // While browsing Save and Cancel are disabled; Add switches them on, disables itself and puts
    // the data set in Insert state.
    QVERIFY(!w->SaveBtn->isEnabled());
    QVERIFY(!w->CancelBtn->isEnabled());
    w->AddBtnClick();
    QVERIFY(!w->AddBtn->isEnabled());
    QVERIFY(w->SaveBtn->isEnabled());
    QVERIFY(w->CancelBtn->isEnabled());
    QCOMPARE(w->dataSet()->state(), plat::DataSetState::Insert);

    QStringList typed;
    for (int c = 0; c < m.fields.size(); ++c) {
        // One value per column; the operator list, with two fields, gets values ending in 0 and 1.
        typed << QStringLiteral("ใหม่ 'x' %1").arg(c); // quotes stay as typed
        typeInto(w->DBGrid1, c, typed.last());
    }
    // Nothing is written before Save.
    QCOMPARE(rowsOf(m.table, m.fields).size(), 1);
    w->SaveBtnClick();

    // The stored row is the old value repeated for each field and joined with '|', followed by the
    // typed values joined the same way.
    QCOMPARE(rowsOf(m.table, m.fields),
             (QStringList{QStringList(m.fields.size(), QStringLiteral("เดิม")).join('|'), typed.join('|')}));
    QVERIFY(w->AddBtn->isEnabled());
    QVERIFY(!w->SaveBtn->isEnabled());
    QVERIFY(!w->CancelBtn->isEnabled());
    // After a save the grid is read-only again, unlike after a cancel.
    QVERIFY(w->DBGrid1->readOnly());
    QCOMPARE(w->dataSet()->recordCount(), 2);
    QVERIFY(!anyError());
}

void TstRefLists::cancelAfterAddDropsRowGridStillEditable_data() {
    // Same rows as the add test: one per member.
    addThenSaveStoresRow_data();
}

void TstRefLists::cancelAfterAddDropsRowGridStillEditable() {
    QFETCH(int, member);
    const Member& m = members().at(member);
    QVariantMap existing;
    for (const QString& f : m.fields)
        existing.insert(f, QStringLiteral("เดิม"));
    m_inst->insertRow(m.table, existing);

    std::unique_ptr<TReferenceList> w(m.make());
    w->AddBtnClick();
    // The grid shows the stored row plus the new empty one.
    QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
    typeInto(w->DBGrid1, 0, QStringLiteral("ไม่เอา"));
    // Cancel must drop the new row from the grid and write nothing to the table.
    w->CancelBtnClick();

    QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(rowsOf(m.table, m.fields).size(), 1);
    QVERIFY(w->AddBtn->isEnabled());
    QVERIFY(!w->SaveBtn->isEnabled());
    QVERIFY(!w->CancelBtn->isEnabled());

    // The grid still takes a change in place, and the change is kept.
    QVERIFY(!w->DBGrid1->readOnly());
    w->dataSet()->first();
    typeInto(w->DBGrid1, 0, QStringLiteral("แก้แล้ว"));
    w->ExitBtnClick(); // the row changed in place is posted when the window is left
    // startsWith, since a list with more fields has further values after a '|'.
    QVERIFY(rowsOf(m.table, m.fields).constFirst().startsWith(QStringLiteral("แก้แล้ว")));
}

// ---- Enter in the grid ----

void TstRefLists::enterWalksColumns_data() {
    QTest::addColumn<int>("member");
    // One entry per Enter press; single-column lists stay on column 0, and the mapping window
    // walks 1, 2, then wraps to 0 and goes on to 1.
    QTest::addColumn<QList<int>>("columns"); // the focused column after each Enter

    // Indices 0, 3, 5 and 6 are the picker, branch, requester and operator members.
    QTest::newRow("picker: one column") << 0 << QList<int>{0, 0, 0};
    QTest::newRow("branch: one column") << 3 << QList<int>{0, 0};
    QTest::newRow("requester: one column") << 5 << QList<int>{0, 0};
    QTest::newRow("operator: Enter is the grid's own") << 6 << QList<int>{0, 0, 0};
    QTest::newRow("mapping: three columns and back") << -1 << QList<int>{1, 2, 0, 1};
}

void TstRefLists::enterWalksColumns() {
    QFETCH(int, member);
    QFETCH(QList<int>, columns);
    const QString table = member < 0 ? QStringLiteral("TbMapeBoothType") : members().at(member).table;
    const QStringList fields =
        member < 0 ? QStringList{QStringLiteral("BoothType"), QStringLiteral("MapeName"), QStringLiteral("BoothCode")}
                   : members().at(member).fields;
    // Two rows, so record 2 exists and Enter can be seen not to change the row.
    for (const QString& v : {QStringLiteral("1"), QStringLiteral("2")}) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, v);
        m_inst->insertRow(table, row);
    }
    std::unique_ptr<TReferenceGridForm> w;
    if (member < 0) {
        auto* m = new TfrmMapeBoothType;
        w.reset(m);
        // Cancel straight after Edit leaves the data set browsing, so the keys meet a browsing
        // grid.
        m->EditBtnClick(); // the grid is disabled until then
        m->CanCelBtnClick();
    } else {
        w.reset(members().at(member).make());
    }
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Record 2 is model row 1, which each Enter must keep.
    w->dataSet()->setRecNo(2);
    w->DBGrid1->setFocus();
    for (int i = 0; i < columns.size(); ++i) {
        // Sent to the grid itself rather than to the focus widget, so no cell editor is involved.
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QCOMPARE(w->DBGrid1->currentIndex().column(), columns.at(i));
        QCOMPARE(w->DBGrid1->currentIndex().row(), 1);
    }
    // Showing the window again starts from the first column.
    if (auto* l = qobject_cast<TReferenceList*>(w.get())) {
        w->hide();
        w->show();
        QCOMPARE(l->enterColumn(), 0);
    }
}

// ---- The mapping window ----

void TstRefLists::mappingWindow() {
    const QStringList fields{QStringLiteral("BoothType"), QStringLiteral("MapeName"), QStringLiteral("BoothCode")};
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"),
                      {{"BoothType", "A1"}, {"MapeName", "ตู้เติมเงิน"}, {"BoothCode", "01"}});
    std::unique_ptr<TfrmMapeBoothType> w(new TfrmMapeBoothType);
    QCOMPARE(w->windowTitle(), QStringLiteral("Mape ประเภทตู้"));
    // The mapping grid is disabled until Add or Edit.
    QVERIFY(!w->DBGrid1->isEnabled());

    w->AddBtnClick();
    QVERIFY(w->DBGrid1->isEnabled());
    typeInto(w->DBGrid1, 0, QStringLiteral("B2"));
    typeInto(w->DBGrid1, 1, QStringLiteral("ตู้น้ำ"));
    typeInto(w->DBGrid1, 2, QStringLiteral("02"));
    // Nothing is stored before Save.
    QCOMPARE(rowsOf(QStringLiteral("TbMapeBoothType"), fields).size(), 1);
    w->SaveBtnClick();
    // Stored in insert order: the row made up front, then the added one.
    QCOMPARE(rowsOf(QStringLiteral("TbMapeBoothType"), fields),
             (QStringList{QStringLiteral("A1|ตู้เติมเงิน|01"), QStringLiteral("B2|ตู้น้ำ|02")}));
    QVERIFY(w->DBGrid1->isEnabled());

    // Back on the first row, Edit changes that row only; the other two columns keep their stored
    // values.
    w->dataSet()->first();
    w->EditBtnClick();
    typeInto(w->DBGrid1, 1, QStringLiteral("ตู้เติมเงินใหม่"));
    w->SaveBtnClick();
    QCOMPARE(rowsOf(QStringLiteral("TbMapeBoothType"), fields).constFirst(), QStringLiteral("A1|ตู้เติมเงินใหม่|01"));

    // Unlike the lists, the mapping window leaves all six buttons enabled after a save.
    for (QToolButton* b : {w->AddBtn, w->EditBtn, w->DeleteBtn, w->SaveBtn, w->CanCelBtn, w->CloseBtn})
        QVERIFY(b->isEnabled());
    QVERIFY(!anyError());
}

void TstRefLists::mappingCancelDiscardsEdit() {
    const QStringList fields{QStringLiteral("BoothType"), QStringLiteral("MapeName"), QStringLiteral("BoothCode")};
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"),
                      {{"BoothType", "A1"}, {"MapeName", "ตู้เติมเงิน"}, {"BoothCode", "01"}});
    std::unique_ptr<TfrmMapeBoothType> w(new TfrmMapeBoothType);
    // An edit then cancelled, then an add then cancelled: each cancel must drop its pending
    // change, so the later save has nothing to write.
    w->EditBtnClick();
    typeInto(w->DBGrid1, 1, QStringLiteral("ผิด"));
    w->CanCelBtnClick();
    w->AddBtnClick();
    w->CanCelBtnClick();
    w->SaveBtnClick(); // nothing pending any more
    QCOMPARE(rowsOf(QStringLiteral("TbMapeBoothType"), fields), QStringList{QStringLiteral("A1|ตู้เติมเงิน|01")});
    // The data set shows the one stored row, so the cancelled insert left no row behind.
    QCOMPARE(w->dataSet()->recordCount(), 1);
}

// ---- Opening ----

void TstRefLists::opensModallyAndFreesItself_data() {
    QTest::addColumn<int>("member");
    for (int i = 0; i < members().size(); ++i)
        QTest::addRow("%s", members().at(i).name) << i;
    QTest::addRow("mapping") << -1;
}

void TstRefLists::opensModallyAndFreesItself() {
    QFETCH(int, member);
    // The mapping window has no entry in members(), so its caption, entry function and object name
    // are given here.
    const QString caption = member < 0 ? QStringLiteral("Mape ประเภทตู้") : members().at(member).caption;
    const auto open = member < 0 ? std::function<void(QWidget*)>(openMapeBoothTypeWindow) : members().at(member).open;
    const QString formName = member < 0 ? QStringLiteral("frmMapeBoothType") : members().at(member).formName;
    QPointer<QWidget> seen;
    bool modal = false;
    QString title;
    QString name;
    // Runs on the next modal window while open() is still blocked in that window's loop; it
    // records what the test checks, then closes the window.
    ModalDriver::onNext([&](QWidget* w) {
        seen = w;
        modal = w->isModal();
        title = w->windowTitle();
        name = w->objectName();
        // The mapping window's close button is CloseBtn; the lists use ExitBtn.
        ModalDriver::clickButton(w, member < 0 ? QStringLiteral("CloseBtn") : QStringLiteral("ExitBtn"));
    });
    // Returns only once the modal window has closed.
    open(nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(modal);
    QCOMPARE(title, caption);
    QCOMPARE(name, formName);
    // Deferred deletions are delivered before checking, so a window freed with deleteLater is gone
    // by the time seen is read.
    flushDeletes();
    QVERIFY(seen.isNull());
    // Each entry function must also leave its window global cleared once the window is freed:
    // every name list, the operator list and the mapping window.
    for (NameList list : {NameList::Pickers, NameList::RouteNames, NameList::BoothTypes, NameList::Branches,
                          NameList::Departments, NameList::Requesters})
        QVERIFY(!nameListWindow(list));
    QVERIFY(!frmOPList && !frmMapeBoothType);
}

// ---- A picker added from the bag receipt window ----

void TstRefLists::pickerAddedShowsInBagReceiptList() {
    // The main form and data module are created and bound before the bag receipt window is built;
    // DataModuleCreate comes after bindDataModule.
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    frmMain->bindDataModule();
    DmQ740->DataModuleCreate();

    std::unique_ptr<TfrmBag_Rcv> bag(new TfrmBag_Rcv);
    // The dropdown handler fills the combo from the table; the new name is not there yet.
    bag->cbpicker_nameDropDown();
    QCOMPARE(bag->cbpicker_name->findText(QStringLiteral("สมหญิง")), -1);

    // Handles the picker list that the bag receipt window opens modally: adds the name, saves it,
    // then leaves.
    ModalDriver::onNext([](QWidget* w) {
        auto* list = qobject_cast<TReferenceList*>(w);
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("frmPicker_name"));
        list->AddBtnClick();
        typeInto(list->DBGrid1, 0, QStringLiteral("สมหญิง"));
        list->SaveBtnClick();
        ModalDriver::clickButton(w, QStringLiteral("ExitBtn"));
    });
    // Opens the picker list modally; the callback checks by object name that it is the picker
    // list.
    bag->RzBitBtn4Click();
    QVERIFY(ModalDriver::failures().isEmpty());
    // Dropping the combo down again reloads it, so the new name shows without reopening the bag
    // receipt window.
    bag->cbpicker_nameDropDown();
    QVERIFY(bag->cbpicker_name->findText(QStringLiteral("สมหญิง")) >= 0);
}

// ---- Keys and refusals ----

// An entry left empty or as blanks is refused with a message in Thai then English, whether it is added or made in
// place; the window stays on it and the stored names are unchanged.
void TstRefLists::blankNameRefused_data() {
    QTest::addColumn<int>("member");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("typed");
    // Only the six name lists, three rows each: added with nothing typed, added with blanks, and a
    // stored name replaced by one blank, 18 rows in all.
    for (int i = 0; i < 6; ++i) {
        const char* name = members().at(i).name;
        QTest::addRow("%s: added, nothing typed", name) << i << true << QString();
        QTest::addRow("%s: added, blanks", name) << i << true << QStringLiteral("   ");
        QTest::addRow("%s: name blanked in place", name) << i << false << QStringLiteral(" ");
    }
}

void TstRefLists::blankNameRefused() {
    QFETCH(int, member);
    QFETCH(bool, adding);
    QFETCH(QString, typed);
    const Member& m = members().at(member);
    // One stored row, only the first field set.
    m_inst->insertRow(m.table, {{m.fields.first(), QStringLiteral("เดิม")}});
    // A QPointer, so a window that deletes itself leaves w null and the later QVERIFY(w) fails
    // cleanly.
    QPointer<TReferenceList> w = m.make();
    const WindowGuard guard{w.data()};
    QVERIFY(showForKeys(w, w->DBGrid1));

    if (adding)
        QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    // When nothing is typed the added row is saved as it stands, empty.
    if (!typed.isEmpty()) {
        if (!adding)
            pressKey(Qt::Key_Backspace); // the cell's editor opens empty
        typeKeys(typed);
        pressKey(Qt::Key_Return);
        // Waits until Enter has closed the editor, so the cell value is handed over before the
        // button is clicked.
        QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }
    // An added row is stored by Save; a name changed in place is posted on leaving, so Exit is
    // clicked.
    QTest::mouseClick(adding ? w->SaveBtn : w->ExitBtn, Qt::LeftButton);

    // The refusal keeps the window alive and shown.
    QVERIFY(w);
    QVERIFY(w->isVisible());
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    // The error must start with a character from the Thai block U+0E00 to U+0E7F, then have CR LF,
    // then a Latin letter later on; DotMatchesEverything lets the dots cross lines.
    QVERIFY2(errors.first().contains(QRegularExpression(QStringLiteral("^[\u0E00-\u0E7F].*\r\n.*[A-Za-z]"),
                                                        QRegularExpression::DotMatchesEverythingOption)),
             qPrintable(errors.first()));
    // The stored name is unchanged and no extra row was stored.
    QCOMPARE(rowsOf(m.table, m.fields), QStringList{QStringLiteral("เดิม")});
    if (adding) {
        // Still adding: the name can be typed now and saved.
        QVERIFY(w->SaveBtn->isEnabled());
        QVERIFY(!w->AddBtn->isEnabled());
        w->DBGrid1->setFocus();
        // ASCII, since typeKeys sends only Latin-1 keys.
        pressKey(Qt::Key_Backspace);
        typeKeys(QStringLiteral("new"));
        pressKey(Qt::Key_Return);
        QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
        QCOMPARE(rowsOf(m.table, m.fields), (QStringList{QStringLiteral("เดิม"), QStringLiteral("new")}));
        QVERIFY(w->AddBtn->isEnabled());
    }
    // Still one error: the save after the fix raised none.
    QCOMPARE(plat::MessageHook::texts(plat::MsgKind::Error).size(), 1);
}

// A key typed by mistake over a stored name is taken back with Esc, however the cell was left; Tab leaves the grid
// for the buttons, and Esc with nothing to take back leaves the window. Nothing reaches the table.
void TstRefLists::strayKeyTakenBack_data() {
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("way");
    // The six name lists, each with three ways of leaving the cell, 18 rows.
    for (int i = 0; i < 6; ++i) {
        const char* name = members().at(i).name;
        for (const char* way : {"Esc in the cell", "Enter, then Esc", "Tab, then Esc on a button"})
            QTest::addRow("%s: %s", name, way) << i << QString::fromLatin1(way);
    }
}

void TstRefLists::strayKeyTakenBack() {
    QFETCH(int, member);
    QFETCH(QString, way);
    const Member& m = members().at(member);
    // Two stored names, in insert order.
    const QStringList stored{QStringLiteral("ก"), QStringLiteral("ข")};
    for (const QString& v : stored)
        m_inst->insertRow(m.table, {{m.fields.first(), v}});
    QPointer<TReferenceList> w = m.make();
    const WindowGuard guard{w.data()};
    QVERIFY(showForKeys(w, w->DBGrid1));

    // The first key opens the editor on the first row with x in it.
    typeKeys(QStringLiteral("x"));
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    if (way.startsWith(QLatin1String("Enter"))) {
        pressKey(Qt::Key_Return);
        // Enter hands x to the grid's model, but nothing is stored.
        QTRY_COMPARE(w->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("x"));
    } else if (way.startsWith(QLatin1String("Tab"))) {
        // Tab must move focus to a push button of this same window, leaving x in the cell.
        pressKey(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(qobject_cast<QPushButton*>(focus) && focus->window() == w.data(),
                 qPrintable(focus ? focus->metaObject()->className() : "no focus"));
        QCOMPARE(w->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("x"));
    }
    QCOMPARE(rowsOf(m.table, m.fields), stored);
    // Esc takes back the x, whether it is still in the editor or already handed to the grid.
    pressKey(Qt::Key_Escape);

    QVERIFY(w && w->isVisible());
    // The stored name is back in the cell, the data set is browsing and no message was shown.
    QCOMPARE(w->DBGrid1->model()->index(0, 0).data().toString(), stored.first());
    QCOMPARE(w->dataSet()->state(), plat::DataSetState::Browse);
    QCOMPARE(rowsOf(m.table, m.fields), stored);
    QVERIFY(plat::MessageHook::messages().isEmpty());
    // Nothing left to take back: Esc leaves, and leaving stores nothing either.
    if (QApplication::focusWidget() == nullptr)
        w->DBGrid1->setFocus();
    pressKey(Qt::Key_Escape);
    // The window may be hidden or already deleted, so w may be null.
    QTRY_VERIFY(!w || !w->isVisible());
    QCOMPARE(rowsOf(m.table, m.fields), stored);
}

// Enter in a cell's editor hands the cell over once: neither the list's own Enter (which moves to the next
// column) nor a second Enter pressed before the first was handled asks the grid for an editor it no longer holds.
void TstRefLists::enterInCellEditorCommitsOnce_data() {
    QTest::addColumn<int>("member");
    // How many Enter presses are sent before events are processed; -1 for member selects the users
    // window, not the mapping window.
    QTest::addColumn<int>("enters");
    QTest::newRow("collector list, Enter") << 0 << 1;
    QTest::newRow("collector list, Enter twice") << 0 << 2;
    QTest::newRow("user list, Enter") << -1 << 1;
}

void TstRefLists::enterInCellEditorCommitsOnce() {
    QFETCH(int, member);
    QFETCH(int, enters);
    // Fails on the warning Qt's item views print when asked to commit or close an editor they do
    // not hold.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    QPointer<TReferenceList> w;
    WindowGuard guard;
    QString table, field, stored;
    if (member < 0) {
        m_inst->insertRow(QStringLiteral("Tbpassword"),
                          {{"Username", "somchai"}, {"Upassword", "secret-pass"}, {"ULevel", "user"}});
        auto* users = new TfrmPassword;
        // The users window is a TReferenceList, so it shares the grid and buttons used below.
        w = users;
        guard.window = w;
        table = QStringLiteral("Tbpassword");
        field = QStringLiteral("Username");
        stored = QStringLiteral("somchai");
        QVERIFY(showForKeys(w, w->DBGrid1));
    } else {
        const Member& m = members().at(member);
        m_inst->insertRow(m.table, {{m.fields.first(), QStringLiteral("ก")}});
        w = m.make();
        guard.window = w;
        table = m.table;
        field = m.fields.first();
        stored = QStringLiteral("ก");
        QVERIFY(showForKeys(w, w->DBGrid1));
    }
    // The expected table is the stored rows with the one being edited replaced by abc.
    QStringList expected = rowsOf(table, {field});
    const int row = int(expected.indexOf(stored));
    QVERIFY(row >= 0);
    expected[row] = QStringLiteral("abc");
    // Puts the grid's current cell on that row, first column.
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(row, 0));
    if (auto* users = qobject_cast<TfrmPassword*>(w.data()))
        users->RzBitBtn1Click(); // edit the user
    pressKey(Qt::Key_Backspace);
    typeKeys(QStringLiteral("abc"));
    // A second Enter is pressed before the first was handled, since keys are sent back to back.
    for (int i = 0; i < enters; ++i)
        pressKey(Qt::Key_Return);
    QTRY_COMPARE(w->DBGrid1->model()->index(row, 0).data().toString(), QStringLiteral("abc"));
    QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Lets queued events run, so anything a second Enter left pending happens before the save and
    // under the warning check.
    QTest::qWait(0);
    // The users window stores with Save; a list posts a change made in place when it is left.
    if (member < 0)
        w->SaveBtnClick();
    else
        w->ExitBtnClick();
    // Only the edited row changed, and to abc.
    QCOMPARE(rowsOf(table, {field}), expected);
}

OVEX_APP_TEST_MAIN(TstRefLists)
#include "tst_reflists.moc"
