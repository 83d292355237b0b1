// Every window that stores money on Enter stores a form once per press of its save: Enter pressed twice on the
// focused save button (the clerk's finger bouncing, or a second press to be sure) stores one row, moves the stock
// once, prints one slip and opens no box.
#include "books/uSpend.h"
#include "core/Edition.h"
#include "core/Schema.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "records/uAddwork.h"
#include "records/uBag_Edit.h"
#include "records/uInsert_coin_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kPickup = QStringLiteral("2024/01/04");
const QString kReceive = QStringLiteral("2024/01/05");
const QDateTime kNow(QDate(2024, 1, 5), QTime(9, 8, 7));
const QString kArchive = QStringLiteral("1");

// The windows that store money on Enter; each row of the table names one.
enum class Form { HandEntry, CountCorrection, ArchiveAddition, Payout, Advance, BagReceipt, RoomReceipt };

qint64 rowsIn(const QString& alias, const QString& table) {
    QSqlQuery q(plat::Database::connection(alias));
    q.exec(QStringLiteral("select count(*) from %1")
               .arg(plat::Database::quoteIdentifier(plat::Database::resolveTable(alias, table))));
    return q.next() ? q.value(0).toLongLong() : -1;
}

qint64 moneyInRoom() {
    return Installation::stock().value(QStringLiteral("Money_in_room")).toLongLong();
}

// Enter as the clerk presses it: on whatever has the focus in the active window, if any window is active.
void pressEnter() {
    QWidget* window = QApplication::activeWindow();
    QWidget* focus = window ? window->focusWidget() : nullptr;
    if (focus)
        QTest::keyClick(focus, Qt::Key_Return);
}

// Enter twice on the window's save button, which has the focus in the active window.
void enterTwiceOnSave(QWidget* window, const QString& save) {
    auto* button = window->findChild<QPushButton*>(save);
    QVERIFY(button);
    QApplication::setActiveWindow(window);
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);
    pressEnter();
    pressEnter();
}

void setText(QWidget* window, const QString& name, const QString& text) {
    QVERIFY2(ModalDriver::setText(window, name, text), qPrintable(name));
}

} // namespace

class TestSaveOnce : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void enterTwiceStoresOnce_data();
    void enterTwiceStoresOnce();

private:
    // The main window and the data module of a running job, with the slip printer on a pseudo-terminal.
    void startJob();
    // A window the test keeps until its end, shown without waiting in its own loop.
    template <class Window> Window* shown(Window* w) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        m_windows.append(w);
        w->show();
        return w;
    }
    // Opens the row's window over the prepared job, types one form into it and presses Enter twice on its save.
    void enterTwice(Form form);

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_printer;
    std::unique_ptr<plat::Table> m_archive;
    QList<QWidget*> m_windows;
    int m_previews = 0;
};

void TestSaveOnce::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(kNow);
    m_previews = 0;
    plat::setPreviewHook([this](const plat::ReportDocument&) { ++m_previews; });
    ModalDriver::clearFailures();
}

void TestSaveOnce::cleanup() {
    ModalDriver::cancelAll();
    qDeleteAll(m_windows);
    m_windows.clear();
    m_archive.reset();
    endJobState();
    m_printer.reset();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
    ovex::installEdition(nullptr);
}

void TestSaveOnce::startJob() {
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
    m_inst->usePrinterDevice(m_printer->devicePath());
    startPastPortDelay([] { startJobState(kPickup, kReceive, QStringLiteral("ID: 0042")); });
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 4000));
    DmQ740->startJob(QStringLiteral("0042"), QStringLiteral("สมศรี"), kPickup, kReceive);
    frmMain->Timer1->setEnabled(false);
}

void TestSaveOnce::enterTwice(Form form) {
    switch (form) {
    case Form::HandEntry:
        // Booth 5678 of route R01 as the booth lookup leaves it in the main window.
        frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
        frmMain->edt_RouteName->setText(QStringLiteral("R01"));
        frmMain->Edt_BoothID->setText(QStringLiteral("5678"));
        frmMain->Timer1->setEnabled(false);
        ModalDriver::onNext([](QWidget* w) {
            setText(w, QStringLiteral("Edit1"), QStringLiteral("5"));
            setText(w, QStringLiteral("Edit7"), QStringLiteral("2"));
            enterTwiceOnSave(w, QStringLiteral("RzBitBtn2"));
        });
        openHandEntryWindow(frmMain);
        break;
    case Form::CountCorrection:
        DmQ740->QrCount->refresh();
        QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {1}));
        ModalDriver::onNext([](QWidget* w) {
            setText(w, QStringLiteral("DBEdit6"), QStringLiteral("8"));
            enterTwiceOnSave(w, QStringLiteral("RzBitBtn2"));
        });
        openCountCorrectionWindow(frmMain);
        break;
    case Form::ArchiveAddition:
        m_archive = std::make_unique<plat::Table>(plat::kArchiveAlias, kArchive);
        m_archive->open();
        ModalDriver::onNext([](QWidget* w) {
            setText(w, QStringLiteral("edt_id"), QStringLiteral("5678"));
            setText(w, QStringLiteral("edt_C1"), QStringLiteral("5"));
            setText(w, QStringLiteral("edt_BN100"), QStringLiteral("2"));
            enterTwiceOnSave(w, QStringLiteral("Btn_Save"));
            // The window stays open for the next booth.
            QVERIFY(w->isVisible());
            ModalDriver::closeWindow(w);
        });
        openAddWorkWindow(m_archive.get(), frmMain);
        break;
    case Form::Payout:
    case Form::Advance: {
        auto* w = shown(new TfrmSpend);
        setText(w, QStringLiteral("cb_Dep_name"), QStringLiteral("ACC"));
        if (form == Form::Payout) {
            w->PageControl1->setCurrentIndex(1);
            w->amountEdits.at(3)->setText(QStringLiteral("10"));
            enterTwiceOnSave(w, QStringLiteral("RzBitBtn3"));
        } else {
            w->PageControl1->setCurrentIndex(0);
            w->Edit5->setText(QStringLiteral("500"));
            enterTwiceOnSave(w, QStringLiteral("RzBitBtn6"));
        }
        break;
    }
    case Form::BagReceipt:
    case Form::RoomReceipt: {
        auto* w = shown(new TfrmReceive);
        w->Timer2->stop();
        if (form == Form::BagReceipt) {
            w->edt_id->setText(QStringLiteral("5678"));
            w->Timer3->stop();
        } else {
            w->RzBitBtn2Click();
        }
        w->Edit1->setText(QStringLiteral("5"));
        w->Edit8_->setText(QStringLiteral("2"));
        enterTwiceOnSave(w, QStringLiteral("Btn_Save"));
        break;
    }
    }
}

void TestSaveOnce::enterTwiceStoresOnce_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("table"); // where the form stores its rows
    QTest::addColumn<int>("rowsAdded");
    QTest::addColumn<int>("roomChange"); // Money_in_room
    QTest::addColumn<int>("slips");
    QTest::addColumn<int>("previews");

    const QString main = plat::kMainAlias;
    QTest::newRow("hand entry") << int(Form::HandEntry) << main << "Tbcount" << 1 << 205 << 1 << 0;
    QTest::newRow("count correction") << int(Form::CountCorrection) << main << "Tbcount" << 0 << 5 << 1 << 0;
    QTest::newRow("archive addition") << int(Form::ArchiveAddition) << QString(plat::kArchiveAlias) << kArchive << 1
                                      << 205 << 1 << 0;
    QTest::newRow("payout to accounting") << int(Form::Payout) << main << "TbPay" << 1 << -10 << 0 << 0;
    QTest::newRow("employee advance") << int(Form::Advance) << main << "spend_adv" << 1 << 0 << 0 << 1;
    QTest::newRow("money receipt from a bag") << int(Form::BagReceipt) << main << "Tbcount" << 1 << 205 << 1 << 0;
    QTest::newRow("money into the coin room") << int(Form::RoomReceipt) << main << "Tbcount" << 0 << 205 << 0 << 0;
}

void TestSaveOnce::enterTwiceStoresOnce() {
    QFETCH(int, form);
    QFETCH(QString, alias);
    QFETCH(QString, table);
    QFETCH(int, rowsAdded);
    QFETCH(int, roomChange);
    QFETCH(int, slips);
    QFETCH(int, previews);
    const Form f = Form(form);

    // Booths 1234 and 5678 of route R01, whose receipt holds 5 bags; 1234 was counted (3 one-baht coins) in the
    // job or the archive, 5678 is the one counted now. The coin room holds 3 baht of coins, the payout stock 10
    // baht of ten-baht coins, and the advance fund 10,000 baht.
    for (const QString& booth : {QStringLiteral("1234"), QStringLiteral("5678")})
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                            {QStringLiteral("BoothID"), booth},
                                                            {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                            {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                            {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    QVariantMap counted =
        Installation::countRow(1, QStringLiteral("1234"), QStringLiteral("R01"), kPickup, kReceive, 3);
    counted.insert(QStringLiteral("O_id"), QStringLiteral("ID: 0042"));
    counted.insert(QStringLiteral("O_name"), QStringLiteral("Name: สมศรี"));
    if (f == Form::ArchiveAddition) {
        ovex::TableDef def{kArchive, ovex::countFields(), {}};
        plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql(def));
        Installation::insertRowInto(plat::kArchiveAlias, kArchive, counted);
    } else {
        m_inst->addCountRow(counted);
    }
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5, 1);
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 3, Money_in_room = 3, Amount = 3 where rowid = "
                                "(select min(rowid) from tbMoney_in_room)"));
    m_inst->exec(QStringLiteral("update TbCoin_in_room set value = 10 where rowid = "
                                "(select rowid from TbCoin_in_room order by rowid limit 1 offset 3)"));
    if (f == Form::BagReceipt || f == Form::RoomReceipt)
        ovex::installEdition(receive::makeEdition());
    startJob();
    if (f == Form::Advance)
        books::saveFund(10000);
    const qint64 rowsBefore = rowsIn(alias, table);
    const qint64 roomBefore = moneyInRoom();

    enterTwice(f);
    QVERIFY(ModalDriver::failures().isEmpty());

    QCOMPARE(rowsIn(alias, table), rowsBefore + rowsAdded);
    QCOMPARE(moneyInRoom(), roomBefore + roomChange);
    QCOMPARE(int(m_printer->readAvailable(slips ? 2000 : 200).count("OperatorID:")), slips);
    QCOMPARE(m_previews, previews);
    // The second Enter opened no box either (a warning that the form is empty would read as a failed save).
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

OVEX_APP_TEST_MAIN(TestSaveOnce)
#include "tst_saveonce.moc"
