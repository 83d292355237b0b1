// The new-job command and the job-start dialog on prepared installations: a job starts only on an open receipt
// of both dates, the count rows of the last job go, finished receipts are cleared out however the dialog is left,
// and the operator is looked up as the ID is typed.
#include "core/Edition.h"
#include "core/RouteArchive.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "receive_edition/ReceiveEdition.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

const QString& kService = kPickup;
const QString kNoReceiptWarning =
    QStringLiteral("ระบุวันที่ Service ให้ถูกต้อง\r\nหรือ ตรวจสอบว่าได้ทำรายการรับถุงเงินเข้าถูกต้องหรือไม่");

QStringList statuses() {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select Status from TbBagRcv order by rowid"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int countRows() {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select count(*) from Tbcount"));
    return q.next() ? q.value(0).toInt() : -1;
}

TfrmJobLogin* dialogOf(QWidget* w) {
    auto* d = qobject_cast<TfrmJobLogin*>(w);
    if (!d)
        QTest::qFail("the job-start dialog did not come up", __FILE__, __LINE__);
    return d;
}

} // namespace

class TstJobStart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void jobStartNeedsOpenReceipt_data();
    void jobStartNeedsOpenReceipt();
    void rejectedOkThenCorrectedStarts();
    void finishedReceiptsCleared_data();
    void finishedReceiptsCleared();
    void receiveEditionJobStart_data();
    void receiveEditionJobStart();
    void operatorLookedUpPerLetter_data();
    void operatorLookedUpPerLetter();
    void operatorListDropsDownInTableOrder();
    void picksStartAtToday();
    void typedDatesStartJob_data();
    void typedDatesStartJob();
    void keysAloneStartJob_data();
    void keysAloneStartJob();
    void jobStartAndClearWholeOrAbsent_data();
    void jobStartAndClearWholeOrAbsent();
    void clearArchivesRowsInNoArchive_data();
    void clearArchivesRowsInNoArchive();
    void failedReceiptDeletionStopsJobStart_data();
    void failedReceiptDeletionStopsJobStart();

private:
    void start();
    std::unique_ptr<Installation> m_inst;
};

void TstJobStart::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 6), QTime(9, 0)));
    m_inst->insertRow(QStringLiteral("TbOperatorList"),
                      {{QStringLiteral("ID"), QStringLiteral("007")}, {QStringLiteral("OperatorName"), "สมศรี"}});
}

void TstJobStart::cleanup() {
    ModalDriver::cancelAll();
    endJobState();
    m_inst.reset();
    plat::Clock::reset();
    plat::MessageHook::uninstall();
    ovex::installEdition(nullptr);
}

void TstJobStart::start() {
    makeMainWindowAndDataModule();
}

// ---- Starting a job ----

// Each row: the receipt in the table and whether the dates 2024/01/05 / 2024/01/06 start a job on it.
void TstJobStart::jobStartNeedsOpenReceipt_data() {
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("starts");

    QTest::newRow("open receipt of both dates") << kService << kReceive << "not finish" << true;
    QTest::newRow("finished receipt") << kService << kReceive << "finish" << false;
    QTest::newRow("receipt of another receive date") << kService << "2024/01/07"
                                                     << "not finish" << false;
    QTest::newRow("receipt of another service date") << "2024/01/04" << kReceive << "not finish" << false;
}

void TstJobStart::jobStartNeedsOpenReceipt() {
    QFETCH(QString, pickup);
    QFETCH(QString, received);
    QFETCH(QString, status);
    QFETCH(bool, starts);

    m_inst->addBagReceipt(QStringLiteral("R01"), pickup, received, 12, 0, status);
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/02"), QStringLiteral("2024/01/03"), 4, 0);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R09"),
                                               QStringLiteral("2024/01/02"), QStringLiteral("2024/01/03"), 150));
    start();
    frmMain->Memo1->setPlainText(QStringLiteral("summary of the last job"));
    frmMain->Label4->setText(QStringLiteral("R09"));
    frmMain->FReportSaved = {QStringLiteral("R09")};

    bool stayedOpen = false;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        QCOMPARE(d->windowTitle(), QStringLiteral("JobLogin"));
        ModalDriver::setText(w, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
        d->Edt_PICK_Date->setDate(QDate(2024, 1, 5));
        d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
        QPointer<QWidget> guard(w);
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
        stayedOpen = guard && w->isVisible();
        if (stayedOpen)
            ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(!frmJobLogin);

    QCOMPARE(frmMain->FJobStarted, starts);
    QCOMPARE(stayedOpen, !starts);
    // What the OK wrote stays written, started or not.
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:2024/01/05"));
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID: 007"));
    QCOMPARE(frmMain->disp_opt_name->caption(), QStringLiteral("Name: สมศรี"));
    QCOMPARE(frmMain->FServiceDate, kService);
    QCOMPARE(DmQ740->job().operatorId, QStringLiteral("007"));
    QCOMPARE(DmQ740->job().operatorName, QStringLiteral("สมศรี"));
    QCOMPARE(DmQ740->job().pickupDate, kService);
    QCOMPARE(DmQ740->job().jobPickupDate, kService);
    QCOMPARE(DmQ740->job().receiveDate, kReceive);
    QCOMPARE(DmQ740->job().jobReceiveDate, kReceive);

    plat::Table* bag = DmQ740->TbBag;
    if (starts) {
        QCOMPARE(plat::MessageHook::texts(), QStringList());
        QCOMPARE(countRows(), 0);
        QVERIFY(DmQ740->QrCount->isEmpty());
        QCOMPARE(frmMain->Memo1->toPlainText(), QString());
        QCOMPARE((QStringList{frmMain->Label4->text(), frmMain->Label5->text(), frmMain->Label7->text(),
                              frmMain->Label9->text()}),
                 (QStringList{"-", "0", "0", "0"}));
        QCOMPARE(frmMain->FBagReceived, QStringLiteral("0"));
        QCOMPARE(frmMain->FBagCounted, QStringLiteral("0"));
        QVERIFY(DmQ740->job().newTextFile);
        QVERIFY(frmMain->FReportSaved.isEmpty());
        // The bag panel lists the open receipts.
        QVERIFY(bag->filtered());
        QCOMPARE(bag->filterText(), QStringLiteral("status='not finish'"));
        QCOMPARE(bag->recordCount(), 2);
    } else {
        QCOMPARE(plat::MessageHook::texts(), QStringList{kNoReceiptWarning});
        QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Warning);
        QCOMPARE(countRows(), 1);
        QCOMPARE(frmMain->Memo1->toPlainText(), QStringLiteral("summary of the last job"));
        QCOMPARE(frmMain->Label4->text(), QStringLiteral("R09"));
        QCOMPARE(frmMain->FReportSaved, QSet<QString>{QStringLiteral("R09")});
        QVERIFY(!DmQ740->job().newTextFile);
        QVERIFY(!bag->filtered());
    }
}

// A rejected OK, then a corrected OK in the same dialog: the second one starts the job and empties the count table.
void TstJobStart::rejectedOkThenCorrectedStarts() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kService, kReceive, 12);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R09"),
                                               QStringLiteral("2024/01/02"), QStringLiteral("2024/01/03"), 150));
    start();
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        d->Edt_PICK_Date->setDate(QDate(2024, 1, 4));
        d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
        QVERIFY(w->isVisible());
        QVERIFY(!frmMain->FJobStarted);
        d->Edt_PICK_Date->setDate(QDate(2024, 1, 5));
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNoReceiptWarning});
    QVERIFY(frmMain->FJobStarted);
    QCOMPARE(countRows(), 0);
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:2024/01/05"));
}

// ---- Finished receipts ----

// Each row: the statuses of the receipts, how the dialog is left, whether the window's own receipt cursor is
// held on an open receipt (as after a route close), and the statuses left afterwards.
void TstJobStart::finishedReceiptsCleared_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("mainHeld");
    QTest::addColumn<QStringList>("after");

    const QString open = QStringLiteral("not finish");
    const QString fin = QStringLiteral("finish");
    QTest::newRow("two finished, cancelled") << QStringList{fin, open, fin} << "cancel" << false << QStringList{open};
    QTest::newRow("four finished: three go")
        << QStringList{fin, fin, open, fin, fin} << "cancel" << false << QStringList{open, fin};
    QTest::newRow("close box") << QStringList{fin, fin, fin, open} << "close box" << false << QStringList{open};
    QTest::newRow("escape") << QStringList{fin, fin, fin, fin} << "escape" << false << QStringList{fin};
    QTest::newRow("job started") << QStringList{fin, open, fin, fin, fin} << "ok" << false << QStringList{open, fin};
    QTest::newRow("letter case ignored") << QStringList{"FINISH", open, "Finish"} << "cancel" << false
                                         << QStringList{open};
    QTest::newRow("window cursor held on a closed route's receipt")
        << QStringList{fin, open, fin, fin} << "cancel" << true << QStringList{open, fin};
}

void TstJobStart::finishedReceiptsCleared() {
    QFETCH(QStringList, before);
    QFETCH(QString, leave);
    QFETCH(bool, mainHeld);
    QFETCH(QStringList, after);

    for (int i = 0; i < before.size(); ++i) {
        const bool isOpen = before.at(i) == QLatin1String("not finish");
        m_inst->addBagReceipt(QStringLiteral("R%1").arg(i + 1), isOpen ? kService : QStringLiteral("2024/01/01"),
                              isOpen ? kReceive : QStringLiteral("2024/01/02"), 3, isOpen ? 0 : 3, before.at(i));
    }
    start();
    if (mainHeld) {
        const int openAt = before.indexOf(QStringLiteral("not finish"));
        frmMain->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R%1").arg(openAt + 1)}});
        frmMain->TbBag->setFiltered(true);
    }
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        d->Edt_PICK_Date->setDate(QDate(2024, 1, 5));
        d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
        if (leave == QLatin1String("cancel"))
            ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
        else if (leave == QLatin1String("close box"))
            ModalDriver::closeWindow(w);
        else if (leave == QLatin1String("escape"))
            ModalDriver::pressKey(w, Qt::Key_Escape);
        else
            ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(!frmJobLogin);
    QCOMPARE(statuses(), after);
    QCOMPARE(frmMain->FJobStarted, leave == QLatin1String("ok"));
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

// The second edition's new job. Receipts: R1 finished, R2 open of the job's dates, R3 open of the service date
// received another day, R4 open of another service date, R5 to R8 finished. The main window's own receipt cursor
// is held on R2, as after a route close, so only the dialog's three deletions (showing, OK click, closing) count.
// Each row: how the dialog is left and whether the job starts.
void TstJobStart::receiveEditionJobStart_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused, then cancelled") << false;
}

void TstJobStart::receiveEditionJobStart() {
    QFETCH(bool, accept);
    const QString fin = QStringLiteral("finish");
    const QString open = QStringLiteral("not finish");
    m_inst->addBagReceipt(QStringLiteral("R1"), QStringLiteral("2024/01/01"), QStringLiteral("2024/01/02"), 3, 3, fin);
    m_inst->addBagReceipt(QStringLiteral("R2"), kService, kReceive, 3);
    m_inst->addBagReceipt(QStringLiteral("R3"), kService, QStringLiteral("2024/01/04"), 3);
    m_inst->addBagReceipt(QStringLiteral("R4"), QStringLiteral("2024/01/03"), kReceive, 3);
    for (int i = 5; i <= 8; ++i)
        m_inst->addBagReceipt(QStringLiteral("R%1").arg(i), QStringLiteral("2024/01/01"), QStringLiteral("2024/01/02"),
                              3, 3, fin);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R09"),
                                               QStringLiteral("2024/01/02"), QStringLiteral("2024/01/03"), 150));
    ovex::installEdition(receive::makeEdition());
    start();
    frmMain->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R2")}});
    frmMain->TbBag->setFiltered(true);

    QStringList afterRefusal;
    QString refusedFilter;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        ModalDriver::setText(w, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
        d->Edt_PICK_Date->setDate(accept ? QDate(2024, 1, 5) : QDate(2024, 1, 9));
        d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
        if (!accept) {
            // The refused OK still took one finished receipt and leaves the bag list on the open receipts.
            afterRefusal = statuses();
            refusedFilter = DmQ740->TbBag->filtered() ? DmQ740->TbBag->filterText() : QString();
            ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
        }
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(!frmJobLogin);

    QCOMPARE(statuses(), (QStringList{open, open, open, fin, fin}));
    QCOMPARE(frmMain->FJobStarted, accept);
    QCOMPARE(frmMain->disp_receive_date->caption(),
             QStringLiteral("วันที่จัดเก็บ:") + (accept ? kService : QStringLiteral("2024/01/09")));
    plat::Table* bag = DmQ740->TbBag;
    QStringList listed;
    for (bag->first(); !bag->eof(); bag->next())
        listed << bag->fieldByName(QStringLiteral("Route_name")).asString();
    if (accept) {
        QCOMPARE(countRows(), 0);
        QCOMPARE(plat::MessageHook::texts(), QStringList());
        // The open receipts of the new service date, whatever day they came.
        QCOMPARE(listed, (QStringList{"R2", "R3"}));
    } else {
        QCOMPARE(afterRefusal, (QStringList{open, open, open, fin, fin, fin}));
        QCOMPARE(refusedFilter, QStringLiteral("Status='not finish'"));
        QCOMPARE(plat::MessageHook::texts(), QStringList{kNoReceiptWarning});
        QCOMPARE(countRows(), 1);
        QCOMPARE(listed, (QStringList{"R2", "R3", "R4"}));
    }
}

// ---- Operator ----

// Each row: operators in the list, the ID typed one letter at a time and the name shown after each letter.
void TstJobStart::operatorLookedUpPerLetter_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("name once the whole ID matches")
        << QStringList{"007"} << QStringList{"สมศรี"} << "007" << QStringList{"", "", "สมศรี"};
    QTest::newRow("every prefix that is an ID")
        << QStringList{"1", "12", "123"} << QStringList{"A", "B", "C"} << "1234" << QStringList{"A", "B", "C", "C"};
    QTest::newRow("unknown ID keeps the name") << QStringList{"5"} << QStringList{"E"} << "56" << QStringList{"E", "E"};
    QTest::newRow("quote matched literally")
        << QStringList{"x'1", "x"} << QStringList{"Q", "X"} << "x'1" << QStringList{"X", "X", "Q"};
}

void TstJobStart::operatorLookedUpPerLetter() {
    QFETCH(QStringList, ids);
    QFETCH(QStringList, names);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);

    m_inst->exec(QStringLiteral("delete from TbOperatorList"));
    for (int i = 0; i < ids.size(); ++i)
        m_inst->insertRow(QStringLiteral("TbOperatorList"),
                          {{QStringLiteral("ID"), ids.at(i)}, {QStringLiteral("OperatorName"), names.at(i)}});
    start();
    QStringList seen;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        d->Edt_OPT_ID->setFocus();
        for (const QChar c : typed) {
            ModalDriver::typeText(d->Edt_OPT_ID->lineEdit(), QString(c));
            seen << d->Edt_Name->text();
        }
        ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(seen, shown);
}

// The list holds the IDs in the order returned; filling it neither changes what is typed nor the name, and
// picking an entry looks the operator up.
void TstJobStart::operatorListDropsDownInTableOrder() {
    m_inst->insertRow(QStringLiteral("TbOperatorList"),
                      {{QStringLiteral("ID"), QStringLiteral("003")}, {QStringLiteral("OperatorName"), "สมชาย"}});
    start();
    QStringList items;
    QString textAfter, nameAfter, pickedName;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        d->Edt_OPT_ID->setEditText(QStringLiteral("9"));
        d->Edt_Name->setText(QStringLiteral("typed name"));
        d->Edt_OPT_IDDropDown();
        d->Edt_OPT_IDDropDown(); // a second drop-down does not add the IDs twice
        for (int i = 0; i < d->Edt_OPT_ID->count(); ++i)
            items << d->Edt_OPT_ID->itemText(i);
        textAfter = d->Edt_OPT_ID->currentText();
        nameAfter = d->Edt_Name->text();
        d->Edt_OPT_ID->setCurrentIndex(1);
        pickedName = d->Edt_Name->text();
        ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(items, (QStringList{"007", "003"}));
    QCOMPARE(textAfter, QStringLiteral("9"));
    QCOMPARE(nameAfter, QStringLiteral("typed name"));
    QCOMPARE(pickedName, QStringLiteral("สมชาย"));
}

void TstJobStart::picksStartAtToday() {
    start();
    QDate pick, receive;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        pick = d->Edt_PICK_Date->date();
        receive = d->Edt_Recive_Date->date();
        ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
    });
    frmMain->menu_newjobClick();
    QCOMPARE(pick, QDate(2024, 1, 6));
    QCOMPARE(receive, QDate(2024, 1, 6));
}

// Dates typed into the pickers, key by key after a click into each, take like the arrows and the calendar do.
void TstJobStart::typedDatesStartJob_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("serviceKeys");
    QTest::addColumn<QString>("receiveKeys");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("receive");

    const QDate jan6(2024, 1, 6);
    QTest::newRow("with slashes") << jan6 << "05/01/2024"
                                  << "06/01/2024" << kService << kReceive;
    QTest::newRow("digits only") << jan6 << "05012024"
                                 << "06012024" << kService << kReceive;
    QTest::newRow("one-digit day and month") << jan6 << "5/1/2024"
                                             << "6/1/2024" << kService << kReceive;
    QTest::newRow("another year") << jan6 << "30/12/2023"
                                  << "02/01/2024"
                                  << "2023/12/30"
                                  << "2024/01/02";
    QTest::newRow("day the current month lacks") << QDate(2024, 2, 6) << "31/01/2024"
                                                 << "01/02/2024"
                                                 << "2024/01/31"
                                                 << "2024/02/01";
}

void TstJobStart::typedDatesStartJob() {
    QFETCH(QDate, today);
    QFETCH(QString, serviceKeys);
    QFETCH(QString, receiveKeys);
    QFETCH(QString, service);
    QFETCH(QString, receive);
    plat::Clock::setNow(QDateTime(today, QTime(9, 0)));
    m_inst->addBagReceipt(QStringLiteral("R01"), service, receive, 12);
    start();
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        ModalDriver::setText(w, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
        for (QDateEdit* picker : {d->Edt_PICK_Date, d->Edt_Recive_Date}) {
            // A click on the day, as the operator starts typing.
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(6, picker->height() / 2));
            QTest::keyClicks(picker, picker == d->Edt_PICK_Date ? serviceKeys : receiveKeys);
        }
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
        if (w->isVisible())
            ModalDriver::clickButton(w, QStringLiteral("CancelBtn"));
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(DmQ740->job().pickupDate, service);
    QCOMPARE(DmQ740->job().receiveDate, receive);
    QVERIFY(frmMain->FJobStarted);
}

// The dialog of each edition, its date rows in the edition's order and (second edition) centred on the screen, is
// worked by keys alone: the ID typed, one Tab per field in the same order in both editions, the dates typed, Enter
// on the OK button.
void TstJobStart::keysAloneStartJob_data() {
    QTest::addColumn<bool>("receiveEdition");
    QTest::newRow("main edition") << false;
    QTest::newRow("second edition") << true;
}

void TstJobStart::keysAloneStartJob() {
    QFETCH(bool, receiveEdition);
    if (receiveEdition)
        ovex::installEdition(receive::makeEdition());
    m_inst->addBagReceipt(QStringLiteral("R01"), kService, kReceive, 12);
    start();
    QStringList path;
    bool serviceAbove = false, centred = false;
    ModalDriver::onNext([&](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        serviceAbove = d->Edt_PICK_Date->y() < d->Edt_Recive_Date->y();
        const QPoint middle = d->screen()->availableGeometry().center();
        centred = (d->frameGeometry().center() - middle).manhattanLength() <= 2;
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        auto step = [&](const QString& keys) {
            QTest::keyClicks(QApplication::focusWidget(), keys);
            path << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        step(QStringLiteral("007"));
        step(QString());
        step(QStringLiteral("05/01/2024"));
        step(QStringLiteral("06/01/2024"));
        path << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    frmMain->menu_newjobClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(serviceAbove, receiveEdition);
    if (receiveEdition)
        QVERIFY(centred);
    QCOMPARE(path,
             (QStringList{QStringLiteral("Edt_OPT_ID"), QStringLiteral("Edt_Name"), QStringLiteral("Edt_PICK_Date"),
                          QStringLiteral("Edt_Recive_Date"), QStringLiteral("OkBtn")}));
    QVERIFY(frmMain->FJobStarted);
    QCOMPARE(DmQ740->job().operatorId, QStringLiteral("007"));
    QCOMPARE(DmQ740->job().operatorName, QStringLiteral("สมศรี"));
    QCOMPARE(DmQ740->job().pickupDate, kService);
    QCOMPARE(DmQ740->job().receiveDate, kReceive);
}

// ---- A failed job start or "Clear" keeps the old job whole ----

namespace {
const QString kOldService = QStringLiteral("2024/01/02");
const QString kOldReceive = QStringLiteral("2024/01/03");
const QString kJobNotStarted = QStringLiteral("ยังไม่ได้เริ่มงานใหม่ งานเดิมยังอยู่ครบ");
const QString kNotCleared = QStringLiteral("ไม่ได้ล้างงานค้างนับ รายการนับยังอยู่ครบ");

// The main database file put back from a copy while the program runs: another file at the path.
bool replaceMainFile() {
    const QString file = plat::Database::aliasFile(plat::kMainAlias);
    plat::Database::run(plat::kMainAlias, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString copy = file + QStringLiteral(".restored");
    return QFile::copy(file, copy) && QFile::remove(file) && QFile::rename(copy, file);
}

// Queues the clerk's answer to the next job-start dialog: operator 007, the dates of the open receipt, OK.
void answerJobStart() {
    ModalDriver::onNext([](QWidget* w) {
        TfrmJobLogin* d = dialogOf(w);
        ModalDriver::setText(w, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
        d->Edt_PICK_Date->setDate(QDate(2024, 1, 5));
        d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
        ModalDriver::clickButton(w, QStringLiteral("OkBtn"));
    });
}
} // namespace

void TstJobStart::jobStartAndClearWholeOrAbsent_data() {
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("secondEdition");
    QTest::addColumn<bool>("replaced"); // else the disk fails at the second count row's delete
    QTest::newRow("job start, disk fails") << false << false << false;
    QTest::newRow("job start, second edition, disk fails") << false << true << false;
    QTest::newRow("job start, file replaced") << false << false << true;
    QTest::newRow("Clear, disk fails") << true << false << false;
    QTest::newRow("Clear, second edition, disk fails") << true << true << false;
    QTest::newRow("Clear, file replaced") << true << false << true;
}

void TstJobStart::jobStartAndClearWholeOrAbsent() {
    QFETCH(bool, clear);
    QFETCH(bool, secondEdition);
    QFETCH(bool, replaced);
    if (secondEdition)
        ovex::installEdition(receive::makeEdition());
    m_inst->addBagReceipt(QStringLiteral("R01"), kService, kReceive, 3);
    m_inst->addBagReceipt(QStringLiteral("R09"), kOldService, kOldReceive, 5, 3);
    for (int i = 1; i <= 3; ++i)
        m_inst->addCountRow(Installation::countRow(i, QString::number(1000 + i), QStringLiteral("R09"), kOldService,
                                                   kOldReceive, 10 * i));
    startJobState(kOldService, kOldReceive, QStringLiteral("ID: 005"),
                  secondEdition ? QStringLiteral("วันที่จัดเก็บ:") : QStringLiteral("วันที่Service:"));
    TJob job = DmQ740->job();
    job.jobPickupDate = kOldService;
    DmQ740->setJob(job);
    frmMain->FJobStarted = true;
    frmMain->Label9->setText(QStringLiteral("60"));
    frmMain->Label7->setText(QStringLiteral("3"));
    const QString serviceCaption = frmMain->disp_receive_date->caption();
    if (replaced)
        QVERIFY(replaceMainFile());
    else
        m_inst->exec(QStringLiteral("create trigger disk_fails before delete on Tbcount when old.BoothID = '1002' "
                                    "begin select raise(abort, 'disk I/O error'); end"));

    auto act = [&] {
        plat::MessageHook::clear();
        if (clear) {
            frmMain->Clear1Click();
            return;
        }
        answerJobStart();
        frmMain->menu_newjobClick();
        QVERIFY(ModalDriver::failures().isEmpty());
    };
    act();

    // Told once, Thai first; the old job stays whole, in the file and on the screen.
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith((clear ? kNotCleared : kJobNotStarted) + QStringLiteral("\r\nสาเหตุ: ")),
             qPrintable(errors.first()));
    QCOMPARE(countRows(), 3);
    QCOMPARE(DmQ740->QrCount->recordCount(), 3);
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("60"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("3"));
    QCOMPARE(frmMain->disp_receive_date->caption(), serviceCaption);
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID: 005"));
    QCOMPARE(DmQ740->job().pickupDate, kOldService);
    QCOMPARE(DmQ740->job().jobPickupDate, kOldService);
    QCOMPARE(frmMain->FServiceDate, kOldService);
    QVERIFY(frmMain->FJobStarted || clear);
    if (replaced)
        return; // the program is to be restarted on the file put back

    // Once the disk is back the same action is done once.
    m_inst->exec(QStringLiteral("drop trigger disk_fails"));
    act();
    QCOMPARE(plat::MessageHook::texts(plat::MsgKind::Error), QStringList());
    QCOMPARE(countRows(), 0);
    QVERIFY(DmQ740->QrCount->isEmpty());
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("0"));
    if (!clear) {
        QVERIFY(frmMain->FJobStarted);
        QCOMPARE(DmQ740->job().pickupDate, kService);
    }
    // The job start and "Clear" archived the rows no archive held (those of route R09, which was never closed),
    // once, before the first attempt deleted anything.
    QCOMPARE(Installation::archiveIndex().size(), 1);
    QCOMPARE(Installation::archiveBooths(QStringLiteral("1")), (QStringList{"1001", "1002", "1003"}));
}

// "Clear" asks nothing, but rows that no archive holds go into one before they are deleted.
void TstJobStart::clearArchivesRowsInNoArchive_data() {
    QTest::addColumn<bool>("lateRow"); // a booth counted after the last archive
    QTest::newRow("a count after the archive") << true;
    QTest::newRow("every row archived") << false;
}

void TstJobStart::clearArchivesRowsInNoArchive() {
    QFETCH(bool, lateRow);
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R03"), kService, kReceive, 40));
    start();
    // Route R03 closed and archived.
    {
        plat::Transaction transaction(plat::kMainAlias);
        ovex::noteArchiveDue({QStringLiteral("R03"), QStringLiteral("2024/01/06"), true});
        transaction.commit();
    }
    QCOMPARE(ovex::makeDueArchive(), 1);
    if (lateRow)
        m_inst->addCountRow(
            Installation::countRow(2, QStringLiteral("1002"), QStringLiteral("R04"), kService, kReceive, 7));
    frmMain->Clear1Click();

    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(countRows(), 0);
    if (!lateRow) {
        QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R03|2024/01/06")});
        return;
    }
    QCOMPARE(Installation::archiveIndex(),
             (QStringList{QStringLiteral("1|R03|2024/01/06"), QStringLiteral("2|R04|2024/01/06")}));
    // Each row is in one archive: the late one holds only the row no archive held.
    QSqlQuery q(plat::Database::connection(plat::kArchiveAlias));
    QVERIFY(q.exec(QStringLiteral("select BoothID from \"2\" order by rowid")));
    QStringList booths;
    while (q.next())
        booths.append(q.value(0).toString());
    QCOMPARE(booths, QStringList{QStringLiteral("1002")});
}

// A finished receipt that the dialog cannot delete (the disk fails at the receipt of R08): told once, Thai first;
// the dialog closes, no job starts, nothing more is deleted and the old job stays as it was. Each row: the edition,
// the finished receipts in table order, and what stays of them.
void TstJobStart::failedReceiptDeletionStopsJobStart_data() {
    QTest::addColumn<bool>("secondEdition");
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<QStringList>("left");
    // The main window's own deletion before the dialog takes R07; the dialog's, as it is shown, meets R08.
    QTest::newRow("dialog shown") << false << QStringList{"R07", "R08"} << QStringList{"R08"};
    QTest::newRow("dialog shown, second edition") << true << QStringList{"R08", "R09"} << QStringList{"R08", "R09"};
    // The dialog takes R07 as it is shown; its OK click meets R08.
    QTest::newRow("OK click, second edition") << true << QStringList{"R07", "R08", "R09"} << QStringList{"R08", "R09"};
}

void TstJobStart::failedReceiptDeletionStopsJobStart() {
    QFETCH(bool, secondEdition);
    QFETCH(QStringList, finished);
    QFETCH(QStringList, left);
    if (secondEdition)
        ovex::installEdition(receive::makeEdition());
    m_inst->addBagReceipt(QStringLiteral("R01"), kService, kReceive, 3);
    for (const QString& route : finished)
        m_inst->addBagReceipt(route, kOldService, kOldReceive, 2, 2, QStringLiteral("finish"));
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R09"), kOldService, kOldReceive, 10));
    startJobState(kOldService, kOldReceive, QStringLiteral("ID: 005"),
                  secondEdition ? QStringLiteral("วันที่จัดเก็บ:") : QStringLiteral("วันที่Service:"));
    const QString serviceCaption = frmMain->disp_receive_date->caption();
    const QString operatorBefore = DmQ740->job().operatorId;
    m_inst->exec(QStringLiteral("create trigger disk_fails before delete on TbBagRcv when old.Route_name = 'R08' "
                                "begin select raise(abort, 'disk I/O error'); end"));
    auto routes = [] {
        QSqlQuery q(plat::Database::connection(plat::kMainAlias));
        q.exec(QStringLiteral("select Route_name from TbBagRcv where Status = 'finish' order by rowid"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    auto newJob = [] {
        plat::MessageHook::clear();
        answerJobStart();
        frmMain->menu_newjobClick();
        // A dialog that closed before it was answered leaves its answer waiting.
        ModalDriver::cancelAll();
    };
    newJob();

    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(kJobNotStarted + QStringLiteral("\r\nสาเหตุ: ")), qPrintable(errors.first()));
    QVERIFY(!frmJobLogin);
    QVERIFY(!frmMain->FJobStarted);
    QCOMPARE(routes(), left);
    QCOMPARE(countRows(), 1);
    QCOMPARE(frmMain->disp_receive_date->caption(), serviceCaption);
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID: 005"));
    QCOMPARE(DmQ740->job().pickupDate, kOldService);
    QCOMPARE(DmQ740->job().operatorId, operatorBefore);

    // Once the disk is back the next new job starts as usual.
    m_inst->exec(QStringLiteral("drop trigger disk_fails"));
    newJob();
    QCOMPARE(plat::MessageHook::texts(plat::MsgKind::Error), QStringList());
    QVERIFY(frmMain->FJobStarted);
    QCOMPARE(DmQ740->job().pickupDate, kService);
    QCOMPARE(countRows(), 0);
}

OVEX_APP_TEST_MAIN(TstJobStart)
#include "tst_jobstart.moc"
