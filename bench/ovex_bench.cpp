// The benchmark program. Every measured piece of program work runs beside a plain reference doing the same job
// directly on SQLite, Qt or the workbook reader, in the same run and on the same machine; the table printed at
// the end gives each work's time as a multiple of its reference's, which holds when absolute times do not.
//
// Each benchmark makes its own installation in a temporary folder (the installation program's code, then bulk
// SQL inserts for the sizes), drives the program's routines as the tests do, and checks that the work really
// happened (a stored row, a found booth, a written file): a failed check marks the row as failed instead of
// printing a time for work that was not done.
//
//   ovex_bench                   every row; Google Benchmark's own options apply (--benchmark_filter=...)
//   ovex_bench --startup-child   internal: one start-up up to the sign-in (see StartupChild)
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/Schema.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/SpreadsheetReader.h"
#include "platform/Timer.h"
#include "records/uAddwork.h"
#include "records/uRouteImport.h"
#include "reports/RouteCountSheet.h"
#include "shell/Startup.h"
#include "shell/uMain.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kPickup = QStringLiteral("2024/01/05");
const QString kReceive = QStringLiteral("2024/01/06");
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("bench-admin-pass");
constexpr int kRouteDetails = 100000;
const char* const kStartupChildArg = "--startup-child";

// ---- Building installations ----

// A connection of our own to a database file, closed and removed with the object.
class RawDb {
public:
    explicit RawDb(const QString& file) : m_name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_ok = db.open();
    }
    ~RawDb() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString& sql) {
        QSqlQuery q(db());
        if (q.exec(sql))
            return true;
        m_error = q.lastError().text();
        return false;
    }
    QString error() const { return m_error; }
    qint64 count(const QString& table) {
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("select count(*) from \"%1\"").arg(table)) && q.next())
            return q.value(0).toLongLong();
        return -1;
    }

    // Inserts rowCount rows in one transaction through one prepared statement; value(row, field) gives each value.
    bool insertRows(const QString& table, const QList<ovex::FieldDef>& fields, int rowCount,
                    const std::function<QVariant(int, const QString&)>& value) {
        QStringList names;
        QStringList marks;
        for (const ovex::FieldDef& f : fields) {
            names << QStringLiteral("\"%1\"").arg(f.name);
            marks << QStringLiteral("?");
        }
        if (!exec(QStringLiteral("BEGIN")))
            return false;
        QSqlQuery q(db());
        if (!q.prepare(QStringLiteral("insert into \"%1\" (%2) values (%3)")
                           .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
            m_error = q.lastError().text();
            exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        for (int row = 0; row < rowCount; ++row) {
            for (int i = 0; i < fields.size(); ++i)
                q.bindValue(i, value(row, fields.at(i).name));
            if (!q.exec()) {
                m_error = q.lastError().text();
                exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        }
        return exec(QStringLiteral("COMMIT"));
    }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

const QList<ovex::FieldDef>& mainFields(const QString& table) {
    static const QList<ovex::FieldDef> none;
    const ovex::TableDef* def = ovex::findMainTable(table);
    return def ? def->fields : none;
}

QString boothId(int n) {
    return QStringLiteral("B%1").arg(n, 6, 10, QLatin1Char('0'));
}

// The values of count row n of route R01 (any field not named gets 0 or an empty text by its type).
QVariant countValue(int n, const QString& field) {
    static const std::map<QString, QVariant> texts = {{QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                      {QStringLiteral("MapeBoothType"), QStringLiteral("CAN")},
                                                      {QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                      {QStringLiteral("Route_OptName"), QStringLiteral("สมชาย")},
                                                      {QStringLiteral("Location"), QStringLiteral("ตลาดสด")},
                                                      {QStringLiteral("MCTYPE"), QStringLiteral("-")},
                                                      {QStringLiteral("Operator_Name"), QStringLiteral(" สมศรี")},
                                                      {QStringLiteral("Branch_Name"), QStringLiteral("R01")},
                                                      {QStringLiteral("Pickup_Date"), kPickup},
                                                      {QStringLiteral("Count_Date"), kReceive},
                                                      {QStringLiteral("Picker_name"), QStringLiteral("สมปอง")},
                                                      {QStringLiteral("Count_time"), QStringLiteral("10:15:00")},
                                                      {QStringLiteral("O_id"), QStringLiteral("ID: 007")},
                                                      {QStringLiteral("O_name"), QStringLiteral("Name: สมศรี")},
                                                      {QStringLiteral("RCV_DATE"), kReceive}};
    if (field == QLatin1String("Index"))
        return n + 1;
    if (field == QLatin1String("BoothID"))
        return boothId(n % kRouteDetails);
    if (field == QLatin1String("Coin1") || field == QLatin1String("AmountCoin") || field == QLatin1String("Total"))
        return 3;
    const auto it = texts.find(field);
    if (it != texts.end())
        return it->second;
    for (const ovex::FieldDef& f : ovex::countFields())
        if (f.name == field)
            return f.type == ovex::FieldType::Text ? QVariant(QString()) : QVariant(0);
    return QVariant();
}

QVariant routeDetailValue(int n, const QString& field) {
    if (field == QLatin1String("BoothID"))
        return boothId(n);
    if (field == QLatin1String("Route_Name"))
        return QStringLiteral("R%1").arg(n / 100 % 100, 2, 10, QLatin1Char('0'));
    if (field == QLatin1String("BoothType"))
        return QStringLiteral("CAN");
    if (field == QLatin1String("Route_opt"))
        return QStringLiteral("สมชาย");
    if (field == QLatin1String("Location"))
        return QStringLiteral("ตลาดสด %1").arg(n);
    return QString();
}

struct Sizes {
    int counts = 0;
    int routeDetails = 0;
    int archiveTables = 0;
};

// A new installation in its own temporary folder, filled to the given sizes.
class BenchInstallation {
public:
    explicit BenchInstallation(const Sizes& sizes) {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        plat::Database::closeAll();
        if (!ovex::createInstallation(m_dir.path(), kAdmin, kAdminPassword, &m_error))
            return;
        m_mainFile = ovex::mainDatabaseFile(m_dir.path());
        m_archiveFile = ovex::archiveDatabaseFile(m_dir.path());
        m_ok = fill(sizes);
    }
    ~BenchInstallation() { plat::Database::closeAll(); }

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    QString mainFile() const { return m_mainFile; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Makes the folder the program's working folder, as the program finds it at start.
    void enter() const {
        plat::Database::closeAll();
        QDir::setCurrent(m_dir.path());
        plat::PlatformSettings::load(m_dir.path());
    }

    bool exec(const QString& sql) {
        RawDb raw(m_mainFile);
        if (raw.ok() && raw.exec(sql))
            return true;
        m_error = raw.error();
        return false;
    }

private:
    bool fill(const Sizes& sizes) {
        RawDb main(m_mainFile);
        const bool filled =
            main.ok() && main.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
            main.insertRows(QStringLiteral("Tbcount"), ovex::countFields(), sizes.counts, countValue) &&
            main.insertRows(QStringLiteral("TbRouteDetail"), mainFields(QStringLiteral("TbRouteDetail")),
                            sizes.routeDetails, routeDetailValue) &&
            main.insertRows(QStringLiteral("OldReport"), mainFields(QStringLiteral("OldReport")), sizes.archiveTables,
                            [](int n, const QString& field) -> QVariant {
                                if (field == QLatin1String("Filename"))
                                    return QString::number(n + 1);
                                if (field == QLatin1String("Routename"))
                                    return QStringLiteral("R%1").arg(n % 100, 2, 10, QLatin1Char('0'));
                                return kReceive;
                            });
        if (!filled) {
            m_error = main.error();
            return false;
        }
        if (sizes.archiveTables == 0)
            return true;
        RawDb archive(m_archiveFile);
        if (!archive.ok() || !archive.exec(QStringLiteral("BEGIN"))) {
            m_error = archive.error();
            return false;
        }
        for (int n = 1; n <= sizes.archiveTables; ++n) {
            const ovex::TableDef table{QString::number(n), ovex::countFields(), {}};
            if (!archive.exec(ovex::createTableSql(table))) {
                m_error = archive.error();
                return false;
            }
        }
        if (!archive.exec(QStringLiteral("COMMIT"))) {
            m_error = archive.error();
            return false;
        }
        // A few rows in each archive table, as a closed route leaves them.
        for (int n = 1; n <= sizes.archiveTables; ++n)
            if (!archive.insertRows(QString::number(n), ovex::countFields(), 5, countValue)) {
                m_error = archive.error();
                return false;
            }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_mainFile;
    QString m_archiveFile;
    bool m_ok = false;
    QString m_error;
};

// A reference database: plain SQLite, durable as the program's files are (WAL, synchronous=FULL), with the
// indexes a direct lookup would use.
class ReferenceDb {
public:
    explicit ReferenceDb(const QString& file) : m_raw(file) {
        m_ok = m_raw.ok() && m_raw.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
               m_raw.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    bool ok() const { return m_ok; }
    RawDb& raw() { return m_raw; }
    bool create(const QString& table, const QList<ovex::FieldDef>& fields) {
        return m_raw.exec(ovex::createTableSql({table, fields, {}}));
    }

private:
    RawDb m_raw;
    bool m_ok = false;
};

// ---- The program's state, as the tests set it up ----

// Answers every banknote-count dialog at once with one 100-baht note, as an operator pressing save would.
class CountDialogAnswerer : public QObject {
public:
    CountDialogAnswerer() { qApp->installEventFilter(this); }
    ~CountDialogAnswerer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("TInsert_BN")) {
            QPointer<QDialog> dialog = qobject_cast<QDialog*>(watched);
            QTimer::singleShot(0, this, [dialog] {
                if (!dialog)
                    return;
                if (auto* notes = dialog->findChild<QLineEdit*>(QStringLiteral("EdtBN100")))
                    notes->setText(QStringLiteral("1"));
                if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("Btnsave")))
                    save->click();
                else
                    dialog->reject();
            });
        }
        return false;
    }
};

// A pseudo-terminal standing in for the slip printer: the program writes its slips to the slave side, the
// benchmark empties the master side.
class SlipPrinter {
public:
    SlipPrinter() {
        char name[256] = {};
        int slave = -1;
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
            m_master = -1;
            return;
        }
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        m_slave = slave;
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_path = QString::fromLocal8Bit(name);
    }
    ~SlipPrinter() {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString devicePath() const { return m_path; }
    bool valid() const { return m_master >= 0; }
    // Reads what has arrived, waiting up to waitMs for the first bytes; returns the number of bytes.
    qint64 drain(int waitMs) {
        qint64 total = 0;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                total += n;
                continue;
            }
            if (total > 0 || timer.elapsed() >= waitMs)
                return total;
            QCoreApplication::processEvents();
            usleep(1000);
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

void startProgramState() {
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    frmMain->bindDataModule();
    DmQ740->DataModuleCreate();
    DmQ740->FPickupDate = kPickup;
    DmQ740->FReceiveDate = kReceive;
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: 007"));
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: สมศรี"));
    frmMain->disp_receive_date->setCaption(QStringLiteral("วันที่Service:") + kPickup);
    frmMain->FServiceDate = kPickup;
    frmMain->FRouteInBagList = true;
}

void stopProgramState() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
    plat::Database::closeAll();
}

// The booth fields as the booth lookup leaves them before a count.
void setBooth(const QString& id) {
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
    frmMain->Edt_BoothID->setText(id);
    DmQ740->FBoothID = id;
    frmMain->Timer1->setEnabled(false);
}

QString frameBody(int c1, int c2, int c5, int c10) {
    QString a = QString::number(c1), b = QString::number(c2), c = QString::number(c5), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

// ---- One count ----

void BM_Count(benchmark::State& state) {
    const int earlier = int(state.range(0));
    plat::MessageHook::clear();
    BenchInstallation inst({earlier, 1000, 0});
    SlipPrinter printer;
    if (!inst.ok() || !printer.valid()) {
        state.SkipWithError(qPrintable(QStringLiteral("installation: ") + inst.error()));
        return;
    }
    // The route's receipt expects more bags than will ever be counted here: no count completes the route.
    if (!inst.exec(QStringLiteral("insert into TbBagRcv (Route_name, Pickup_date, Receive_date, Receive_num, "
                                  "Count_num, Status, Bag_equ) values ('R01', '%1', '%2', 1000000, %3, "
                                  "'not finish', 0)")
                       .arg(kPickup, kReceive)
                       .arg(earlier)) ||
        !inst.exec(QStringLiteral("insert into TbMapeBoothType (BoothType, MapeName) values ('CAN', 'ตู้กระป๋อง')")) ||
        !inst.exec(QStringLiteral("update TbComStatus set Q740 = 0, KEYPAD = 0, PRINTER = 1"))) {
        state.SkipWithError(qPrintable(inst.error()));
        return;
    }
    {
        plat::IniFile ovexIni(inst.path(QStringLiteral("ovex.ini")));
        ovexIni.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), printer.devicePath());
        plat::IniFile ports(inst.path(QStringLiteral("Q740.ini")));
        ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("No"), 2);
        ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Baudrate"), 7);
        ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Data"), 4);
        ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("StopBit"), 0);
        ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Parity"), 0);
    }
    inst.enter();
    CountDialogAnswerer answerer;
    plat::Timer::setManualClock(true);
    startProgramState();
    plat::Timer::advance(1000); // the printer port opens after its delay
    plat::Timer::setManualClock(false);
    if (!DmQ740->VaComm3->isOpen()) {
        stopProgramState();
        state.SkipWithError("the slip printer's port did not open");
        return;
    }
    const QString body = frameBody(3, 2, 1, 4);
    qint64 slipBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous count empties the booth fields shortly after it ends; that happens before the next booth.
        QElapsedTimer settle;
        settle.start();
        while (DmQ740->Timer4->enabled() && settle.elapsed() < 10000) {
            QCoreApplication::processEvents();
            usleep(1000);
        }
        setBooth(QStringLiteral("B000001"));
        printer.drain(0);
        state.ResumeTiming();
        DmQ740->process_data(body);
        state.PauseTiming();
        slipBytes += printer.drain(2000);
        state.ResumeTiming();
    }
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    RawDb check(inst.mainFile());
    const qint64 stored = check.count(QStringLiteral("Tbcount"));
    if (stored != earlier + state.iterations() || slipBytes == 0 || !messages.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("counts not stored as expected: %1 rows, %2 slip bytes, %3")
                                           .arg(stored)
                                           .arg(slipBytes)
                                           .arg(messages.join(QStringLiteral(" / ")))));
}

// The reference: the same three writes of a count (row, room stock, bag progress) as one durable transaction.
void BM_CountReference(benchmark::State& state) {
    const int earlier = int(state.range(0));
    QTemporaryDir dir;
    ReferenceDb ref(dir.filePath(QStringLiteral("reference.sqlite")));
    const QList<ovex::FieldDef>& money = mainFields(QStringLiteral("tbMoney_in_room"));
    const QList<ovex::FieldDef>& bags = mainFields(QStringLiteral("TbBagRcv"));
    if (!ref.ok() || !ref.create(QStringLiteral("Tbcount"), ovex::countFields()) ||
        !ref.create(QStringLiteral("tbMoney_in_room"), money) || !ref.create(QStringLiteral("TbBagRcv"), bags) ||
        !ref.raw().insertRows(QStringLiteral("Tbcount"), ovex::countFields(), earlier, countValue) ||
        !ref.raw().insertRows(QStringLiteral("tbMoney_in_room"), money, 6, [](int, const QString&) { return 0; }) ||
        !ref.raw().insertRows(QStringLiteral("TbBagRcv"), bags, 1, [](int, const QString& f) -> QVariant {
            return f == QLatin1String("Route_name") ? QVariant(QStringLiteral("R01")) : QVariant(0);
        })) {
        state.SkipWithError(qPrintable(ref.raw().error()));
        return;
    }
    QSqlDatabase db = ref.raw().db();
    QStringList names;
    QStringList marks;
    for (const ovex::FieldDef& f : ovex::countFields()) {
        names << QStringLiteral("\"%1\"").arg(f.name);
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(db);
    QSqlQuery stock(db);
    QSqlQuery bag(db);
    insert.prepare(QStringLiteral("insert into Tbcount (%1) values (%2)")
                       .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    stock.prepare(QStringLiteral("update tbMoney_in_room set C1 = C1 + ?, C2 = C2 + ?, C5 = C5 + ?, C10 = C10 + ?, "
                                 "Total_BN = Total_BN + ? where rowid = 1"));
    bag.prepare(QStringLiteral("update TbBagRcv set Count_num = Count_num + 1 where rowid = 1"));
    int n = earlier;
    bool ok = true;
    for (auto _ : state) {
        ok = ok && db.transaction();
        for (int i = 0; i < ovex::countFields().size(); ++i)
            insert.bindValue(i, countValue(n, ovex::countFields().at(i).name));
        ok = ok && insert.exec();
        stock.bindValue(0, 3);
        stock.bindValue(1, 4);
        stock.bindValue(2, 5);
        stock.bindValue(3, 40);
        stock.bindValue(4, 100);
        ok = ok && stock.exec() && bag.exec() && db.commit();
        ++n;
    }
    if (!ok || ref.raw().count(QStringLiteral("Tbcount")) != n)
        state.SkipWithError("the reference transaction failed");
}

// ---- Booth lookups ----

// One installation with the route details, shared by both lookups. A job runs on route R01: its bag receipt,
// the working route and one counted booth are there, so a lookup of a booth of R01 takes the normal path.
BenchInstallation& lookupInstallation() {
    static BenchInstallation inst({1, kRouteDetails, 0});
    static const bool jobStarted =
        inst.ok() &&
        inst.exec(QStringLiteral("insert into TbBagRcv (Route_name, Pickup_date, Receive_date, Receive_num, "
                                 "Count_num, Status, Bag_equ) values ('R01', '%1', '%2', 1000000, 1, "
                                 "'not finish', 0)")
                      .arg(kPickup, kReceive)) &&
        inst.exec(QStringLiteral("delete from Tbworking_route")) &&
        inst.exec(QStringLiteral("insert into Tbworking_route (Working_date, working_route) values ('%1', 'R01')")
                      .arg(kPickup));
    Q_UNUSED(jobStarted);
    return inst;
}

// The n-th booth looked up: booths of route R01, spread over the whole table.
QString lookedUpBooth(int n) {
    return boothId(100 + n % 100 + 10000 * (n / 100 % (kRouteDetails / 10000)));
}

void BM_BoothLookup(benchmark::State& state) {
    BenchInstallation& inst = lookupInstallation();
    if (!inst.ok()) {
        state.SkipWithError(qPrintable(inst.error()));
        return;
    }
    inst.enter();
    plat::MessageHook::clear();
    startProgramState();
    int n = 0;
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = lookedUpBooth(n++);
        frmMain->Edt_BoothID->setText(id);
        frmMain->Timer1->setEnabled(false);
        state.ResumeTiming();
        frmMain->Timer1Timer();
        state.PauseTiming();
        found = found && frmMain->Edt_LOCATION_->text().startsWith(QStringLiteral("ตลาดสด"));
        frmMain->Timer1->setEnabled(false);
        state.ResumeTiming();
    }
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    if (!found || !messages.isEmpty())
        state.SkipWithError(
            qPrintable(QStringLiteral("a booth was not found: ") + messages.join(QStringLiteral(" / "))));
}

void BM_ArchiveAdditionLookup(benchmark::State& state) {
    BenchInstallation& inst = lookupInstallation();
    if (!inst.ok()) {
        state.SkipWithError(qPrintable(inst.error()));
        return;
    }
    inst.enter();
    bool found = true;
    {
        TAddWork window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // As a running job leaves the labels: every keystroke looks the booth up.
        window.lb_date->setText(kPickup);
        window.lb_id->setText(QStringLiteral("007"));
        window.lb_name->setText(QStringLiteral("สมศรี"));
        int n = 0;
        for (auto _ : state) {
            const QString id = lookedUpBooth(n++);
            window.edt_id->setText(id);
            state.PauseTiming();
            found = found && window.edt_location->text().startsWith(QStringLiteral("ตลาดสด"));
            window.edt_id->blockSignals(true);
            window.edt_id->clear();
            window.edt_id->blockSignals(false);
            state.ResumeTiming();
        }
    }
    plat::Database::closeAll();
    if (!found)
        state.SkipWithError("a booth was not found");
}

// The reference of both lookups: one indexed select of the booth's fields.
void BM_LookupReference(benchmark::State& state) {
    QTemporaryDir dir;
    ReferenceDb ref(dir.filePath(QStringLiteral("reference.sqlite")));
    const QList<ovex::FieldDef>& fields = mainFields(QStringLiteral("TbRouteDetail"));
    if (!ref.ok() || !ref.create(QStringLiteral("TbRouteDetail"), fields) ||
        !ref.raw().insertRows(QStringLiteral("TbRouteDetail"), fields, kRouteDetails, routeDetailValue) ||
        !ref.raw().exec(QStringLiteral("create index RefBooth on TbRouteDetail (BoothID)"))) {
        state.SkipWithError(qPrintable(ref.raw().error()));
        return;
    }
    QSqlQuery q(ref.raw().db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select Route_Name, BoothType, Location, Route_opt from TbRouteDetail where BoothID = ?"));
    int n = 0;
    bool found = true;
    for (auto _ : state) {
        q.bindValue(0, lookedUpBooth(n++));
        found = found && q.exec() && q.next() && !q.value(2).toString().isEmpty();
        q.finish();
    }
    if (!found)
        state.SkipWithError("a booth was not found");
}

// ---- Start-up to the sign-in ----

// In a child process: the program's start-up in a folder, ended the moment the sign-in window shows. Prints the
// peak memory of the process in KiB.
class SignInStop : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("TfrmLogin")) {
            // The peak of this process image (VmHWM); the rusage peak would carry the parent's over the exec.
            long peakKib = -1;
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:"))
                        peakKib = line.mid(6).trimmed().split(' ').value(0).toLong();
            }
            std::printf("peak_kib=%ld\n", peakKib);
            std::fflush(stdout);
            ::_exit(0);
        }
        return false;
    }
};

int StartupChild(int argc, char** argv, const QString& folder) {
    plat::Application app(argc, argv);
    SignInStop stop;
    app.installEventFilter(&stop);
    QDir::setCurrent(folder);
    // As the program starts: the layout brought up to date, then the windows.
    QString error;
    if (!ovex::installationExists(folder) || !ovex::upgradeInstallation(folder, &error)) {
        std::fprintf(stderr, "no usable installation in %s: %s\n", qPrintable(folder), qPrintable(error));
        return 2;
    }
    // The sign-in may come from the first turns of the message loop.
    if (ovex::startProgram(folder, ovex::makeMainEdition()))
        app.exec();
    std::fprintf(stderr, "the start-up ended without showing the sign-in\n");
    return 3;
}

void runStartups(benchmark::State& state, const Sizes& sizes) {
    BenchInstallation inst(sizes);
    if (!inst.ok()) {
        state.SkipWithError(qPrintable(inst.error()));
        return;
    }
    plat::Database::closeAll();
    double peakKib = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartupChildArg), inst.folder()});
        const bool finished = child.waitForFinished(120000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        if (!finished || child.exitCode() != 0 || !out.startsWith(QStringLiteral("peak_kib="))) {
            state.SkipWithError(qPrintable(QStringLiteral("the start-up did not reach the sign-in: ") +
                                           QString::fromLocal8Bit(child.readAllStandardError())));
            return;
        }
        const double peak = out.mid(9).trimmed().toDouble();
        if (peak <= 0) {
            state.SkipWithError("the start-up's peak memory could not be read");
            return;
        }
        peakKib = qMax(peakKib, peak);
    }
    state.counters["peak_MiB"] = peakKib / 1024.0;
}

void BM_Startup(benchmark::State& state) {
    runStartups(state, {10000, kRouteDetails, 1000});
}

void BM_StartupReference(benchmark::State& state) {
    runStartups(state, {0, 0, 0});
}

// ---- Route import ----

constexpr int kImportRows = 50000;

// A route workbook of n booth rows in the columns the import reads.
bool writeRouteWorkbook(const QString& path, int n) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Routes");
    for (int row = 0; row < n; ++row) {
        const QByteArray route = QStringLiteral("R%1").arg(row / 100 % 100, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray booth = boothId(row).toUtf8();
        const QByteArray location = QStringLiteral("ตลาดสด %1").arg(row).toUtf8();
        const auto r = static_cast<lxw_row_t>(row);
        worksheet_write_string(ws, r, 0, route.constData(), nullptr);     // A
        worksheet_write_string(ws, r, 2, booth.constData(), nullptr);     // C
        worksheet_write_string(ws, r, 6, "ตู้ นม", nullptr);                // G
        worksheet_write_string(ws, r, 12, "CIA372", nullptr);             // M
        worksheet_write_string(ws, r, 17, "สมชาย", nullptr);              // R
        worksheet_write_string(ws, r, 22, location.constData(), nullptr); // W
        worksheet_write_string(ws, r, 30, "ชั้น 1", nullptr);               // AE
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

const QString& importWorkbook() {
    static QTemporaryDir dir;
    static QString file;
    if (file.isEmpty() && dir.isValid()) {
        const QString path = dir.filePath(QStringLiteral("routes.xlsx"));
        if (writeRouteWorkbook(path, kImportRows))
            file = path;
    }
    return file;
}

void BM_RouteImport(benchmark::State& state) {
    const QString workbook = importWorkbook();
    if (workbook.isEmpty()) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    plat::MessageHook::clear();
    for (auto _ : state) {
        state.PauseTiming();
        auto inst = std::make_unique<BenchInstallation>(Sizes{});
        if (!inst->ok()) {
            state.SkipWithError(qPrintable(inst->error()));
            return;
        }
        inst->enter();
        qint64 stored = 0;
        QStringList messages;
        {
            TfrmRouthImport window;
            state.ResumeTiming();
            window.importFile(workbook);
            state.PauseTiming();
            messages = plat::MessageHook::texts();
            plat::MessageHook::clear();
        }
        plat::Database::closeAll();
        RawDb check(inst->mainFile());
        stored = check.count(QStringLiteral("TbRouteDetail"));
        if (stored != kImportRows || !messages.isEmpty()) {
            state.SkipWithError(qPrintable(
                QStringLiteral("%1 rows imported; %2").arg(stored).arg(messages.join(QStringLiteral(" / ")))));
            return;
        }
        inst.reset();
        state.ResumeTiming();
    }
}

// The reference: the workbook read by the platform's reader, the same seven columns inserted in one prepared
// transaction.
void BM_RouteImportReference(benchmark::State& state) {
    const QString workbook = importWorkbook();
    if (workbook.isEmpty()) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    const int columns[] = {0, 2, 6, 12, 17, 22, 30};
    const QList<ovex::FieldDef>& fields = mainFields(QStringLiteral("TbRouteDetail"));
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto ref = std::make_unique<ReferenceDb>(dir->filePath(QStringLiteral("reference.sqlite")));
        if (!ref->ok() || !ref->create(QStringLiteral("TbRouteDetail"), fields)) {
            state.SkipWithError(qPrintable(ref->raw().error()));
            return;
        }
        state.ResumeTiming();
        plat::SpreadsheetReader reader;
        if (!reader.read(workbook)) {
            state.SkipWithError(qPrintable(reader.errorString()));
            return;
        }
        const bool ok = ref->raw().insertRows(QStringLiteral("TbRouteDetail"), fields, reader.rowCount(),
                                              [&](int row, const QString& field) -> QVariant {
                                                  for (int i = 0; i < fields.size(); ++i)
                                                      if (fields.at(i).name == field)
                                                          return reader.cell(row, columns[i]);
                                                  return QVariant();
                                              });
        state.PauseTiming();
        if (!ok || ref->raw().count(QStringLiteral("TbRouteDetail")) != kImportRows) {
            state.SkipWithError("the reference import failed");
            return;
        }
        ref.reset();
        dir.reset();
        state.ResumeTiming();
    }
}

// ---- Route count sheet ----

constexpr int kSheetRows = 5000;

const QList<QVariantMap>& sheetRows() {
    static QList<QVariantMap> rows;
    if (rows.isEmpty()) {
        for (int n = 0; n < kSheetRows; ++n) {
            QVariantMap row;
            for (const ovex::FieldDef& f : ovex::countFields())
                row.insert(f.name, countValue(n, f.name));
            rows.append(row);
        }
    }
    return rows;
}

void BM_CountSheet(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    int pages = 0;
    bool written = true;
    for (auto _ : state) {
        const plat::ReportDocument doc = reports::buildRouteCountSheet(sheetRows(), QDate(2024, 1, 6));
        written = written && plat::writePdf(doc, pdf);
        pages = int(doc.pages.size());
    }
    if (!written || pages < 2 || QFileInfo(pdf).size() == 0)
        state.SkipWithError("the sheet was not written");
    state.counters["pages"] = pages;
}

// The reference: the same pages drawn straight with QPainter into a PDF, one call per item.
void BM_CountSheetReference(benchmark::State& state) {
    const plat::ReportDocument doc = reports::buildRouteCountSheet(sheetRows(), QDate(2024, 1, 6));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("reference.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        const double dotsPerMm = 300 / 25.4;
        bool first = true;
        QPainter painter;
        for (const plat::ReportPage& page : doc.pages) {
            writer.setPageSize(QPageSize(page.sizeMm, QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF());
            if (first) {
                painter.begin(&writer);
                first = false;
            } else {
                writer.newPage();
            }
            for (const plat::ReportItem& item : page.items) {
                const QRectF box(item.rect.left() * dotsPerMm, item.rect.top() * dotsPerMm,
                                 item.rect.width() * dotsPerMm, item.rect.height() * dotsPerMm);
                QPen pen(item.lineColor);
                pen.setWidthF(item.lineWidth / 72.0 * 300);
                painter.setPen(pen);
                switch (item.kind) {
                case plat::ReportItem::Line:
                    painter.drawLine(box.topLeft(), box.bottomRight());
                    break;
                case plat::ReportItem::Rect:
                    if (item.fill.isValid())
                        painter.fillRect(box, item.fill);
                    painter.drawRect(box);
                    break;
                case plat::ReportItem::Text: {
                    QFont font = item.fontFamily.isEmpty() ? QFont() : QFont(item.fontFamily);
                    font.setPointSizeF(item.fontSize);
                    font.setBold(item.bold);
                    painter.setFont(font);
                    painter.drawText(box, int(item.alignment) | (item.wordWrap ? Qt::TextWordWrap : 0), item.text);
                    if (item.frame != plat::ReportItem::NoFrame)
                        painter.drawRect(box);
                    break;
                }
                }
            }
        }
        painter.end();
    }
    if (QFileInfo(pdf).size() == 0)
        state.SkipWithError("the reference PDF was not written");
    state.counters["pages"] = double(doc.pages.size());
}

// ---- The table of ratios ----

struct Measured {
    double seconds = 0;
    double peakMib = 0;
    bool failed = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean")
                continue;
            Measured m;
            m.failed = run.error_occurred;
            m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto peak = run.counters.find("peak_MiB");
            if (peak != run.counters.end())
                m.peakMib = peak->second.value;
            std::string name = run.benchmark_name();
            const auto cut = name.find("/iterations");
            if (cut != std::string::npos)
                name.erase(cut);
            const auto real = name.find("/manual_time");
            if (real != std::string::npos)
                name.erase(real);
            const auto realTime = name.find("/real_time");
            if (realTime != std::string::npos)
                name.erase(realTime);
            results[name] = m;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Measured> results;
};

struct RatioRow {
    const char* work;
    const char* name;
    const char* reference;
    double goal;
    bool memory;
};

QString timeText(double seconds) {
    if (seconds >= 1)
        return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
    return QStringLiteral("%1 ms").arg(seconds * 1000, 0, 'f', seconds < 0.001 ? 3 : 1);
}

void printRatios(const std::map<std::string, Measured>& results) {
    const RatioRow rows[] = {
        {"One count, 0 earlier rows", "BM_Count/0", "BM_CountReference/0", 1.5, false},
        {"One count, 1,000 earlier rows", "BM_Count/1000", "BM_CountReference/1000", 1.5, false},
        {"One count, 10,000 earlier rows", "BM_Count/10000", "BM_CountReference/10000", 1.5, false},
        {"Booth lookup, 100,000 route details", "BM_BoothLookup", "BM_LookupReference", 3, false},
        {"Archive addition lookup per keystroke", "BM_ArchiveAdditionLookup", "BM_LookupReference", 3, false},
        {"Start-up to the sign-in (time)", "BM_Startup", "BM_StartupReference", 1.5, false},
        {"Start-up to the sign-in (peak memory)", "BM_Startup", "BM_StartupReference", 1.5, true},
        {"Route import, 50,000-row .xlsx", "BM_RouteImport", "BM_RouteImportReference", 2, false},
        {"Route count sheet, 5,000 rows", "BM_CountSheet", "BM_CountSheetReference", 1.5, false},
    };
    QTextStream out(stdout);
    out << "\n| Work | Measured | Reference | Ratio | Goal | |\n|---|---|---|---|---|---|\n";
    for (const RatioRow& row : rows) {
        const auto work = results.find(row.name);
        const auto ref = results.find(row.reference);
        if (work == results.end() || ref == results.end()) {
            out << "| " << row.work << " | not run | | | ≤ " << row.goal << " | |\n";
            continue;
        }
        if (work->second.failed || ref->second.failed) {
            out << "| " << row.work << " | failed | | | ≤ " << row.goal << " | see the error above |\n";
            continue;
        }
        const double a = row.memory ? work->second.peakMib : work->second.seconds;
        const double b = row.memory ? ref->second.peakMib : ref->second.seconds;
        const double ratio = b > 0 ? a / b : 0;
        const QString shownA = row.memory ? QStringLiteral("%1 MiB").arg(a, 0, 'f', 1) : timeText(a);
        const QString shownB = row.memory ? QStringLiteral("%1 MiB").arg(b, 0, 'f', 1) : timeText(b);
        out << "| " << row.work << " | " << shownA << " | " << shownB << " | " << QString::number(ratio, 'f', 2)
            << " | ≤ " << row.goal << " | " << (ratio <= row.goal ? "met" : "NOT MET") << " |\n";
    }
    out.flush();
}

void registerBenchmarks() {
    for (int earlier : {0, 1000, 10000}) {
        benchmark::RegisterBenchmark("BM_Count", BM_Count)
            ->Arg(earlier)
            ->Iterations(20)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_CountReference", BM_CountReference)
            ->Arg(earlier)
            ->Iterations(20)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_BoothLookup", BM_BoothLookup)
        ->Iterations(50)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ArchiveAdditionLookup", BM_ArchiveAdditionLookup)
        ->Iterations(20)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LookupReference", BM_LookupReference)
        ->Iterations(2000)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Startup", BM_Startup)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StartupReference", BM_StartupReference)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RouteImport", BM_RouteImport)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RouteImportReference", BM_RouteImportReference)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CountSheet", BM_CountSheet)
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CountSheetReference", BM_CountSheetReference)
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], kStartupChildArg) == 0)
        return StartupChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    // The windows are made but never shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    plat::Application app(argc, argv);
    ovex::installEdition(nullptr);
    // No box, sound or preview window stops a measurement: messages are recorded (and checked), sounds only
    // noted, previews dropped.
    plat::MessageHook::install();
    plat::Sound::setRecording(true);
    plat::setPreviewHook([](const plat::ReportDocument&) {});

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.results);
    benchmark::Shutdown();
    return 0;
}
