// A route close or completion killed at each of its commits, in both editions: after the restart the route is
// either still open (and the next close closes it) or closed with its archive table, its index entry and its
// route sum naming that archive; the job start that follows empties the count table and the archive keeps the
// rows. The close runs in a child process (this program, with the child test function) that kills itself just
// before its N-th commit. A close whose archive cannot be made: the archive made later holds the close's rows, and
// every start that cannot make it says so. A booth added to an archive table, or an archived row corrected, killed at
// each of its commits: after the restart the stock and the archive hold the action whole (the start writing a row
// left due, and saying so) or not at all.
#include "core/Edition.h"
#include "core/RouteArchive.h"
#include "core/Schema.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "receive_edition/ReceiveEdition.h"
#include "records/uAddwork.h"
#include "records/uchang_money.h"
#include "shell/Startup.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const QDateTime kNow(QDate(2024, 1, 8), QTime(16, 0, 0));
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("admin-pass");

// What the child closes, and how.
enum Action {
    Report,         // the report command
    BagEdit,        // the completion check after a bag count was edited to the counted bags
    LastBagCounted, // the bag progress of the count that counts the route's last bag
};

const char* const kChildDir = "OVEX_CLOSE_CHILD_DIR";
const char* const kChildReceive = "OVEX_CLOSE_CHILD_RECEIVE";
const char* const kChildAction = "OVEX_CLOSE_CHILD_ACTION";
const char* const kChildKillAt = "OVEX_CLOSE_CHILD_KILL_AT";
const char* const kChildArchiveRow = "OVEX_CLOSE_CHILD_ARCHIVE_ROW"; // "add" or "correct"

ovex::Edition editionOf(bool receive) {
    return receive ? receive::makeEdition() : ovex::makeMainEdition();
}

QStringList boothsIn(const QString& alias, const QString& table) {
    QStringList booths;
    const QString stored = plat::Database::resolveTable(alias, table);
    if (stored.isEmpty())
        return booths;
    QSqlQuery q(plat::Database::connection(alias));
    q.exec(QStringLiteral("select BoothID from %1 order by rowid").arg(plat::Database::quoteIdentifier(stored)));
    while (q.next())
        booths.append(q.value(0).toString());
    return booths;
}

QVariantMap receiptOfR01() {
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        if (r.value(QStringLiteral("Route_name")).toString() == QLatin1String("R01"))
            return r;
    return {};
}

// Runs a test function of this program in a child process with the variables given; *killed tells whether it was
// killed (else it must have passed).
void runChild(const char* function, const QList<QPair<const char*, QString>>& variables, bool* killed) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        env.insert(QString::fromLatin1(name), value);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(function)});
    QVERIFY(child.waitForFinished(120000));
    *killed = child.exitStatus() == QProcess::CrashExit;
    if (!*killed)
        QVERIFY2(child.exitCode() == 0, child.readAll().constData());
}

// In the child: the process kills itself just before its killAt-th commit (any file).
void killBeforeCommit(int killAt) {
    auto commits = std::make_shared<int>(0);
    plat::Database::setBeforeCommit([commits, killAt](const QString&) {
        if (++*commits == killAt)
            ::kill(::getpid(), SIGKILL);
    });
}

// The close itself, on the running job's windows.
void runClose(Action action) {
    switch (action) {
    case Report:
        frmMain->btn_print->click();
        break;
    case BagEdit: {
        // The bag panel leaves the shared cursor on the receipt it saved.
        plat::Table* shared = DmQ740->TbBag;
        shared->refresh();
        shared->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R01")}});
        shared->setFiltered(true);
        frmMain->Timer2Timer();
        break;
    }
    case LastBagCounted:
        DmQ740->update_table_bagrcv_field_bagcount();
        break;
    }
}

} // namespace

class TestCloseKill : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedAtEveryCommit_data();
    void killedAtEveryCommit();
    void lateArchiveHoldsTheRowsOfItsClose_data();
    void lateArchiveHoldsTheRowsOfItsClose();
    void dueArchiveNotMadeIsToldAtEveryStart();
    void unreadableDatabaseAtStartIsTold();
    void archiveRowKilledAtEveryCommit_data();
    void archiveRowKilledAtEveryCommit();
    // Not tests of their own: the child processes of killedAtEveryCommit and archiveRowKilledAtEveryCommit.
    void childClose();
    void childArchiveRow();

private:
    // The job: booths 1111 and 2222 of route R01 counted, an archive of another route made the day before.
    void prepare(Action action);
    void restart(bool receive);
    // The close, with the archive file where it cannot be made: the route is closed, its archive left due.
    void closeWithoutArchive(bool receive, Action action);

    std::unique_ptr<Installation> m_inst;
};

void TestCloseKill::init() {
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    plat::setPreviewHook([](const plat::ReportDocument&) {});
    ModalDriver::clearFailures();
}

void TestCloseKill::cleanup() {
    ModalDriver::cancelAll();
    plat::Database::setBeforeCommit({});
    ovex::finishProgram();
    m_inst.reset();
    ovex::installEdition(nullptr);
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TestCloseKill::prepare(Action action) {
    m_inst = std::make_unique<Installation>(kAdmin, kAdminPassword);
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 10));
    m_inst->addCountRow(
        Installation::countRow(2, QStringLiteral("2222"), QStringLiteral("R01"), kPickup, kReceive, 0, 0, 0, 3));
    // The last bag is still to be recorded by the count's bag progress; otherwise every bag is counted.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2, action == LastBagCounted ? 1 : 2);
    m_inst->addBagReceipt(QStringLiteral("R07"), kPickup, kReceive, 4, 0);
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("1")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R05")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/07")}});
    plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql({QStringLiteral("1"), ovex::countFields(), {}}));
}

void TestCloseKill::restart(bool receive) {
    ovex::finishProgram();
    plat::Database::closeAll();
    ModalDriver::answerSignIn(kAdmin, kAdminPassword);
    QVERIFY(ovex::startProgram(m_inst->folder(), editionOf(receive)));
    QVERIFY(ModalDriver::failures().isEmpty());
    DmQ740->setCountDates(kPickup, kReceive);
}

void TestCloseKill::killedAtEveryCommit_data() {
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("archives");
    QTest::newRow("main edition, report") << false << int(Report) << true;
    QTest::newRow("main edition, bag edit completes the route") << false << int(BagEdit) << false;
    QTest::newRow("second edition, report") << true << int(Report) << true;
    QTest::newRow("second edition, bag edit completes the route") << true << int(BagEdit) << true;
    QTest::newRow("second edition, last bag counted") << true << int(LastBagCounted) << true;
}

void TestCloseKill::killedAtEveryCommit() {
    QFETCH(bool, receive);
    QFETCH(int, action);
    QFETCH(bool, archives);
    const QStringList countRows{QStringLiteral("1111"), QStringLiteral("2222")};
    const QString number = QStringLiteral("2");
    bool sawOpen = false, sawClosed = false;

    for (int killAt = 1;; ++killAt) {
        QVERIFY2(killAt < 20, "the close never ended");
        prepare(Action(action));
        plat::Database::closeAll();

        bool killed = false;
        runChild("childClose",
                 {{kChildDir, m_inst->folder()},
                  {kChildReceive, receive ? QStringLiteral("1") : QStringLiteral("0")},
                  {kChildAction, QString::number(action)},
                  {kChildKillAt, QString::number(killAt)}},
                 &killed);
        if (QTest::currentTestFailed())
            return;

        restart(receive);

        const QVariantMap receipt = receiptOfR01();
        const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
        const bool open = !receipt.isEmpty() && receipt.value(QStringLiteral("Status")).toString() == "not finish";
        auto checkClosed = [&] {
            if (receive)
                QVERIFY(receiptOfR01().isEmpty());
            else
                QCOMPARE(receiptOfR01().value(QStringLiteral("Status")).toString(), QStringLiteral("finish"));
            const QList<QVariantMap> routeSums = Installation::rows(QStringLiteral("TbRoute_Sum"));
            QCOMPARE(routeSums.size(), 1);
            QCOMPARE(routeSums.first().value(QStringLiteral("Gran_total")).toInt(), 40);
            if (archives) {
                QCOMPARE(Installation::archiveIndex(),
                         (QStringList{QStringLiteral("1|R05|2024/01/07"), QStringLiteral("2|R01|2024/01/08")}));
                QCOMPARE(boothsIn(plat::kArchiveAlias, number), countRows);
                QCOMPARE(routeSums.first().value(QStringLiteral("File")).toString(), number);
            } else {
                QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R05|2024/01/07")});
                QVERIFY(routeSums.first().value(QStringLiteral("File")).toString().isEmpty());
            }
        };

        if (open) {
            // Nothing of the close is kept: no route sum, no index entry, no archive table.
            sawOpen = true;
            QVERIFY(killed);
            QVERIFY(sums.isEmpty());
            QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R05|2024/01/07")});
            QVERIFY(plat::Database::resolveTable(plat::kArchiveAlias, number).isEmpty());
            // The route is closed again.
            runClose(Action(action));
        } else {
            sawClosed = true;
        }
        checkClosed();
        if (QTest::currentTestFailed())
            return;

        // The next job start empties the count table; the archive keeps the route's rows.
        frmMain->empty_tbcount();
        QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
        if (archives)
            QCOMPARE(boothsIn(plat::kArchiveAlias, number), countRows);
        QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).size(), receive ? 1 : 2);
        QVERIFY(ModalDriver::failures().isEmpty());

        ovex::finishProgram();
        m_inst.reset();
        if (!killed)
            break;
    }
    QVERIFY(sawOpen);
    QVERIFY(sawClosed);
}

void TestCloseKill::closeWithoutArchive(bool receive, Action action) {
    restart(receive);
    const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
    plat::Database::closeAll();
    plat::Database::registerAlias(plat::kArchiveAlias, QDir(m_inst->folder()).filePath("missing/folder/old.db"));
    try {
        runClose(action);
    } catch (const plat::Exception&) {
        // Told by the caller's error box.
    }
    plat::Database::registerAlias(plat::kArchiveAlias, archiveFile);
    QVERIFY(Installation::rows(QStringLiteral("TbRoute_Sum")).size() == 1);
    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R05|2024/01/07")});
}

void TestCloseKill::lateArchiveHoldsTheRowsOfItsClose_data() {
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("action");
    QTest::newRow("main edition, report") << false << int(Report);
    QTest::newRow("second edition, report") << true << int(Report);
    QTest::newRow("second edition, last bag counted") << true << int(LastBagCounted);
}

// A close whose archive could not be made, then a booth of the next route counted: the archive made at the next
// start holds the rows of the close and not the booth counted after it.
void TestCloseKill::lateArchiveHoldsTheRowsOfItsClose() {
    QFETCH(bool, receive);
    QFETCH(int, action);
    prepare(Action(action));
    closeWithoutArchive(receive, Action(action));
    if (QTest::currentTestFailed())
        return;
    m_inst->addCountRow(Installation::countRow(3, QStringLiteral("5678"), QStringLiteral("R02"), kPickup, kReceive, 5));

    plat::MessageHook::clear();
    restart(receive);
    QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
    QCOMPARE(Installation::archiveIndex(),
             (QStringList{QStringLiteral("1|R05|2024/01/07"), QStringLiteral("2|R01|2024/01/08")}));
    QCOMPARE(boothsIn(plat::kArchiveAlias, QStringLiteral("2")), (QStringList{"1111", "2222"}));
    QCOMPARE(Installation::rows(QStringLiteral("TbRoute_Sum")).first().value(QStringLiteral("File")).toString(),
             QStringLiteral("2"));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 3);
}

// A due archive that cannot be made is told at every start, in Thai and English, with what to do, and made at the
// first start that can.
void TestCloseKill::dueArchiveNotMadeIsToldAtEveryStart() {
    prepare(Report);
    closeWithoutArchive(false, Report);
    if (QTest::currentTestFailed())
        return;
    const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
    const QString missing = QDir(m_inst->folder()).filePath("missing/folder/old.db");
    for (int start = 0; start < 2; ++start) {
        plat::MessageHook::clear();
        ovex::finishProgram();
        plat::Database::closeAll();
        // The settings name the archive file where it cannot be made.
        QFile ini(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
        QVERIFY(!ini.exists() || start > 0);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[Aliases]\nOldReport=%1\n").arg(missing).toUtf8());
        ini.close();
        restart(false);
        const QStringList told = plat::MessageHook::texts(plat::MsgKind::Error);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("ยังไม่ได้เก็บข้อมูลการนับของสาย R01 (2024/01/08)")),
                 qPrintable(told.first()));
        QVERIFY(told.first().contains(QStringLiteral("The archive of closed route R01 (2024/01/08) is not made yet")));
        QVERIFY(told.first().contains(QStringLiteral("restart the program")));
        QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R05|2024/01/07")});
    }
    ovex::finishProgram();
    plat::Database::closeAll();
    QVERIFY(QFile::remove(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini"))));
    plat::MessageHook::clear();
    restart(false);
    QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
    QCOMPARE(plat::Database::aliasFile(plat::kArchiveAlias), archiveFile);
    QCOMPARE(boothsIn(plat::kArchiveAlias, QStringLiteral("2")), (QStringList{"1111", "2222"}));
}

// A database the start cannot open: the start says it cannot know whether an archive is due, rather than going
// on without a word; once it can read the file, it makes the archive.
void TestCloseKill::unreadableDatabaseAtStartIsTold() {
    prepare(Report);
    closeWithoutArchive(false, Report);
    if (QTest::currentTestFailed())
        return;
    ovex::finishProgram();
    plat::Database::closeAll();
    const QString mainFile = plat::Database::aliasFile(plat::kMainAlias);
    QTemporaryDir notAFile;
    plat::Database::registerAlias(plat::kMainAlias, notAFile.path());
    const QString told = ovex::finishDueArchives();
    plat::Database::closeAll();
    plat::Database::registerAlias(plat::kMainAlias, mainFile);
    QVERIFY2(told.startsWith(QStringLiteral("อ่านฐานข้อมูลไม่ได้")), qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("The database could not be read to know whether a closed route's archive")));
    QVERIFY(told.contains(QStringLiteral("restart the program")));

    QCOMPARE(ovex::finishDueArchives(), QString());
    QCOMPARE(boothsIn(plat::kArchiveAlias, QStringLiteral("2")), (QStringList{"1111", "2222"}));
}

void TestCloseKill::archiveRowKilledAtEveryCommit_data() {
    QTest::addColumn<bool>("add");
    QTest::newRow("archive addition") << true;
    QTest::newRow("archive correction") << false;
}

// The child adds booth 1234 to archive 1 (3 one-baht coins, 1 ten-baht coin, 1 hundred-baht note), or corrects the
// archive's first row (booth 1111, 10 one-baht coins) to those counts, and is killed just before its N-th commit.
void TestCloseKill::archiveRowKilledAtEveryCommit() {
    QFETCH(bool, add);
    bool sawAbsent = false, sawFinishedAtStart = false;
    for (int killAt = 1;; ++killAt) {
        QVERIFY2(killAt < 10, "the save never ended");
        m_inst = std::make_unique<Installation>(kAdmin, kAdminPassword);
        QVERIFY(m_inst->isValid());
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QStringLiteral("1234")},
                                                            {QStringLiteral("Route_Name"), QStringLiteral("R01")}});
        plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql({QStringLiteral("1"), ovex::countFields(), {}}));
        Installation::insertRowInto(
            plat::kArchiveAlias, QStringLiteral("1"),
            Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 10));
        const QVariantMap stockBefore = Installation::stock();
        const QList<QVariantMap> archiveBefore = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
        plat::Database::closeAll();

        bool killed = false;
        runChild("childArchiveRow",
                 {{kChildDir, m_inst->folder()},
                  {kChildArchiveRow, add ? QStringLiteral("add") : QStringLiteral("correct")},
                  {kChildKillAt, QString::number(killAt)}},
                 &killed);
        if (QTest::currentTestFailed())
            return;

        plat::MessageHook::clear();
        restart(false);
        QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
        const QStringList warned = plat::MessageHook::texts(plat::MsgKind::Warning);
        const QVariantMap stock = Installation::stock();
        const QList<QVariantMap> archive = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
        QVERIFY(Installation::rows(QStringLiteral("TbArchiveRowDue")).isEmpty());
        if (stock == stockBefore) {
            // Nothing of the save.
            sawAbsent = true;
            QVERIFY(killed);
            QCOMPARE(archive, archiveBefore);
            QVERIFY(warned.isEmpty());
        } else {
            // Whole: the stock moved once, the archive holds the row once.
            const int moved = add ? 113 : 113 - 10;
            QCOMPARE(stock.value(QStringLiteral("Money_in_room")).toInt(),
                     stockBefore.value(QStringLiteral("Money_in_room")).toInt() + moved);
            QCOMPARE(archive.size(), add ? 2 : 1);
            const QVariantMap row = archive.last();
            QCOMPARE(row.value(QStringLiteral("BoothID")).toString(), add ? QStringLiteral("1234") : "1111");
            QCOMPARE(row.value(QStringLiteral("Coin1")).toInt(), 3);
            QCOMPARE(row.value(QStringLiteral("Total")).toInt(), 113);
            if (killed) {
                // The start finished the row and said so, first in Thai.
                sawFinishedAtStart = true;
                QCOMPARE(warned.size(), 1);
                QVERIFY2(warned.first().startsWith(QStringLiteral("ทำรายการที่ค้างไว้")), qPrintable(warned.first()));
                QVERIFY(warned.first().contains(QStringLiteral("booth %1").arg(add ? "1234" : "1111")));
            } else {
                QVERIFY(warned.isEmpty());
            }
        }
        ovex::finishProgram();
        plat::Database::closeAll();
        m_inst.reset();
        if (!killed)
            break;
    }
    QVERIFY(sawAbsent);
    QVERIFY(sawFinishedAtStart);
}

void TestCloseKill::childArchiveRow() {
    const QString dir = qEnvironmentVariable(kChildDir);
    const QString what = qEnvironmentVariable(kChildArchiveRow);
    if (dir.isEmpty() || what.isEmpty())
        QSKIP("the child process of archiveRowKilledAtEveryCommit");
    const int killAt = qEnvironmentVariableIntValue(kChildKillAt);
    QVERIFY(QDir::setCurrent(dir));
    plat::PlatformSettings::load(dir);
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    QPointer<StockChangeDialog> w;
    if (what == QLatin1String("add")) {
        auto* add = new TAddWork(&archive);
        add->edt_id->setText(QStringLiteral("1234"));
        w = add;
    } else {
        w = new Tchang_money(&archive);
    }
    w->edt_C1->setText(QStringLiteral("3"));
    w->edt_C10->setText(QStringLiteral("1"));
    w->edt_BN100->setText(QStringLiteral("1"));

    killBeforeCommit(killAt);
    if (auto* add = qobject_cast<TAddWork*>(w.data()))
        add->Btn_SaveClick();
    else
        static_cast<Tchang_money*>(w.data())->Btn_SaveClick();
    plat::Database::setBeforeCommit({});
    QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
    delete w;
    plat::Database::closeAll();
}

void TestCloseKill::childClose() {
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        QSKIP("the child process of killedAtEveryCommit");
    const bool receive = qEnvironmentVariable(kChildReceive) == QLatin1String("1");
    const Action action = Action(qEnvironmentVariableIntValue(kChildAction));
    const int killAt = qEnvironmentVariableIntValue(kChildKillAt);

    QVERIFY(QDir::setCurrent(dir));
    plat::PlatformSettings::load(dir);
    ovex::installEdition(editionOf(receive));
    startJobState(kPickup, kReceive, QStringLiteral("ID: 007"), ovex::edition().servicePrefix());

    killBeforeCommit(killAt);
    runClose(action);
    plat::Database::setBeforeCommit({});
    QVERIFY(plat::MessageHook::messages().isEmpty());
    endJobState();
    plat::Database::closeAll();
}

OVEX_APP_TEST_MAIN(TestCloseKill)
#include "tst_closekill.moc"
