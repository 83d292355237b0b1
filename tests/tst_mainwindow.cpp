// The main edition's main window as the counting room sees it: which menus and tool buttons each role sees, the
// room the bag list gets at the window's size, the summary shown whole, and the tool bar's quick hints.
#include "books/uSpend.h"
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Dialogs.h"
#include "records/uOldReport.h"
#include "records/uRoute_sum.h"
#include "shell/Startup.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsPerRole_data();
    void controlsPerRole();
    void bagListUsesTheWindowHeight();
    void summaryShownWhole();
    void summaryFollowsTheCurrentRow_data();
    void summaryFollowsTheCurrentRow();
    void toolBarHintsAfter100ms();
    void windowsOpenWhole_data();
    void windowsOpenWhole();
    void windowsLeftWithEsc_data();
    void windowsLeftWithEsc();
    void placementOnScreens_data();
    void placementOnScreens();
    void boothIdShownWhole();
    void focusBackInBoothId_data();
    void focusBackInBoothId();
    void focusBackAfterTheRouteSheet();
    void locationShownWholeOnTheCurrentRow_data();
    void locationShownWholeOnTheCurrentRow();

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

// The summary shows the grid's current row however it became current: arrow and page keys too, not only a click.
void TstMainWindow::summaryFollowsTheCurrentRow_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("booth");
    QTest::newRow("up") << QList<int>{Qt::Key_Up} << QStringLiteral("2222");
    QTest::newRow("up, up") << QList<int>{Qt::Key_Up, Qt::Key_Up} << QStringLiteral("1111");
    QTest::newRow("up, up, down") << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down} << QStringLiteral("2222");
    QTest::newRow("page up") << QList<int>{Qt::Key_PageUp} << QStringLiteral("1111");
}

void TstMainWindow::summaryFollowsTheCurrentRow() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, booth);
    int index = 0;
    for (const char* id : {"1111", "2222", "3333"}) {
        ++index;
        m_inst->addCountRow(
            Installation::countRow(index, QLatin1String(id), QStringLiteral("R01"), kPickup, kReceive, index));
    }
    start(QStringLiteral("admin"));
    DmQ740->show_updatedata();
    auto boothLine = [] { return frmMain->Memo1->document()->findBlockByNumber(1).text(); };
    QCOMPARE(boothLine(), QStringLiteral(" ID = 3333"));
    QCOMPARE(frmMain->DbgBooth->currentIndex().row(), 2);
    frmMain->DbgBooth->setFocus();
    for (int key : keys)
        QTest::keyClick(frmMain->DbgBooth, Qt::Key(key));
    QCOMPARE(boothLine(), QStringLiteral(" ID = ") + booth);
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

// ---- The screen ----

namespace {

// The window lies whole on its screen with its frame, and so does the control (a status pane, an Exit button).
QString notWhole(QWidget* window, QWidget* control) {
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        return QStringLiteral("window %1 off %2")
            .arg(QVariant(window->frameGeometry()).toString(), QVariant(area).toString());
    const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
    if (!control->isVisible() || !area.contains(global) || !window->geometry().contains(global))
        return QStringLiteral("%1 at %2").arg(control->objectName(), QVariant(global).toString());
    return QString();
}

} // namespace

// On the counting room's 1024 x 768 screen every window is whole with its frame; those made as large as the screen
// open maximised.
void TstMainWindow::windowsOpenWhole_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("main window") << "main" << true;
    QTest::newRow("archive report") << "archive" << true;
    QTest::newRow("route totals") << "totals" << false;
    QTest::newRow("payouts") << "payouts" << true;
}

void TstMainWindow::windowsOpenWhole() {
    QFETCH(QString, window);
    QFETCH(bool, maximised);
    start(QStringLiteral("admin"));
    QCOMPARE(frmMain->screen()->geometry().size(), QSize(1024, 768));
    QString fault;
    bool max = false;
    auto check = [&](QWidget* w, QWidget* control) {
        fault = notWhole(w, control);
        max = w->isMaximized();
    };
    if (window == QLatin1String("main")) {
        check(frmMain, frmMain->disp_opt_name);
        QVERIFY(frmMain->s_m1->isVisible());
    } else if (window == QLatin1String("archive")) {
        TfrmOldReport* report = openOldReportWindow(frmMain);
        QVERIFY(QTest::qWaitForWindowExposed(report));
        check(report, report->RzBitBtn5);
        report->close();
    } else {
        ModalDriver::onNext([&](QWidget* w) {
            if (auto* totals = qobject_cast<TfrmRoute_sum*>(w))
                check(totals, totals->RzBitBtn4);
            else if (auto* spend = qobject_cast<TfrmSpend*>(w))
                check(spend, spend->PageControl1);
            ModalDriver::closeWindow(w);
        });
        if (window == QLatin1String("totals"))
            openRouteSumWindow(frmMain);
        else
            openSpendWindow(frmMain);
        QVERIFY(ModalDriver::failures().isEmpty());
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(max, maximised);
}

// Every window the main window opens is left with Esc, from its grid or the control that has the focus.
void TstMainWindow::windowsLeftWithEsc_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("archive report") << "archive";
    QTest::newRow("route totals") << "totals";
    QTest::newRow("payouts") << "payouts";
}

void TstMainWindow::windowsLeftWithEsc() {
    QFETCH(QString, window);
    start(QStringLiteral("admin"));
    if (window == QLatin1String("archive")) {
        QPointer<TfrmOldReport> report = openOldReportWindow(frmMain);
        QVERIFY(QTest::qWaitForWindowExposed(report));
        report->DbgBooth->setFocus();
        QTest::keyClick(report->DbgBooth, Qt::Key_Escape);
        QVERIFY(ModalDriver::waitFor([&] { return !report || !report->isVisible(); }));
    } else {
        bool closed = false;
        ModalDriver::onNext([&](QWidget* w) {
            // The key goes where the window's keyboard focus is (the window itself when none of its controls has
            // it yet).
            QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(focus, Qt::Key_Escape);
            closed = ModalDriver::waitFor([w] { return !w->isVisible(); }, 2000);
            if (!closed)
                ModalDriver::closeWindow(w);
        });
        if (window == QLatin1String("totals"))
            openRouteSumWindow(frmMain);
        else
            openSpendWindow(frmMain);
        QVERIFY(ModalDriver::failures().isEmpty());
        QVERIFY(closed);
    }
}

// Where a window opens on screens of other sizes: at its size when it fits (the main window centred on a
// 1366 x 768 screen), moved onto the screen when its point would put it off, maximised when larger.
void TstMainWindow::placementOnScreens_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");      // (-1, -1): centred
    QTest::addColumn<QRect>("expected"); // empty: maximised
    const QPoint centred(-1, -1);
    QTest::newRow("main window, 1366") << QSize(1366, 768) << QSize(1032, 746) << centred << QRect(167, 11, 1032, 746);
    QTest::newRow("main window, 1024") << QSize(1024, 768) << QSize(1032, 746) << centred << QRect();
    QTest::newRow("archive report, 1366")
        << QSize(1366, 768) << QSize(1043, 736) << QPoint(136, 2) << QRect(136, 2, 1043, 736);
    QTest::newRow("archive report, 1024") << QSize(1024, 768) << QSize(1043, 736) << QPoint(136, 2) << QRect();
    QTest::newRow("route totals, 1024") << QSize(1024, 768) << QSize(1022, 736) << QPoint(1, 1)
                                        << QRect(1, 1, 1022, 736);
    QTest::newRow("point off the screen")
        << QSize(1024, 768) << QSize(500, 300) << QPoint(900, 700) << QRect(524, 468, 500, 300);
}

void TstMainWindow::placementOnScreens() {
    QFETCH(QSize, screen);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QFETCH(QRect, expected);
    QRect frame;
    const bool fits = plat::fitOnScreen(size, at.x() < 0 ? nullptr : &at, QRect(QPoint(), screen), &frame);
    QCOMPARE(fits, !expected.isEmpty());
    if (fits)
        QCOMPARE(frame, expected);
    // The main window can be made as small as its size on a 1366-pixel screen, with a usual frame.
    if (QTest::currentDataTag() == QByteArray("main window, 1366")) {
        start(QStringLiteral("admin"));
        QVERIFY2(frmMain->minimumSize().width() <= 1032 - 8,
                 qPrintable(QString::number(frmMain->minimumSize().width())));
        QVERIFY(frmMain->minimumSize().height() <= 746 - 32);
    }
}

// A seven-character booth ID shows whole in the count grid, and every column is in view.
void TstMainWindow::boothIdShownWhole() {
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B001234"), QStringLiteral("R01"), kPickup, kReceive));
    start(QStringLiteral("admin"));
    plat::DBGrid* grid = frmMain->DbgBooth;
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("B001234"));
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int text = grid->fontMetrics().horizontalAdvance(QStringLiteral("B001234"));
    QVERIFY2(grid->columnWidth(1) - 2 * margin - 1 >= text,
             qPrintable(QStringLiteral("%1 px for %2").arg(grid->columnWidth(1)).arg(text)));
    QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
}

// After a window the main window opened, typed to a close, the focus is in the booth ID, wherever it was before.
void TstMainWindow::focusBackInBoothId_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("bag receipt") << "N2";
    QTest::newRow("job start") << "menu_newjob";
    QTest::newRow("route totals") << "N12";
}

void TstMainWindow::focusBackInBoothId() {
    QFETCH(QString, command);
    start(QStringLiteral("admin"));
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
    frmMain->Edt_LOCATION_->setFocus();
    QVERIFY(!frmMain->Edt_BoothID->hasFocus());
    bool opened = false;
    ModalDriver::onNext([&](QWidget* w) {
        opened = true;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    auto* action = frmMain->findChild<QAction*>(command);
    QVERIFY(action);
    action->trigger();
    QVERIFY(opened);
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(frmMain->focusWidget(), frmMain->Edt_BoothID);
    // The program gives the window the keyboard back itself: a window manager may not.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmMain->Edt_BoothID));
    // The next booth ID goes where it belongs.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("B0"));
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("B0"));
}

// A hand entry completes the route: its window is still open under the route sheet's preview. Esc closes the
// preview, the hand entry closes after it, and the keyboard is in the booth ID, ready for the next booth.
void TstMainWindow::focusBackAfterTheRouteSheet() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2, 1);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B001001"), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("BoothID"), QStringLiteral("B001002")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    start(QStringLiteral("admin"));
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
    QTest::keyClicks(frmMain->Edt_BoothID, QStringLiteral("B001002"));
    QTRY_COMPARE_WITH_TIMEOUT(frmMain->edt_RouteName->text(), QStringLiteral("R01"), 10000);

    bool previewed = false;
    ModalDriver::onNext([&previewed](QWidget* entry) {
        QCOMPARE(entry->windowTitle(), QStringLiteral("COIN & BN"));
        QTest::keyClicks(entry->focusWidget(), QStringLiteral("5"));
        ModalDriver::onNext([&previewed](QWidget* preview) {
            previewed = true;
            QTest::keyClick(preview, Qt::Key_Escape);
        });
        // Enter walks the nine counts to Save and presses it.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(entry->focusWidget(), Qt::Key_Return);
    });
    auto* handEntry = frmMain->findChild<QToolButton*>(QStringLiteral("SpeedButton4"));
    QVERIFY(handEntry);
    handEntry->click();
    QCOMPARE(ModalDriver::failures(), QStringList());
    QVERIFY(previewed);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);

    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmMain->Edt_BoothID));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("B0"));
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("B0"));
}

// The count grid's location column is narrower than a long location on a 1024-pixel screen: the row the user
// reaches, by the keys or with the mouse resting on the cell, shows the whole location; a short one needs no tip.
void TstMainWindow::locationShownWholeOnTheCurrentRow_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("cut");
    QTest::newRow("long") << QStringLiteral("โรงพยาบาลรามาธิบดี อาคารสมเด็จพระเทพรัตน์ ชั้น 3 หน้าห้องฉุกเฉิน") << true;
    QTest::newRow("short") << QStringLiteral("ตลาดสด") << false;
}

void TstMainWindow::locationShownWholeOnTheCurrentRow() {
    QFETCH(QString, location);
    QFETCH(bool, cut);
    QVariantMap first =
        Installation::countRow(1, QStringLiteral("B001001"), QStringLiteral("R01"), kPickup, kReceive, 1);
    first.insert(QStringLiteral("Location"), location);
    m_inst->addCountRow(first);
    QVariantMap second =
        Installation::countRow(2, QStringLiteral("B001002"), QStringLiteral("R01"), kPickup, kReceive, 2);
    second.insert(QStringLiteral("Location"), QStringLiteral("ตลาด"));
    m_inst->addCountRow(second);
    start(QStringLiteral("admin"));
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
    plat::DBGrid* grid = frmMain->DbgBooth;
    const QModelIndex cell = grid->model()->index(0, 4);
    QCOMPARE(cell.data().toString(), location);
    QCOMPARE(grid->cutText(cell), cut ? location : QString());

    // By the keys: the row reached shows its location at the cell.
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->currentIndex().row(), 0);
    if (cut) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), location);
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
    QTest::keyClick(grid, Qt::Key_Down);
    QTRY_VERIFY(!QToolTip::isVisible());

    // The mouse resting on the cell.
    const QRect rect = grid->visualRect(cell);
    QHelpEvent help(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(grid->viewport(), &help);
    if (cut) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), location);
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
    QToolTip::hideText();
}

OVEX_APP_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
