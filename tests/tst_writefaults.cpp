// Every action that writes more than once, with its N-th disk write, sync or truncate failing (an I/O error once,
// or a full disk from there on), for N = 1, 2, ... until the action meets no fault: the database files then hold
// the action whole or not at all, a failure is told, nothing is printed for what was not stored, the next count
// is stored as usual and a restart finds the files as they were left. The faults come from a SQLite file system
// layered over the default one (support/FaultyVfs), which every connection of this process uses.
#include "books/uSpend.h"
#include "books/uaccount.h"
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/Schema.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "records/uAddwork.h"
#include "records/uBag_Edit.h"
#include "records/uInsert_coin_BN.h"
#include "records/uRouteImport.h"
#include "records/uchang_money.h"
#include "shell/Startup.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"
#include "support/FaultyVfs.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

#include <xlsxwriter.h>

namespace {

const QDateTime kNow(QDate(2024, 1, 6), QTime(10, 20, 30));
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("admin-pass");

enum Action {
    Count,           // a count of booth 1234 (route R01 has bags left)
    CountCompletes,  // a count of booth 5678, the last bag of route R02
    HandEntry,       // the main edition's hand entry of booth 1234
    CountCorrection, // the first count row corrected
    ReceiveBag,      // money of booth 1234 received from its bag (second edition)
    ReceiveRoom,     // money booked straight into the coin room (second edition)
    Payout,          // a payout to the accounting department
    RouteClose,      // the report command on route R02, all of whose bags are counted
    BagPanel,        // the bag panel's completion check after R02's bag count was edited to the counted bags
    JobStart,        // a new job of the same dates
    Clear,           // the "Clear" command
    NewDay,          // the books' new day
    BooksSave,       // the books' save
    RouteImport,     // a workbook of three booths imported into the route details
    DueArchive,      // the start-up making the archive a close left due
    ArchiveAddition, // booth 1234 added to archive 1
    ArchiveCorrect,  // the first row of archive 1 (booth 1111) corrected
};

// The state of both database files as another program reads them: every table's rows in table order.
using Files = QMap<QString, QStringList>;

const QString kOutputsDue = QStringLiteral("Q740KAVO12.TbCountOutputDue");

// The two states are the same but for one table.
bool sameBut(Files a, Files b, const QString& table) {
    a.remove(table);
    b.remove(table);
    return a == b;
}

Files readFiles(bool* intact) {
    Files files;
    *intact = true;
    const QString name = QStringLiteral("write-faults-probe");
    // Reads one file: false when a failed write left a journal to roll back, which a read-only connection cannot.
    auto probe = [&](const QString& alias, bool readOnly) {
        bool read = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(plat::Database::aliasFile(alias));
            db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000")
                                          : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                qWarning("probe: %s does not open: %s", qPrintable(alias), qPrintable(db.lastError().text()));
                *intact = false;
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() || q.value(0).toString() != "ok") {
                    if (readOnly && (q.lastError().nativeErrorCode().toInt() & 0xff) == 8) {
                        read = false;
                    } else {
                        qWarning("probe: %s fails its check: %s %s", qPrintable(alias),
                                 qPrintable(q.lastError().text()), qPrintable(q.value(0).toString()));
                        *intact = false;
                    }
                }
                QStringList tables;
                if (read)
                    q.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
                while (read && q.next())
                    tables.append(q.value(0).toString());
                for (const QString& table : tables) {
                    QStringList rows;
                    QSqlQuery r(db);
                    r.exec(
                        QStringLiteral("select * from %1 order by rowid").arg(plat::Database::quoteIdentifier(table)));
                    while (r.next()) {
                        QStringList values;
                        for (int i = 0; i < r.record().count(); ++i)
                            values.append(r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
                        rows.append(values.join(QLatin1Char('|')));
                    }
                    files.insert(alias + QLatin1Char('.') + table, rows);
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return read;
    };
    // Read-only first; a file whose failed write left a journal to roll back is read as the next program opens
    // it, which rolls that journal back.
    for (const QString& alias : {plat::kMainAlias, plat::kArchiveAlias})
        if (!probe(alias, true))
            probe(alias, false);
    // The second edition's route count files, one line per stored count.
    const QDir data(plat::PlatformSettings::dataFolder());
    QDirIterator it(data.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files.insert(QStringLiteral("file ") + data.relativeFilePath(f.fileName()),
                         QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")));
    }
    return files;
}

// An archive, or an archived row, left to be made by the next start.
bool archiveDue(const Files& files) {
    return !files.value(plat::kMainAlias + QStringLiteral(".TbArchiveDue")).isEmpty() ||
           !files.value(plat::kMainAlias + QStringLiteral(".TbArchiveRowDue")).isEmpty();
}

// The archive file's tables and the main file's archive index.
Files archiveSide(const Files& files) {
    Files out;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (it.key().startsWith(plat::kArchiveAlias + QLatin1Char('.')) ||
            it.key() == plat::kMainAlias + QStringLiteral(".OldReport"))
            out.insert(it.key(), it.value());
    return out;
}

// The main file's tables but the archive index and the mark of the rows archived.
Files countSide(Files files) {
    for (const Files::key_type& key : archiveSide(files).keys())
        files.remove(key);
    files.remove(plat::kMainAlias + QStringLiteral(".TbCountArchived"));
    return files;
}

// Without the working date that every start records.
Files withoutStartRecord(Files files) {
    files.remove(plat::kMainAlias + QStringLiteral(".Tbworking_route"));
    return files;
}

// A text the room reads first in Thai, then in English.
bool thaiThenEnglish(const QString& text) {
    static const QRegularExpression firstLetter(QStringLiteral("\\p{L}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    const QRegularExpressionMatch first = firstLetter.match(text);
    return first.hasMatch() && first.captured().at(0).script() == QChar::Script_Thai && latin.match(text).hasMatch();
}

// What differs between two states, for the failure message.
QString difference(const Files& a, const Files& b) {
    QStringList out;
    QStringList tables = a.keys() + b.keys();
    tables.removeDuplicates();
    for (const QString& t : tables) {
        if (a.value(t) != b.value(t))
            out.append(QStringLiteral("%1: [%2] / [%3]")
                           .arg(t, a.value(t).join(QStringLiteral("; ")), b.value(t).join(QStringLiteral("; "))));
    }
    return out.join(QLatin1Char('\n'));
}

QString body(int c1, int c10) {
    QString a = QString::number(c1), b = QStringLiteral("0"), c = QStringLiteral("0"), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

ovex::Edition editionOf(bool receive) {
    return receive ? receive::makeEdition() : ovex::makeMainEdition();
}

// Runs a handler as the application's event loop would: what it raises is shown in the default error box.
void asTheApplication(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        plat::handleException();
    }
}

// Answers a window the action opens; a window its answer did not close is left as the operator would leave it
// after a failure, by its close button.
// Whether the last window answered stayed open after its steps (a save that did not end the window).
bool windowLeftOpen = false;

void answer(QWidget* w, const std::function<void()>& steps) {
    QPointer<QWidget> window(w);
    asTheApplication(steps);
    windowLeftOpen = window && window->isVisible();
    if (window && window->isVisible())
        asTheApplication([&] { ModalDriver::closeWindow(window); });
    if (window && window->isVisible()) {
        window->hide();
        QTest::qFail("the window could not be closed after the failure", __FILE__, __LINE__);
    }
}

bool writeRoutes(const QString& path) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Routes");
    for (int row = 0; row < 3; ++row) {
        worksheet_write_string(ws, lxw_row_t(row), 0, "R03", nullptr);
        worksheet_write_string(ws, lxw_row_t(row), 1, QByteArray::number(9001 + row).constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(row), 2, "CAN", nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// What fails once an action's writes are committed.
enum AfterFault {
    SlipLookup,  // the slip's booth-type lookup: the mapping table is gone
    PrinterGone, // the slip printer's cable pulled as the slip goes out: its open port fails the write
    SheetFails,  // the count sheet of the route the action completed cannot be shown
    LineFails,   // the route count file cannot be written (second edition): a folder stands in its place
};

struct Outcome {
    Files files;
    bool intact = true;
    QStringList told;   // every box
    QStringList errors; // the error boxes
    QByteArray printed;
    int previews = 0;
    int operations = 0;
    bool fired = false;
    bool windowMissed = false;
};

} // namespace

// A check of the action's soundness; on a row whose action still lacks something, its failure is the expected
// one and ends the row.
#define CHECK_SOUND(condition, message)                                                                                \
    do {                                                                                                               \
        const bool sound = (condition);                                                                                \
        if (!sound && !gap.isEmpty())                                                                                  \
            QEXPECT_FAIL("", qPrintable(gap + QStringLiteral(" (") + QString::fromUtf8(message) + u')'), Abort);       \
        QVERIFY2(sound, message);                                                                                      \
    } while (false)

class TestWriteFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWriteFails_data();
    void everyWriteFails();
    void failureAfterCommit_data();
    void failureAfterCommit();

private:
    // The installation of every run: booths 1234 (R01) and 5678 (R02) in the route details, booth 1111 of R01
    // counted, R01 received as 9 bags, and what the action needs besides.
    void prepare(Action action, bool receive);
    void startJob(bool receive);
    void act(Action action, bool receive);
    // The action on a fresh installation, the N-th operation failing (none for 0).
    Outcome run(Action action, bool receive, int failAt, FaultyVfs::Fault fault);
    // The next count of the room, booth 1234 of R01 with 3 one-baht coins, 1 ten-baht coin and a 100-baht note,
    // on the running program.
    void nextCount();
    void restart(bool receive);
    void finish();

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_printer;
    QTemporaryDir m_files;
    QPointer<TfrmReceive> m_receive;
    QPointer<TfrmSpend> m_spend;
    QPointer<Taccount> m_books;
    QPointer<TfrmRouthImport> m_import;
    std::unique_ptr<plat::Table> m_archive; // archive 1, as the archive report window holds it
    QPointer<QDialog> m_archiveWindow;
    int m_previews = 0;
    bool m_cancelJobStart = false; // the job-start dialog is left by its Cancel button
    bool m_lastBag = false;        // the count, hand entry or money receipt is of booth 5678, the last bag of route R02
    std::function<void()> m_beforeSave; // run just before the action's window saves
};

void TestWriteFaults::initTestCase() {
    // Before any connection opens: every connection of this process goes through the layer.
    FaultyVfs::install();
    QVERIFY(writeRoutes(m_files.filePath(QStringLiteral("routes.xlsx"))));
}

void TestWriteFaults::init() {
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    plat::setPreviewHook([this](const plat::ReportDocument&) { ++m_previews; });
    ModalDriver::clearFailures();
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
}

void TestWriteFaults::cleanup() {
    FaultyVfs::disarm();
    TDmQ740::setCountStageHook({});
    m_beforeSave = nullptr;
    m_lastBag = false;
    finish();
    m_printer.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TestWriteFaults::finish() {
    ModalDriver::cancelAll();
    delete m_receive;
    delete m_spend;
    delete m_books;
    delete m_import;
    delete m_archiveWindow;
    m_archive.reset();
    ovex::finishProgram();
    plat::Database::closeAll();
    m_inst.reset();
    ovex::installEdition(nullptr);
}

void TestWriteFaults::prepare(Action action, bool receive) {
    m_inst = std::make_unique<Installation>(kAdmin, kAdminPassword);
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_inst->usePrinterDevice(m_printer->devicePath());
    for (const auto& [booth, route] : {std::pair{"1234", "R01"}, std::pair{"5678", "R02"}})
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QLatin1String(booth)},
                                                            {QStringLiteral("Route_Name"), QLatin1String(route)},
                                                            {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                            {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    m_inst->insertRow(QStringLiteral("TbOperatorList"),
                      {{QStringLiteral("ID"), QStringLiteral("007")}, {QStringLiteral("OperatorName"), "สมศรี"}});
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 100, C2 = 200, C5 = 500, C10 = 1000, "
                                "Total_BN = 10000, Money_in_room = 11800, Amount = 11800 "
                                "where rowid = (select min(rowid) from tbMoney_in_room)"));
    m_inst->exec(QStringLiteral("delete from TbCoin_in_room"));
    for (int v : {100, 200, 500, 1000})
        m_inst->insertRow(QStringLiteral("TbCoin_in_room"), {{QStringLiteral("value"), v}});
    m_inst->exec(QStringLiteral("delete from TbBanknote_in_room"));
    for (int v : {2000, 5000, 10000, 50000, 100000})
        m_inst->insertRow(QStringLiteral("TbBanknote_in_room"), {{QStringLiteral("value"), v}});

    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 10, 0, 0, 2));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 9, 1);
    if (m_lastBag && action != CountCompletes)
        m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 1, 0);
    switch (action) {
    case CountCompletes:
        m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 1, 0);
        break;
    case RouteClose:
    case BagPanel:
    case DueArchive:
        // Route R02 counted to its last bag; the job's route is the last count row's.
        m_inst->addCountRow(
            Installation::countRow(2, QStringLiteral("5678"), QStringLiteral("R02"), kPickup, kReceive, 5, 0, 0, 1));
        m_inst->addCountRow(
            Installation::countRow(3, QStringLiteral("5679"), QStringLiteral("R02"), kPickup, kReceive, 0, 4));
        m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 2, 2);
        break;
    case JobStart:
    case Clear:
        // A finished route of the job, whose receipt the job start clears out.
        m_inst->addCountRow(
            Installation::countRow(2, QStringLiteral("5678"), QStringLiteral("R02"), kPickup, kReceive, 5));
        m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 1, 1, QStringLiteral("finish"));
        break;
    case ArchiveAddition:
    case ArchiveCorrect:
        // Archive 1 of the day before, of route R01.
        plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql({QStringLiteral("1"), ovex::countFields(), {}}));
        for (int i = 1; i <= 2; ++i)
            Installation::insertRowInto(plat::kArchiveAlias, QStringLiteral("1"),
                                        Installation::countRow(i, QString::number(1111 * i), QStringLiteral("R01"),
                                                               kPickup, kReceive, 10, 0, 0, 2));
        break;
    case NewDay:
    case BooksSave:
        // The remaining coins of the day before.
        m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 40, C5 = 70 where rowid = "
                                    "(select rowid from tbMoney_in_room order by rowid limit 1 offset 5)"));
        break;
    default:
        break;
    }
    if (receive) {
        // The route count file of the day, with the line of the stored count.
        const QDir day(QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("6_1_2024")));
        QVERIFY(day.mkpath(QStringLiteral(".")));
        QFile file(day.filePath(QStringLiteral("C_R01.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("line of booth 1111\r\n");
    }
    if (action == DueArchive) {
        // A close whose archive could not be made: the archive file's folder is gone.
        const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
        plat::Database::closeAll();
        plat::Database::registerAlias(plat::kArchiveAlias, QDir(m_inst->folder()).filePath("missing/old.sqlite"));
        startJob(receive);
        asTheApplication([] { frmMain->btn_printClick(); });
        ovex::finishProgram();
        plat::Database::closeAll();
        plat::Database::registerAlias(plat::kArchiveAlias, archiveFile);
        plat::MessageHook::clear();
        m_previews = 0;
        return;
    }
    startJob(receive);
}

void TestWriteFaults::startJob(bool receive) {
    ovex::installEdition(editionOf(receive));
    startJobState(kPickup, kReceive, QStringLiteral("ID: 007"), ovex::edition().servicePrefix());
    DmQ740->startJob(QStringLiteral("007"), QStringLiteral("สมศรี"), kPickup, kReceive);
    frmMain->Timer1->setEnabled(false);
    // The printer's port at once rather than a second later.
    DmQ740->Timer5Timer();
    QVERIFY(DmQ740->VaComm3->isOpen());
    DmQ740->QrCount->last();
}

void TestWriteFaults::act(Action action, bool receive) {
    auto setBooth = [](const QString& booth, const QString& route) {
        frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
        frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
        frmMain->edt_RouteName->setText(route);
        frmMain->Edt_BoothID->setText(booth);
        DmQ740->takeBooth(booth);
        frmMain->Timer1->setEnabled(false); // as the lookup leaves the fields
    };
    auto count = [](int c1, int c10) {
        ModalDriver::onNext([](QWidget* w) {
            ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
            ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
        });
        asTheApplication([&] { DmQ740->process_data(body(c1, c10)); });
    };
    auto receiveWindow = [this] {
        m_receive = new TfrmReceive;
        m_receive->setAttribute(Qt::WA_DeleteOnClose, false);
        m_receive->show();
        m_receive->Timer2->stop();
    };

    const QString booth = m_lastBag ? QStringLiteral("5678") : QStringLiteral("1234");
    const QString route = m_lastBag ? QStringLiteral("R02") : QStringLiteral("R01");
    const auto beforeSave = [this] {
        if (m_beforeSave)
            m_beforeSave();
    };
    switch (action) {
    case Count:
        setBooth(booth, route);
        count(3, 1);
        break;
    case CountCompletes:
        setBooth(QStringLiteral("5678"), QStringLiteral("R02"));
        count(3, 1);
        break;
    case HandEntry:
        setBooth(booth, route);
        ModalDriver::onNext([beforeSave](QWidget* w) {
            answer(w, [w, beforeSave] {
                ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("3"));
                ModalDriver::setText(w, QStringLiteral("Edit4"), QStringLiteral("1"));
                ModalDriver::setText(w, QStringLiteral("Edit7"), QStringLiteral("1"));
                beforeSave();
                ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
            });
        });
        asTheApplication([] { openHandEntryWindow(frmMain); });
        break;
    case CountCorrection:
        DmQ740->QrCount->refresh();
        QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {1}));
        ModalDriver::onNext([beforeSave](QWidget* w) {
            answer(w, [w, beforeSave] {
                ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("3"));
                ModalDriver::setText(w, QStringLiteral("DBEdit9"), QStringLiteral("1"));
                ModalDriver::setText(w, QStringLiteral("DBEdit12"), QStringLiteral("1"));
                beforeSave();
                ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
            });
        });
        asTheApplication([] { openCountCorrectionWindow(frmMain); });
        break;
    case ReceiveBag:
        receiveWindow();
        m_receive->edt_id->setText(booth);
        m_receive->Timer3->stop();
        m_receive->Edit1->setText(QStringLiteral("3"));
        m_receive->Edit4->setText(QStringLiteral("1"));
        m_receive->Edit8_->setText(QStringLiteral("1"));
        beforeSave();
        asTheApplication([this] { m_receive->Btn_SaveClick(); });
        break;
    case ReceiveRoom:
        receiveWindow();
        m_receive->RzBitBtn2Click(); // money straight into the coin room
        m_receive->Edit1->setText(QStringLiteral("3"));
        m_receive->Edit4->setText(QStringLiteral("1"));
        m_receive->Edit8_->setText(QStringLiteral("1"));
        asTheApplication([this] { m_receive->Btn_SaveClick(); });
        break;
    case Payout:
        m_spend = new TfrmSpend;
        m_spend->setAttribute(Qt::WA_DeleteOnClose, false);
        m_spend->show();
        m_spend->cb_Dep_name->setEditText(QStringLiteral("ACC"));
        m_spend->amountEdits.at(0)->setText(QStringLiteral("50"));
        m_spend->amountEdits.at(6)->setText(QStringLiteral("300"));
        asTheApplication([this] { m_spend->RzBitBtn3Click(); });
        break;
    case RouteClose:
        asTheApplication([] { frmMain->btn_printClick(); });
        break;
    case BagPanel:
        asTheApplication([] {
            // The bag panel leaves the shared cursor on the receipt it saved.
            plat::Table* shared = DmQ740->TbBag;
            shared->refresh();
            shared->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R02")}});
            shared->setFiltered(true);
            frmMain->Timer2Timer();
        });
        break;
    case JobStart:
        ModalDriver::onNext([this](QWidget* w) {
            auto* d = qobject_cast<TfrmJobLogin*>(w);
            QVERIFY(d);
            answer(w, [this, d] {
                ModalDriver::setText(d, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
                d->Edt_PICK_Date->setDate(QDate(2024, 1, 5));
                d->Edt_Recive_Date->setDate(QDate(2024, 1, 6));
                ModalDriver::clickButton(d, m_cancelJobStart ? QStringLiteral("CancelBtn") : QStringLiteral("OkBtn"));
            });
        });
        asTheApplication([] { frmMain->menu_newjobClick(); });
        break;
    case Clear:
        asTheApplication([] { frmMain->Clear1Click(); });
        break;
    case NewDay:
        m_books = new Taccount;
        m_books->setAttribute(Qt::WA_DeleteOnClose, false);
        m_books->show();
        asTheApplication([this] { m_books->Button2Click(); });
        break;
    case BooksSave:
        m_books = new Taccount;
        m_books->setAttribute(Qt::WA_DeleteOnClose, false);
        m_books->show();
        m_books->Button4Click();
        for (const auto& [edit, text] : {std::pair{"Edit51", "300"}, std::pair{"Edit17", "100"},
                                         std::pair{"Edit19", "200"}, std::pair{"Edit55", "400"}})
            m_books->findChild<QLineEdit*>(QLatin1String(edit))->setText(QLatin1String(text));
        asTheApplication([this] { m_books->Button1Click(); });
        break;
    case RouteImport:
        m_import = new TfrmRouthImport;
        asTheApplication([this] { m_import->importFile(m_files.filePath(QStringLiteral("routes.xlsx"))); });
        break;
    case DueArchive:
        restart(receive);
        break;
    case ArchiveAddition:
    case ArchiveCorrect: {
        m_archive = std::make_unique<plat::Table>(plat::kArchiveAlias, QStringLiteral("1"));
        asTheApplication([this] { m_archive->open(); });
        if (!m_archive->active())
            break;
        QList<QLineEdit*> edits;
        if (action == ArchiveAddition) {
            auto* add = new TAddWork(m_archive.get());
            add->edt_id->setText(QStringLiteral("1234"));
            edits = {add->edt_C1, add->edt_C10, add->edt_BN100};
            m_archiveWindow = add;
        } else {
            m_archive->first();
            auto* correct = new Tchang_money(m_archive.get());
            edits = {correct->edt_C1, correct->edt_C10, correct->edt_BN100};
            m_archiveWindow = correct;
        }
        m_archiveWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        m_archiveWindow->show();
        for (int i = 0; i < edits.size(); ++i)
            edits[i]->setText(QString::number(i == 0 ? 3 : 1));
        asTheApplication([this, action] {
            if (m_beforeSave)
                m_beforeSave();
            if (action == ArchiveAddition)
                static_cast<TAddWork*>(m_archiveWindow.data())->Btn_SaveClick();
            else
                static_cast<Tchang_money*>(m_archiveWindow.data())->Btn_SaveClick();
        });
        break;
    }
    }
}

void TestWriteFaults::restart(bool receive) {
    delete m_receive;
    delete m_spend;
    delete m_books;
    delete m_import;
    delete m_archiveWindow;
    m_archive.reset();
    ovex::finishProgram();
    plat::Database::closeAll();
    ModalDriver::answerSignIn(kAdmin, kAdminPassword);
    bool going = false;
    asTheApplication([&] { going = ovex::startProgram(m_inst->folder(), editionOf(receive)); });
    QVERIFY(going);
    // The job as the room goes on with it.
    frmMain->disp_receive_date->setCaption(ovex::edition().servicePrefix() + kPickup);
    frmMain->FServiceDate = kPickup;
    DmQ740->restoreJobDates(kPickup, kReceive);
    frmMain->Timer1->setEnabled(false);
    DmQ740->Timer5Timer();
}

void TestWriteFaults::nextCount() {
    QVERIFY(ModalDriver::waitFor([] { return !DmQ740->Timer4->enabled(); }, 20000));
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->Edt_BoothID->setText(QStringLiteral("4321"));
    DmQ740->takeBooth(QStringLiteral("4321"));
    frmMain->Timer1->setEnabled(false);
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    asTheApplication([] { DmQ740->process_data(body(3, 1)); });
}

Outcome TestWriteFaults::run(Action action, bool receive, int failAt, FaultyVfs::Fault fault) {
    Outcome out;
    m_printer->readAvailable(50);
    prepare(action, receive);
    plat::MessageHook::clear();
    m_previews = 0;
    if (failAt > 0)
        FaultyVfs::arm(failAt, fault);
    else
        FaultyVfs::arm(0, fault);
    act(action, receive);
    FaultyVfs::disarm();
    // A window that a failure kept from opening is not waited for.
    out.windowMissed = ModalDriver::pending() > 0;
    ModalDriver::cancelAll();
    out.operations = FaultyVfs::operations();
    out.fired = FaultyVfs::fired();
    out.told = plat::MessageHook::texts();
    out.errors = plat::MessageHook::texts(plat::MsgKind::Error);
    out.previews = m_previews;
    out.printed = m_printer->readAvailable(200);
    out.files = readFiles(&out.intact);
    return out;
}

void TestWriteFaults::everyWriteFails_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("gap"); // what the action still lacks, in plain words; empty when it is sound
    struct Row {
        const char* name;
        Action action;
        bool receive;
        const char* gap = "";
    };
    const Row rows[] = {
        {"count", Count, false},
        {"count, second edition", Count, true},
        {"count completing a route", CountCompletes, false},
        {"count completing a route, second edition", CountCompletes, true},
        {"hand entry", HandEntry, false},
        {"count correction", CountCorrection, false},
        {"count correction, second edition", CountCorrection, true},
        {"money receipt from a bag", ReceiveBag, true},
        {"money receipt into the room", ReceiveRoom, true},
        {"payout", Payout, false},
        {"route close", RouteClose, false},
        {"route close, second edition", RouteClose, true},
        {"bag panel completion", BagPanel, false},
        {"bag panel completion, second edition", BagPanel, true},
        {"job start", JobStart, false},
        {"job start, second edition", JobStart, true},
        {"clear", Clear, false},
        {"books new day", NewDay, false},
        {"books save", BooksSave, false},
        {"route import", RouteImport, false},
        {"due archive at start-up", DueArchive, false},
        {"archive addition", ArchiveAddition, false},
        {"archive correction", ArchiveCorrect, false},
        {"archive correction, second edition", ArchiveCorrect, true},
    };
    for (const Row& r : rows) {
        QTest::addRow("%s, I/O error", r.name)
            << int(r.action) << r.receive << int(FaultyVfs::Fault::IoError) << QString::fromUtf8(r.gap);
        QTest::addRow("%s, disk full", r.name)
            << int(r.action) << r.receive << int(FaultyVfs::Fault::DiskFull) << QString::fromUtf8(r.gap);
    }
}

void TestWriteFaults::everyWriteFails() {
    QFETCH(int, action);
    QFETCH(bool, receive);
    QFETCH(int, fault);
    QFETCH(QString, gap);
    const Action a = Action(action);

    // The action without a fault: the files before and after it, and what it printed.
    prepare(a, receive);
    bool intact = true;
    const Files absent = readFiles(&intact);
    finish();
    const Outcome whole = run(a, receive, 0, FaultyVfs::Fault(fault));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(whole.errors.isEmpty(), qPrintable(whole.errors.join(QStringLiteral("\n"))));
    QVERIFY(whole.intact);
    QVERIFY2(whole.files != absent, "the action wrote nothing");
    QVERIFY(whole.operations > 1);
    QVERIFY(!whole.windowMissed);
    finish();

    // The job-start dialog clears out the finished receipts however it is left: a job that did not start may
    // leave the files as the dialog cancelled does.
    Files cancelled = absent;
    if (a == JobStart) {
        m_cancelJobStart = true;
        cancelled = run(a, receive, 0, FaultyVfs::Fault(fault)).files;
        m_cancelJobStart = false;
        finish();
    }

    bool sawAbsent = false;
    for (int n = 1;; ++n) {
        QVERIFY2(n <= whole.operations + 1, "the action never ended without a fault");
        const QString at = QStringLiteral("operation %1 of %2").arg(n).arg(whole.operations);
        const Outcome got = run(a, receive, n, FaultyVfs::Fault(fault));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(got.intact, qPrintable(at));
        // The start records its working day in a commit of its own, after the due archive is made or found not
        // makeable: the archive made without that record, or not made with it, is the action whole or absent.
        const auto withoutDay = [a](const Files& files) { return a == DueArchive ? withoutStartRecord(files) : files; };
        const bool isAbsent = withoutDay(got.files) == withoutDay(absent) || got.files == cancelled;
        // A count stored whole whose outputs' record could not be cleared after its line and slip went out: the
        // next start finds the line there and only names the count.
        const bool isWhole = got.files == whole.files || sameBut(got.files, whole.files, kOutputsDue);
        // A close whose archive could not be made is closed with the archive due, made at the next start.
        const bool archiveLeftDue = archiveDue(got.files) && !archiveDue(whole.files);
        // "Clear" and the job start keep the rows no archive holds in an archive before they delete them: a
        // failure after that archive leaves them archived and still in the count table, the next attempt deleting
        // them without archiving them again.
        const bool archivedNotCleared =
            (a == Clear || a == JobStart) &&
            (countSide(got.files) == countSide(absent) || countSide(got.files) == countSide(cancelled)) &&
            archiveSide(got.files) == archiveSide(whole.files);
        const bool dayNotRecorded = withoutDay(got.files) == withoutDay(whole.files);
        CHECK_SOUND(isAbsent || isWhole || archiveLeftDue || archivedNotCleared || dayNotRecorded,
                    qPrintable(at + QStringLiteral(": neither absent nor whole; against whole:\n") +
                               difference(got.files, whole.files) + QStringLiteral("\nagainst absent:\n") +
                               difference(got.files, absent)));
        // A box the action without a fault does not show (the start-up's word on pending counts is no news).
        QStringList news = got.told;
        for (const QString& usual : whole.told)
            news.removeOne(usual);
        if (!isWhole) {
            CHECK_SOUND(!news.isEmpty(), qPrintable(at + QStringLiteral(": not stored whole and nothing said")));
            for (const QString& text : news)
                CHECK_SOUND(thaiThenEnglish(text), qPrintable(at + QStringLiteral(": told: ") + text));
        } else // a count said to be lost would be counted twice
            CHECK_SOUND(news.isEmpty(),
                        qPrintable(at + QStringLiteral(": stored whole, yet told: ") + news.join('\n')));
        if (isAbsent) {
            sawAbsent = true;
            // Nothing went out for it.
            QVERIFY2(got.printed.isEmpty(), qPrintable(at + QStringLiteral(": printed: ") + got.printed));
            QCOMPARE(got.previews, 0);
        }
        QVERIFY(ModalDriver::failures().isEmpty());
        if (got.windowMissed)
            QVERIFY2(!isWhole && !news.isEmpty(), qPrintable(at + QStringLiteral(": the window did not open")));
        if (!got.fired) {
            QVERIFY(isWhole);
            finish();
            break;
        }

        // The next count goes on as usual: one more row, numbered after the stored ones, and its money in the
        // room.
        if (!frmMain)
            restart(receive);
        const int rowsBefore = Installation::rows(QStringLiteral("Tbcount")).size();
        const int roomBefore = Installation::stock().value(QStringLiteral("Money_in_room")).toInt();
        plat::MessageHook::clear();
        nextCount();
        QVERIFY2(plat::MessageHook::texts().isEmpty(),
                 qPrintable(at + QStringLiteral(": next count: ") + plat::MessageHook::texts().join('\n')));
        const QList<QVariantMap> counted = Installation::rows(QStringLiteral("Tbcount"));
        QCOMPARE(counted.size(), rowsBefore + 1);
        QCOMPARE(counted.last().value(QStringLiteral("BoothID")).toString(), QStringLiteral("4321"));
        QCOMPARE(counted.last().value(QStringLiteral("Index")).toInt(), rowsBefore + 1);
        QCOMPARE(counted.last().value(QStringLiteral("Total")).toInt(), 113);
        QCOMPARE(Installation::stock().value(QStringLiteral("Money_in_room")).toInt(), roomBefore + 113);
        QVERIFY(!m_printer->readAvailable(5000).isEmpty());

        // A restart finds the files as they were left, a due archive made with the rows of its close.
        bool keptIntact = true;
        const Files left = readFiles(&keptIntact);
        plat::MessageHook::clear();
        restart(receive);
        // The start's own word on the job's pending counts is no failure.
        const QStringList failed = plat::MessageHook::texts(plat::MsgKind::Error);
        QVERIFY2(failed.isEmpty(), qPrintable(at + QStringLiteral(": restart: ") + failed.join('\n')));
        bool restartIntact = true;
        const Files restarted = readFiles(&restartIntact);
        QVERIFY(keptIntact && restartIntact);
        if (archiveDue(left)) {
            CHECK_SOUND(!archiveDue(restarted), qPrintable(at));
            CHECK_SOUND(archiveSide(restarted) == archiveSide(whole.files),
                        qPrintable(at + QStringLiteral(": late archive:\n") +
                                   difference(archiveSide(restarted), archiveSide(whole.files))));
        } else {
            // The start also clears a count's outputs record whose line it finds written.
            Files leftCleared = withoutStartRecord(left);
            leftCleared.remove(kOutputsDue);
            Files restartedCleared = withoutStartRecord(restarted);
            restartedCleared.remove(kOutputsDue);
            CHECK_SOUND(restartedCleared == leftCleared,
                        qPrintable(at + QStringLiteral(": restart changed:\n") + difference(restarted, left)));
        }
        finish();
    }
    // The faults reached the action's own writes.
    QVERIFY(sawAbsent);
}

void TestWriteFaults::failureAfterCommit_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("receive");
    QTest::addColumn<bool>("lastBag");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("failed"); // the words that name what failed
    const QString slip = QStringLiteral("สลิป");
    const QString sheet = QStringLiteral("รายงานสรุปการนับ");
    const QString line = QStringLiteral("บรรทัด");
    QTest::newRow("count, slip's booth-type lookup") << int(Count) << false << false << int(SlipLookup) << slip;
    QTest::newRow("count, printer gone") << int(Count) << false << false << int(PrinterGone) << slip;
    QTest::newRow("count, second edition, slip's booth-type lookup")
        << int(Count) << true << false << int(SlipLookup) << slip;
    QTest::newRow("count, second edition, route file") << int(Count) << true << false << int(LineFails) << line;
    QTest::newRow("count completing a route, sheet") << int(Count) << false << true << int(SheetFails) << sheet;
    QTest::newRow("count completing a route, second edition, sheet")
        << int(Count) << true << true << int(SheetFails) << sheet;
    QTest::newRow("hand entry, slip's booth-type lookup")
        << int(HandEntry) << false << false << int(SlipLookup) << slip;
    QTest::newRow("hand entry, printer gone") << int(HandEntry) << false << false << int(PrinterGone) << slip;
    QTest::newRow("hand entry completing a route, sheet")
        << int(HandEntry) << false << true << int(SheetFails) << sheet;
    QTest::newRow("count correction, slip's booth-type lookup")
        << int(CountCorrection) << false << false << int(SlipLookup) << slip;
    QTest::newRow("count correction, second edition, printer gone")
        << int(CountCorrection) << true << false << int(PrinterGone) << slip;
    QTest::newRow("money receipt from a bag, printer gone")
        << int(ReceiveBag) << true << false << int(PrinterGone) << slip;
    QTest::newRow("money receipt from a bag, route file") << int(ReceiveBag) << true << false << int(LineFails) << line;
    QTest::newRow("money receipt completing a route, sheet")
        << int(ReceiveBag) << true << true << int(SheetFails) << sheet;
    QTest::newRow("route close, sheet") << int(RouteClose) << false << false << int(SheetFails) << sheet;
    QTest::newRow("route close, second edition, sheet") << int(RouteClose) << true << false << int(SheetFails) << sheet;
    QTest::newRow("bag panel completion, sheet") << int(BagPanel) << false << false << int(SheetFails) << sheet;
    QTest::newRow("archive addition, printer gone")
        << int(ArchiveAddition) << false << false << int(PrinterGone) << slip;
}

// A failure after the commit loses nothing stored and is told as what it is: the action stored once, the message
// saying so (Thai first) and naming what failed, the window gone on as after a save, so that a second save stores
// nothing, and the next count stored as usual.
void TestWriteFaults::failureAfterCommit() {
    QFETCH(int, action);
    QFETCH(bool, receive);
    QFETCH(bool, lastBag);
    QFETCH(int, fault);
    QFETCH(QString, failed);
    const Action a = Action(action);
    m_lastBag = lastBag;

    const Outcome whole = run(a, receive, 0, FaultyVfs::Fault::IoError);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(whole.errors.isEmpty(), qPrintable(whole.errors.join('\n')));
    finish();

    m_printer->readAvailable(50);
    prepare(a, receive);
    const QDir day(QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("6_1_2024")));
    const QString routeFile = day.filePath(lastBag ? QStringLiteral("C_R02.txt") : QStringLiteral("C_R01.txt"));
    QByteArray routeFileBefore;
    switch (AfterFault(fault)) {
    case SlipLookup:
        m_inst->exec(QStringLiteral("alter table TbMapeBoothType rename to TbMapeBoothType_gone"));
        break;
    case PrinterGone:
        if (a == Count)
            TDmQ740::setCountStageHook([this](const QString& stage) {
                if (stage == QStringLiteral("committed"))
                    m_printer->closeMaster();
            });
        else
            m_beforeSave = [this] { m_printer->closeMaster(); };
        break;
    case SheetFails:
        plat::setPreviewHook(
            [](const plat::ReportDocument&) { throw plat::EInOutError(QStringLiteral("the preview failed")); });
        break;
    case LineFails: {
        QFile file(routeFile);
        if (file.open(QIODevice::ReadOnly))
            routeFileBefore = file.readAll();
        file.close();
        QFile::remove(routeFile);
        QVERIFY(day.mkpath(QFileInfo(routeFile).fileName()));
        break;
    }
    }
    plat::MessageHook::clear();
    windowLeftOpen = false;
    const int rowsBefore = Installation::rows(QStringLiteral("Tbcount")).size();
    act(a, receive);
    TDmQ740::setCountStageHook({});
    m_beforeSave = nullptr;
    plat::setPreviewHook([this](const plat::ReportDocument&) { ++m_previews; });
    const QStringList told = plat::MessageHook::texts(plat::MsgKind::Error);
    QVERIFY(ModalDriver::failures().isEmpty());

    // Stored once, as the action without a fault stores it (a slip not printed keeps its count named as due).
    if (AfterFault(fault) == SlipLookup)
        m_inst->exec(QStringLiteral("alter table TbMapeBoothType_gone rename to TbMapeBoothType"));
    if (AfterFault(fault) == LineFails) {
        QVERIFY(QDir(routeFile).removeRecursively());
        if (!routeFileBefore.isEmpty()) {
            QFile file(routeFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(routeFileBefore);
        }
    }
    bool intact = true;
    Files got = readFiles(&intact);
    QVERIFY(intact);
    Files expected = whole.files;
    for (Files* f : {&got, &expected})
        for (const QString& key : f->keys())
            if (key.startsWith(QStringLiteral("file ")) || key == kOutputsDue)
                f->remove(key);
    QVERIFY2(got == expected, qPrintable(difference(got, expected)));

    // Told once, as stored, with what failed.
    QVERIFY2(told.size() == 1, qPrintable(plat::MessageHook::texts().join(u'\n')));
    QVERIFY2(thaiThenEnglish(told.first()), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("ไว้แล้ว")) && !told.first().contains(QStringLiteral("ไม่ได้บันทึก")),
             qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("stored")) && !told.first().contains(QStringLiteral("not stored")),
             qPrintable(told.first()));
    QVERIFY2(told.first().contains(failed), qPrintable(told.first()));

    // Gone on as after a save: a second save stores nothing more.
    const int rowsAfter = Installation::rows(QStringLiteral("Tbcount")).size();
    QCOMPARE(rowsAfter, a == Count || a == HandEntry || a == ReceiveBag ? rowsBefore + 1 : rowsBefore);
    switch (a) {
    case Count:
        // The same frame again: the booth is gone, so it is refused.
        QVERIFY(DmQ740->booth().boothId.isEmpty());
        QVERIFY(ModalDriver::waitFor([] { return !DmQ740->Timer4->enabled(); }, 20000));
        QVERIFY(frmMain->Edt_BoothID->text().isEmpty());
        frmMain->Timer1->setEnabled(false); // the lookup of the emptied booth field
        ModalDriver::onNext([](QWidget* w) { ModalDriver::clickButton(w, QStringLiteral("Btnsave")); });
        asTheApplication([] { DmQ740->process_data(body(3, 1)); });
        ModalDriver::cancelAll();
        QVERIFY(!DmQ740->count_running());
        QVERIFY2(plat::MessageHook::texts(plat::MsgKind::Warning).join(u'\n').contains(QStringLiteral("ใส่หมายเลขตู้ก่อน")),
                 qPrintable(plat::MessageHook::texts().join(u'\n')));
        break;
    case HandEntry:
    case CountCorrection:
        QVERIFY(!windowLeftOpen);
        break;
    case ArchiveAddition: {
        // The form is emptied: Save again is refused and adds no second row.
        auto* add = static_cast<TAddWork*>(m_archiveWindow.data());
        QVERIFY(add->edt_id->text().isEmpty());
        const auto archived = [] { return rowsOf(plat::kArchiveAlias, QStringLiteral("1")).size(); };
        const qsizetype before = archived();
        asTheApplication([add] { add->Btn_SaveClick(); });
        QCOMPARE(archived(), before);
        break;
    }
    case ReceiveBag:
        QVERIFY(m_receive->edt_id->text().isEmpty());
        QCOMPARE(m_receive->Edit1->text(), QStringLiteral("0"));
        asTheApplication([this] { m_receive->Btn_SaveClick(); });
        break;
    default:
        break;
    }
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), rowsAfter);

    // The next count goes on as usual, its slip printed.
    if (AfterFault(fault) == PrinterGone) {
        m_printer = std::make_unique<Pty>();
        QVERIFY(m_printer->isValid());
        m_inst->usePrinterDevice(m_printer->devicePath());
        QVERIFY(ModalDriver::waitFor([] { return !DmQ740->VaComm3->isOpen(); }, 20000));
        DmQ740->ExternalPrinter_ApplyConfig();
        DmQ740->Timer5Timer();
        QVERIFY(DmQ740->VaComm3->isOpen());
    }
    m_printer->readAvailable(200);
    const int roomBefore = Installation::stock().value(QStringLiteral("Money_in_room")).toInt();
    plat::MessageHook::clear();
    nextCount();
    QVERIFY2(plat::MessageHook::texts().isEmpty(), qPrintable(plat::MessageHook::texts().join('\n')));
    const QList<QVariantMap> counted = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(counted.size(), rowsAfter + 1);
    QCOMPARE(counted.last().value(QStringLiteral("Index")).toInt(), rowsAfter + 1);
    QCOMPARE(Installation::stock().value(QStringLiteral("Money_in_room")).toInt(), roomBefore + 113);
    QVERIFY(m_printer->readAvailable(5000).contains("4321"));

    // The second edition names a count whose slip was not printed again at the next start.
    const bool slipFailed = AfterFault(fault) == SlipLookup || AfterFault(fault) == PrinterGone;
    if (receive && slipFailed && a != CountCorrection) {
        plat::MessageHook::clear();
        restart(receive);
        const QString named = plat::MessageHook::texts().join(u'\n');
        QVERIFY2(named.startsWith(QStringLiteral("สลิปของการนับที่บันทึกแล้วเหล่านี้อาจยังไม่ได้พิมพ์")) &&
                     named.contains(QStringLiteral("booth 1234 (R01)")) && !named.contains(QStringLiteral("4321")),
                 qPrintable(named));
    }

    // A line not written goes to its file at the next start, once.
    if (AfterFault(fault) == LineFails) {
        restart(receive);
        QFile file(routeFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray lines = file.readAll();
        QCOMPARE(lines.count(lastBag ? "|R02|5678|" : "|R01|1234|"), 1);
    }
}

OVEX_APP_TEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
