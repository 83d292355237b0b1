// The main edition's main window as the counting room sees it: which menus and tool buttons each role sees, the
// room the bag list gets at the window's size, the summary shown whole, and the tool bar's quick hints.
#include "core/Edition.h"
#include "core/Startup.h"
#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Dialogs.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kPickup = QStringLiteral("2024/01/05");
const QString kReceive = QStringLiteral("2024/01/06");

} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsPerRole_data();
    void controlsPerRole();
    void bagListUsesTheWindowHeight();
    void summaryShownWhole();
    void toolBarHintsAfter100ms();

private:
    void start(const QString& user);
    std::unique_ptr<Installation> m_inst;
};

void TstMainWindow::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_inst->addUser(QStringLiteral("clerk"), QStringLiteral("clerk-pass"), QStringLiteral("user"));
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 6), QTime(9, 0)));
}

void TstMainWindow::cleanup() {
    ModalDriver::cancelAll();
    ovex::finishProgram();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
}

void TstMainWindow::start(const QString& user) {
    ModalDriver::answerSignIn(user, user == QLatin1String("admin") ? QStringLiteral("admin-pass")
                                                                   : QStringLiteral("clerk-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(frmMain);
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
}

// ---- Menus and tool bar per role ----

// What a role sees: per menu, menu item or tool button, whether it is visible and whether it is enabled (-1: not
// looked at, a hidden control cannot be used anyway).
struct RoleView {
    const char* name;
    bool visible;
    int enabled;
};
Q_DECLARE_METATYPE(QList<RoleView>)

// Each row: the role signed in at start-up and what it sees of the main menu and the tool bar.
void TstMainWindow::controlsPerRole_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QList<RoleView>>("views");

    // name, then admin visible / enabled, then user visible / enabled
    struct Control {
        const char* name;
        bool adminVisible;
        int adminEnabled;
        bool userVisible;
        int userEnabled;
    };
    const Control controls[] = {
        {"menu_newjob", true, 1, true, 1},
        {"N2", true, 1, true, 1},
        {"Clear1", true, 1, true, 1},
        {"menu_endjob", true, 1, true, 1},
        {"Menu_Password", true, 1, true, 0},
        {"N9", true, 1, true, 1},
        {"Menu_Route", false, -1, false, -1},
        {"Menu_modifyBoothType", false, -1, false, -1},
        {"N11", true, 1, true, 1},
        {"Menu_ImportRoute", false, -1, false, -1},
        {"N6", true, 1, true, 1},
        {"menu_RouthReport", true, 1, true, 1},
        {"N12", true, 1, true, 1},
        {"menu_admin", true, 1, false, -1},
        {"menu_resolution", false, -1, false, -1},
        {"SpeedButton2", true, 1, true, 1},
        {"btn_print", true, 1, true, 1},
        {"Edit_BagData", false, -1, false, -1},
        {"old_report", false, -1, false, -1},
        {"SpeedButton5", true, 1, true, 1},
        {"SpeedButton4", true, 1, true, 1},
        {"SpeedButton3", false, -1, false, -1},
        {"Button3", false, 0, false, 0},
        {"SpeedButton6", true, 1, true, 1},
        {"Button1", false, -1, false, -1},
    };
    QList<RoleView> admin, user;
    for (const Control& c : controls) {
        admin.append({c.name, c.adminVisible, c.adminEnabled});
        user.append({c.name, c.userVisible, c.userEnabled});
    }
    QTest::newRow("admin") << "admin" << admin;
    QTest::newRow("user") << "clerk" << user;
}

void TstMainWindow::controlsPerRole() {
    QFETCH(QString, user);
    QFETCH(QList<RoleView>, views);
    start(user);
    QStringList wrong;
    for (const RoleView& v : views) {
        const QString name = QLatin1String(v.name);
        QObject* o = frmMain->findChild<QObject*>(name);
        QVERIFY2(o, v.name);
        bool shown = false;
        bool usable = false;
        if (auto* m = qobject_cast<QMenu*>(o)) {
            shown = m->menuAction()->isVisible();
            usable = m->menuAction()->isEnabled();
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            shown = w->isVisibleTo(frmMain);
            usable = w->isEnabled();
        } else if (auto* a = qobject_cast<QAction*>(o)) {
            shown = a->isVisible();
            usable = a->isEnabled();
        }
        if (shown != v.visible)
            wrong << name + (shown ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        if (v.enabled >= 0 && usable != (v.enabled == 1))
            wrong << name + (usable ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

// ---- Room and readability ----

// At the window's own size the bag list shows at least ten receipts whole (a job has 10 to 30 routes).
void TstMainWindow::bagListUsesTheWindowHeight() {
    for (int i = 1; i <= 30; ++i)
        m_inst->addBagReceipt(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), kPickup, kReceive, 5);
    start(QStringLiteral("admin"));
    QVERIFY(frmMain->screen()->availableGeometry().contains(frmMain->frameGeometry()));
    plat::DBGrid* list = frmMain->DBGrid1;
    QCOMPARE(list->model()->rowCount(), 30);
    const int viewport = list->viewport()->height();
    int whole = 0;
    for (int row = 0; row < 30; ++row) {
        const int top = list->rowViewportPosition(row);
        if (top >= 0 && top + list->rowHeight(row) <= viewport)
            ++whole;
    }
    QVERIFY2(whole >= 10, qPrintable(QStringLiteral("%1 receipts shown whole").arg(whole)));
    // The window's other parts keep their room: the count grid lists rows too.
    QVERIFY(frmMain->DbgBooth->viewport()->height() >= 10 * frmMain->DbgBooth->verticalHeader()->defaultSectionSize());
}

// The 17 lines of a count's summary are all in view, with no scroll bar.
void TstMainWindow::summaryShownWhole() {
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1234"), QStringLiteral("R01"), kPickup, kReceive,
                                               1234, 567, 89, 1012, 13, 14, 1516, 17, 1819));
    start(QStringLiteral("admin"));
    DmQ740->show_updatedata();
    QPlainTextEdit* memo = frmMain->Memo1;
    QCOMPARE(memo->document()->blockCount(), 18); // 17 lines and the empty one after the last break
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    QTextCursor last(memo->document()->findBlockByNumber(16));
    last.movePosition(QTextCursor::EndOfBlock);
    QVERIFY2(memo->cursorRect(last).bottom() < memo->viewport()->height(),
             qPrintable(QStringLiteral("line 17 ends at %1 of %2")
                            .arg(memo->cursorRect(last).bottom())
                            .arg(memo->viewport()->height())));
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
}

// The speed buttons' hints come up after 100 ms: the delay Qt waits before it asks a button for its hint.
void TstMainWindow::toolBarHintsAfter100ms() {
    start(QStringLiteral("admin"));
    const QList<QToolButton*> buttons = frmMain->ToolBar1->findChildren<QToolButton*>();
    QVERIFY(!buttons.isEmpty());
    for (QToolButton* b : buttons) {
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        QCOMPARE(b->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, b), 100);
    }
}

OVEX_APP_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
