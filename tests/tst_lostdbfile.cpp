// A database file removed or replaced under the running program (a cleanup script, a user in the file manager):
// a count is refused before it commits, with the counting room's message and nothing printed, since what it
// stored would go with the old file when the program ends; the next count is refused the same way.
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "records/uInsert_coin_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

const QDateTime kNow(QDate(2024, 1, 6), QTime(10, 20, 30));

enum Writer { Pipeline, HandEntry, MoneyReceive };
enum Fate { Removed, Replaced };

QString body(int c1, int c10) {
    QString a = QString::number(c1), b = QStringLiteral("0"), c = QStringLiteral("0"), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

// Count rows in the file now at the main database's path, read by a connection of its own.
int countRowsAtPath() {
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(plat::Database::aliasFile(plat::kMainAlias));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from Tbcount")) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return rows;
}

} // namespace

class TestLostDbFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void countRefused_data();
    void countRefused();
    void archiveCopiesTheOpenFile();

private:
    void count(Writer writer);

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_printer;
    QPointer<TfrmReceive> m_receive;
    int m_previews = 0;
};

void TestLostDbFile::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    m_previews = 0;
    plat::setPreviewHook([this](const plat::ReportDocument&) { ++m_previews; });
    ModalDriver::clearFailures();
}

void TestLostDbFile::cleanup() {
    ModalDriver::cancelAll();
    delete m_receive;
    endJobState();
    m_printer.reset();
    m_inst.reset();
    ovex::installEdition(nullptr);
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

// One booth 1234 of route R01: 3 one-baht coins, 1 ten-baht coin and 1 hundred-baht note.
void TestLostDbFile::count(Writer writer) {
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->Edt_BoothID->setText(QStringLiteral("1234"));
    DmQ740->takeBooth(QStringLiteral("1234"));
    frmMain->Timer1->setEnabled(false);
    switch (writer) {
    case Pipeline:
        ModalDriver::onNext([](QWidget* w) {
            ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
            ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
        });
        DmQ740->process_data(body(3, 1));
        break;
    case HandEntry:
        ModalDriver::onNext([](QWidget* w) {
            ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("3"));
            ModalDriver::setText(w, QStringLiteral("Edit4"), QStringLiteral("1"));
            ModalDriver::setText(w, QStringLiteral("Edit7"), QStringLiteral("1"));
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
            // A refused entry keeps the window open for another try; the operator gives up here.
            if (w->isVisible())
                ModalDriver::closeWindow(w);
        });
        openHandEntryWindow(frmMain);
        break;
    case MoneyReceive:
        if (!m_receive) {
            m_receive = new TfrmReceive;
            m_receive->setAttribute(Qt::WA_DeleteOnClose, false);
            m_receive->show();
            m_receive->Timer2->stop();
            m_receive->RzBitBtn2Click(); // money straight into the coin room
        }
        m_receive->Edit1->setText(QStringLiteral("3"));
        m_receive->Edit4->setText(QStringLiteral("1"));
        m_receive->Edit8_->setText(QStringLiteral("1"));
        // As the application object would: the error raised by the save is shown.
        try {
            m_receive->Btn_SaveClick();
        } catch (...) {
            plat::handleException();
        }
        break;
    }
}

void TestLostDbFile::countRefused_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("fate");
    QTest::newRow("count pipeline, file removed") << int(Pipeline) << int(Removed);
    QTest::newRow("count pipeline, file replaced by a copy") << int(Pipeline) << int(Replaced);
    QTest::newRow("hand entry, file removed") << int(HandEntry) << int(Removed);
    QTest::newRow("hand entry, file replaced by a copy") << int(HandEntry) << int(Replaced);
    QTest::newRow("money receive, file removed") << int(MoneyReceive) << int(Removed);
    QTest::newRow("money receive, file replaced by a copy") << int(MoneyReceive) << int(Replaced);
}

void TestLostDbFile::countRefused() {
    QFETCH(int, writer);
    QFETCH(int, fate);
    // One bag: the count would also complete the route.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 1);
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
    m_inst->usePrinterDevice(m_printer->devicePath());
    if (writer == MoneyReceive)
        ovex::installEdition(receive::makeEdition());
    startJobState(kPickup, kReceive);
    DmQ740->restoreJobDates(kPickup, kReceive);
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));

    const QString file = plat::Database::aliasFile(plat::kMainAlias);
    if (fate == Removed) {
        QVERIFY(QFile::remove(file));
    } else {
        // A restored backup put in its place: another file, with the same rows.
        const QString copy = file + QStringLiteral(".restored");
        QVERIFY(QFile::copy(file, copy));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(copy, file));
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        plat::MessageHook::clear();
        count(Writer(writer));
        const QStringList shown = errors();
        QCOMPARE(shown.size(), 1);
        // Money straight into the coin room names no booth.
        const QString what = writer == MoneyReceive
                                 ? QStringLiteral("ไม่ได้บันทึกเงินเข้าห้องเหรียญ ยอดเงินในห้องยังเท่าเดิม โปรดบันทึกรายการนี้ใหม่")
                                 : QStringLiteral("ไม่ได้บันทึกการนับของตู้ 1234 โปรดนับตู้นี้ใหม่");
        QVERIFY2(shown.first().startsWith(what + QStringLiteral("\r\nสาเหตุ: ไฟล์ฐานข้อมูลถูกลบหรือถูกแทนที่")) &&
                     shown.first().contains(QStringLiteral(": the database file ")),
                 qPrintable(shown.first()));
        QVERIFY(m_printer->readAvailable(200).isEmpty());
        QCOMPARE(m_previews, 0);
        // Nothing of it in the program's own view either.
        QCOMPARE(DmQ740->QrCount->recordCount(), 0);
    }
    QVERIFY(ModalDriver::failures().isEmpty());
    if (fate == Replaced)
        QCOMPARE(countRowsAtPath(), 0);
}

// The archive copy reads the count rows the program wrote, not those of a file put at the path meanwhile.
void TestLostDbFile::archiveCopiesTheOpenFile() {
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("2222"), QStringLiteral("R01"), kPickup, kReceive));
    const QString file = plat::Database::aliasFile(plat::kMainAlias);
    // The rows in the file itself, so that a copy of it holds them too.
    plat::Database::run(plat::kMainAlias, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString copy = file + QStringLiteral(".other");
    QVERIFY(QFile::copy(file, copy));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("delete from Tbcount")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::rename(copy, file));

    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QStringLiteral("1"));
    QSqlQuery q(plat::Database::connection(plat::kArchiveAlias));
    QVERIFY(q.exec(QStringLiteral("select BoothID from \"1\" order by rowid")));
    QStringList booths;
    while (q.next())
        booths.append(q.value(0).toString());
    QCOMPARE(booths, (QStringList{QStringLiteral("1111"), QStringLiteral("2222")}));
}

OVEX_APP_TEST_MAIN(TestLostDbFile)
#include "tst_lostdbfile.moc"
