// The benchmark program. Every measured piece of program work runs beside a reference that does the same work
// directly (plain SQLite through Qt's SQL module, plain QPainter, plain Qt widgets, its own workbook parser: no
// class of the program), with the same data and the same durability (WAL, synchronous=FULL), in the same run on
// the same machine. The table printed at the end gives each work's time or peak memory as a multiple of its
// reference's and marks the goals that are not met.
//
// Installations of 1,000, 100,000 and 1,000,000 count rows (with 100,000 route details, an archive table and
// route sums of the same size) are built once per run by plain SQL and copied where a benchmark writes. Work
// whose memory is measured, or that must start from a fresh process, runs in a child process of this program
// (ovex_bench --child ...), which reports its own time and peak memory. Each benchmark checks that the work
// really happened (a stored row, a found booth, a page on the screen, a written file): a failed check marks
// the row as failed instead of printing a time for work that was not done.
//
//   ovex_bench                    every row; Google Benchmark's own options apply (--benchmark_filter=...)
//   ovex_bench --child MODE ...   internal: one measured run in a fresh process (see runChildMode)
//   OVEX_BENCH_KEEP=1             keeps the installations and names their folders
#include "bench/ChildReport.h"
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/RouteArchive.h"
#include "core/Schema.h"
#include "core/StartChecks.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "records/uOldReport.h"
#include "records/uRouteImport.h"
#include "records/uRoute_sum.h"
#include "reports/RouteCountSheet.h"
#include "shell/Startup.h"
#include "shell/uMain.h"

#include <benchmark/benchmark.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <array>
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
const char* const kChildArg = "--child";
// The sizes of every goal: count rows (and archive rows, route sums).
constexpr int kSizes[] = {1000, 100000, 1000000};
// The pause between two measured counts: the program's next booth waits this long for its fields to clear.
constexpr int kBetweenCountsMs = 100;

QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

using bench::basePeakKib;
using bench::markBase;
using bench::peakKib;
using bench::reportAndExit;

// ---- Plain SQLite ----

// A connection of our own to a database file, durable as the program's files are, closed with the object.
class RawDb {
public:
    explicit RawDb(const QString& file, bool durable = true) : m_name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_ok = db.open() && (!durable || (exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
                                          exec(QStringLiteral("PRAGMA synchronous=FULL"))));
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
    bool exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db());
        if (!q.prepare(sql)) {
            m_error = q.lastError().text() + QStringLiteral(" in ") + sql.left(200);
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (q.exec())
            return true;
        m_error = q.lastError().text() + QStringLiteral(" in ") + sql.left(200);
        return false;
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (q.exec() && q.next())
            return q.value(0);
        m_error = q.lastError().text();
        return QVariant();
    }
    qint64 count(const QString& table) {
        const QVariant v = value(QStringLiteral("select count(*) from \"%1\"").arg(table));
        return v.isValid() ? v.toLongLong() : -1;
    }
    QString error() const { return m_error; }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

QString boothId(int n) {
    return QStringLiteral("B%1").arg(n, 6, 10, QLatin1Char('0'));
}

QString sqlText(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The texts of every count row of route R01 (any field not named gets 0 or an empty text by its type).
const std::map<QString, QString>& countTexts() {
    static const std::map<QString, QString> texts = {{QStringLiteral("BoothType"), QStringLiteral("CAN")},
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
    return texts;
}

// The SQL expression of a count field for row i (0-based) of the fixture.
QString countExpression(const ovex::FieldDef& f) {
    if (f.name == QLatin1String("Index"))
        return QStringLiteral("i + 1");
    if (f.name == QLatin1String("BoothID")) {
        // Booths of every route but R01, whose booths the counts look up: a booth's first count of the job is
        // the room's usual case (a second one asks whether it is another bag).
        return QStringLiteral("printf('B%06d', i % %1 + 100 * (i % %1 / 100 % 100 = 1))").arg(kRouteDetails);
    }
    if (f.name == QLatin1String("Coin1") || f.name == QLatin1String("AmountCoin") || f.name == QLatin1String("Total"))
        return QStringLiteral("3");
    const auto it = countTexts().find(f.name);
    if (it != countTexts().end())
        return sqlText(it->second);
    return f.type == ovex::FieldType::Text ? QStringLiteral("''") : QStringLiteral("0");
}

// Fills table (of the count row fields) with rows 0..n-1 in one statement.
QString countRowsSql(const QString& table, int n) {
    QStringList names;
    QStringList values;
    for (const ovex::FieldDef& f : ovex::countFields()) {
        names << QStringLiteral("\"%1\"").arg(f.name);
        values << countExpression(f);
    }
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                          "INSERT INTO %2 (%3) SELECT %4 FROM n")
        .arg(n)
        .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString routeDetailsSql(int n) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                          "INSERT INTO TbRouteDetail (Route_Name, BoothID, BoothType, Series, Route_opt, Location, "
                          "\"From\") SELECT printf('R%02d', i / 100 % 100), printf('B%06d', i), 'CAN', 'CIA372', "
                          "'สมชาย', 'ตลาดสด ' || i, 'ชั้น 1' FROM n")
        .arg(n);
}

// The n-th booth looked up: booths of route R01, spread over the whole table.
QString lookedUpBooth(int n) {
    return boothId(100 + n % 100 + 10000 * (n / 100 % (kRouteDetails / 10000)));
}

bool copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QDir(from).relativeFilePath(file).prepend(QLatin1Char('/'));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// ---- Installations ----

// An installation filled to a size by plain SQL: rows count rows of route R01 (service and receive dates of the
// job, its bag receipt complete), 100,000 route details, archive table "1" holding the same rows and listed as
// archived today, and rows route sums of R01 that name that archive.
class Fixture {
public:
    explicit Fixture(int rows) : m_rows(rows) {
        // OVEX_BENCH_KEEP=1 keeps the installations, to run a child by hand (ovex_bench --child close FOLDER).
        if (qEnvironmentVariableIntValue("OVEX_BENCH_KEEP")) {
            m_dir.setAutoRemove(false);
            std::fprintf(stderr, "installation of %d rows: %s\n", rows, qPrintable(m_dir.path()));
        }
        plat::Database::closeAll();
        if (!m_dir.isValid() || !ovex::createInstallation(m_dir.path(), kAdmin, kAdminPassword, &m_error))
            return;
        m_mainFile = ovex::mainDatabaseFile(m_dir.path());
        m_archiveFile = ovex::archiveDatabaseFile(m_dir.path());
        plat::Database::closeAll();
        {
            RawDb archive(m_archiveFile, false);
            if (!archive.exec(ovex::createTableSql({QStringLiteral("1"), ovex::countFields(), {}}))) {
                m_error = archive.error();
                return;
            }
        }
        RawDb main(m_mainFile, false);
        const QStringList steps = {
            QStringLiteral("PRAGMA journal_mode=WAL"),
            QStringLiteral("BEGIN"),
            countRowsSql(QStringLiteral("Tbcount"), rows),
            routeDetailsSql(kRouteDetails),
            QStringLiteral("insert into TbBagRcv (Route_name, Pickup_date, Receive_date, Receive_num, Count_num, "
                           "Status, Bag_equ) values ('R01', '%1', '%2', %3, %3, 'not finish', 0)")
                .arg(kPickup, kReceive)
                .arg(rows),
            QStringLiteral("insert into TbMapeBoothType (BoothType, MapeName) values ('CAN', 'ตู้กระป๋อง')"),
            QStringLiteral("delete from Tbworking_route"),
            QStringLiteral("insert into Tbworking_route (Working_date, working_route) values ('%1', 'R01')")
                .arg(kPickup),
            QStringLiteral("insert into OldReport (Filename, Routename, Countdate) values ('1', 'R01', '%1')")
                .arg(today()),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO TbRoute_Sum (route_name, count_date, pick_date, coin1, total_coin, "
                           "Gran_total, File) SELECT 'R01', '%2', strftime('%Y/%m/%d', '%3', '+' || i || ' days'), "
                           "3, 3, 3, '1' FROM n")
                .arg(rows)
                .arg(kReceive, QString(kPickup).replace(QLatin1Char('/'), QLatin1Char('-'))),
            QStringLiteral("COMMIT"),
            QStringLiteral("ATTACH DATABASE '%1' AS arch").arg(QString(m_archiveFile).replace("'", "''")),
            QStringLiteral("PRAGMA arch.journal_mode=WAL"),
            QStringLiteral("INSERT INTO arch.\"1\" SELECT * FROM main.Tbcount"),
            QStringLiteral("DETACH DATABASE arch"),
            QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
        };
        for (const QString& sql : steps) {
            if (!main.exec(sql)) {
                m_error = main.error();
                return;
            }
        }
        m_ok = main.count(QStringLiteral("Tbcount")) == rows;
    }

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    int rows() const { return m_rows; }
    QString folder() const { return m_dir.path(); }
    QString mainFile() const { return m_mainFile; }
    QString archiveFile() const { return m_archiveFile; }

private:
    QTemporaryDir m_dir;
    int m_rows = 0;
    QString m_mainFile;
    QString m_archiveFile;
    bool m_ok = false;
    QString m_error;
};

// The installation of a size, built the first time it is asked for.
Fixture& fixture(int rows) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& slot = made[rows];
    if (!slot)
        slot = std::make_unique<Fixture>(rows);
    return *slot;
}

// A copy of an installation for work that writes, removed with the object.
class FixtureCopy {
public:
    explicit FixtureCopy(const Fixture& from) {
        plat::Database::closeAll();
        m_ok = from.ok() && m_dir.isValid() && copyFolder(from.folder(), m_dir.path());
        if (m_ok) {
            m_mainFile = QDir(m_dir.path()).filePath(QDir(from.folder()).relativeFilePath(from.mainFile()));
            m_archiveFile = QDir(m_dir.path()).filePath(QDir(from.folder()).relativeFilePath(from.archiveFile()));
        }
    }
    ~FixtureCopy() { plat::Database::closeAll(); }
    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path(); }
    QString mainFile() const { return m_mainFile; }
    QString archiveFile() const { return m_archiveFile; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_mainFile;
    QString m_archiveFile;
};

// Makes a folder the program's working folder, as the program finds it at start.
void enterFolder(const QString& folder) {
    plat::Database::closeAll();
    QDir::setCurrent(folder);
    plat::PlatformSettings::load(folder);
}

// ---- The program's state, as the tests set it up ----

// Answers every banknote-count dialog (the program's and the reference's) at once with one 100-baht note, as an
// operator pressing save would.
class CountDialogAnswerer : public QObject {
public:
    CountDialogAnswerer() { qApp->installEventFilter(this); }
    ~CountDialogAnswerer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            (watched->inherits("TInsert_BN") || watched->objectName() == QLatin1String("DirectNoteDialog"))) {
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

// Runs the event loop until it has nothing left to do now: what a window defers (its redraws, a grid's new row,
// the summary) is done; timers not yet due are left.
void runUntilIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int turn = 0; turn < 10000; ++turn) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
}

// The pause before the next count, with the event loop running, as in the room; then, if the program still has
// its last booth's fields to clear, until it has.
void pauseBetweenCounts(const std::function<bool()>& settled = {}) {
    QEventLoop loop;
    QTimer::singleShot(kBetweenCountsMs, &loop, &QEventLoop::quit);
    loop.exec();
    QElapsedTimer waited;
    waited.start();
    while (settled && !settled() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    runUntilIdle();
}

// The program's main window and data module as after a sign-in and a job start; shown on the screen when the
// work measured includes what the window shows.
void startProgramState(bool shown = false) {
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    frmMain->bindDataModule();
    DmQ740->DataModuleCreate();
    DmQ740->setCountDates(kPickup, kReceive);
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: 007"));
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: สมศรี"));
    frmMain->disp_receive_date->setCaption(QStringLiteral("วันที่Service:") + kPickup);
    frmMain->FServiceDate = kPickup;
    frmMain->FRouteInBagList = true;
    if (shown) {
        // Signed in already: the window's first showing takes up the running job (its box is recorded, and
        // dropped here: it belongs to the start, not to the work measured).
        frmMain->FLoginOK = true;
        frmMain->showAtStart();
        frmMain->FRouteInBagList = true;
        DmQ740->setCountDates(kPickup, kReceive);
    }
    // As in the program, the event loop has run once the window is up (the widgets polished, the grids laid out)
    // before the first booth comes: that work belongs to the start, not to the first count measured.
    runUntilIdle();
    plat::MessageHook::clear();
}

void stopProgramState() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
    plat::Database::closeAll();
}

QString frameBody(int c1, int c2, int c5, int c10) {
    QString a = QString::number(c1), b = QString::number(c2), c = QString::number(c5), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

// ---- Child processes ----

struct ChildResult {
    bool ok = false;
    double ms = 0;     // the child's own measure of its work
    double wallMs = 0; // the whole life of the child process
    double peakMib = 0;
    double addedMib = -1; // what the measured work added to the peak, when the child reports it
    QString error;
};

// Runs a measured child: this program in a child mode, or another program of the benchmark's (a reference).
ChildResult runChild(const QStringList& args, int timeoutMs = 300000, const QString& program = QString()) {
    ChildResult result;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    if (program.isEmpty())
        child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kChildArg)} + args);
    else
        child.start(program, args);
    const bool finished = child.waitForFinished(timeoutMs);
    result.wallMs = double(clock.nsecsElapsed()) / 1e6;
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QStringList words = out.trimmed().split(QLatin1Char(' '));
    if (!finished || child.exitCode() != 0 || words.size() < 2 || !words.at(0).startsWith(QStringLiteral("ms="))) {
        if (!finished)
            child.kill();
        result.error = QStringLiteral("child %1: %2 %3")
                           .arg(args.value(0), out, QString::fromLocal8Bit(child.readAllStandardError()).left(600));
        return result;
    }
    result.ms = words.at(0).mid(3).toDouble();
    result.peakMib = words.at(1).mid(9).toDouble() / 1024.0;
    if (words.size() > 2 && words.at(2).startsWith(QStringLiteral("base_kib=")))
        result.addedMib = result.peakMib - words.at(2).mid(9).toDouble() / 1024.0;
    result.ok = result.peakMib > 0;
    if (!result.ok)
        result.error = QStringLiteral("the child's peak memory could not be read");
    return result;
}

// Runs a child per iteration; the iteration's time is the child's own measure (or its whole life).
void runChildren(benchmark::State& state, const std::function<QStringList()>& args, bool wholeLife = false,
                 const QString& program = QString()) {
    double peak = 0;
    double added = -1;
    for (auto _ : state) {
        const ChildResult r = runChild(args(), 300000, program);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        state.SetIterationTime((wholeLife ? r.wallMs : r.ms) / 1000.0);
        peak = std::max(peak, r.peakMib);
        added = std::max(added, r.addedMib);
    }
    state.counters["peak_MiB"] = peak;
    if (added >= 0)
        state.counters["added_MiB"] = added;
}

// ---- The route count sheet drawn directly (the references of the preview and of the PDF) ----

// The sheet's pages drawn with QPainter from rows read straight from the database: the same headings, rules,
// cells, sums and page numbers at the same places and in the same fonts as the program's layout, with nothing
// measured (the bench's rows need no wrapping).
class DirectSheet {
public:
    static constexpr int kCells = 18;
    using Cells = std::array<QString, kCells>;
    static constexpr double kBottom = 210 - 6.6;

    DirectSheet(QPainter* painter, double dotsPerMm) : m_p(painter), m_d(dotsPerMm) {
        const int dpi = painter->device()->logicalDpiY();
        const double scale = dotsPerMm * 25.4 / (dpi > 0 ? dpi : 96);
        const QString thai = QStringLiteral("Loma");
        m_cell = font(thai, 9 * scale);
        m_type = font(thai, 8.25 * scale);
        m_caption = font(thai, 7.875 * scale);
        m_title = font(thai, 15 * scale, true);
        m_footer = font(QStringLiteral("Arial"), 8 * scale);
        m_pen = QPen(Qt::black, std::max(1.0, 0.5 / 72 * 25.4 * dotsPerMm));
        m_thick = QPen(Qt::black, std::max(1.0, 2.0 / 72 * 25.4 * dotsPerMm));
    }

    void startPage(int number, bool first, const QString& pickup, const QString& route, const QString& staff,
                   const QString& preparedOn) {
        m_number = number;
        m_p->setRenderHint(QPainter::Antialiasing, true);
        m_p->setRenderHint(QPainter::TextAntialiasing, true);
        m_p->setFont(m_title);
        text(6.9, 72.3, 0, QStringLiteral("รายงานสรุปการนับเหรียญ"), Qt::AlignLeft);
        m_p->setFont(m_cell);
        text(94.0, 122.8, 2.2, QStringLiteral("วันที่ไขเหรียญ"), Qt::AlignHCenter);
        text(123.7, 158.9, 2.2, pickup, Qt::AlignLeft);
        text(161.1, 190.0, 2.2, QStringLiteral("วันที่ปฏิบัติงาน"), Qt::AlignHCenter);
        text(190.2, 222.1, 2.8, preparedOn, Qt::AlignLeft);
        m_y = 11;
        if (first) {
            text(94.8, 115.9, m_y + 2.8, QStringLiteral("Routh"), Qt::AlignHCenter);
            text(117.3, 160.3, m_y + 2.8, route, Qt::AlignLeft);
            text(161.4, 195.8, m_y + 2.8, QStringLiteral("เจ้าหน้าที่ประจำ Routh"), Qt::AlignHCenter);
            text(196.9, 239.9, m_y + 2.8, staff, Qt::AlignLeft);
            m_y += 14.4;
        }
        columnHeader();
    }

    bool rowFits() const { return m_y + 6.4 <= kBottom + 1e-6; }
    bool fits(double height) const { return m_y + height <= kBottom + 1e-6; }

    void row(const Cells& cells) {
        m_p->setPen(m_pen);
        for (double x : kBounds)
            line(x, m_y, x, m_y + 6.4);
        line(6.4, m_y, 288.7, m_y);
        line(6.4, m_y + 6.4, 288.7, m_y + 6.4);
        m_p->setFont(m_cell);
        for (int c = 0; c < 5; ++c) {
            const double left = c == 4 ? 66.0 : kBounds[size_t(c)] + 0.5;
            const double right = c == 4 ? 154.7 : kBounds[size_t(c) + 1] - 0.5;
            if (c == 3)
                m_p->setFont(m_type);
            text(left, right, m_y + 0.3, cells[size_t(c)], c == 3 || c == 4 ? Qt::AlignLeft : Qt::AlignHCenter);
            if (c == 3)
                m_p->setFont(m_cell);
        }
        for (int c = 5; c < kCells; ++c)
            text(kBounds[size_t(c)] + 0.5, kBounds[size_t(c) + 1] - 0.5, m_y + 1.1, cells[size_t(c)], Qt::AlignRight);
        m_y += 6.4;
    }

    void columnSums(const std::array<qint64, 9>& sums) {
        static const int faces[9] = {1, 2, 5, 10, 20, 50, 100, 500, 1000};
        m_p->setPen(m_pen);
        for (double y : {0.3, 7.2, 13.9})
            line(92.3, m_y + y, 237.9, m_y + y);
        line(92.3, m_y + 0.3, 92.3, m_y + 13.9);
        for (int c = 5; c <= 14; ++c)
            line(kBounds[size_t(c)], m_y + 0.3, kBounds[size_t(c)], m_y + 13.9);
        m_p->setFont(m_cell);
        text(99.8, 141.2, m_y + 1.9, QStringLiteral("รวมจำนวนเหรียญ - ธนบัตร"), Qt::AlignLeft);
        text(99.8, 141.2, m_y + 7.8, QStringLiteral("รวมจำนวนเงิน (บาท)"), Qt::AlignLeft);
        for (int i = 0; i < 9; ++i) {
            const double left = kBounds[size_t(5 + i)] + 0.5, right = kBounds[size_t(6 + i)] - 0.5;
            text(left, right, m_y + 1.9, number(sums[size_t(i)]), Qt::AlignRight);
            text(left, right, m_y + 8.9, number(sums[size_t(i)] * faces[i]), Qt::AlignRight);
        }
        m_y += 14.7;
    }

    void totals(qint64 notes, qint64 coins, qint64 total) {
        const QString labels[3] = {QStringLiteral("รวมมูลค่าธนบัตร"), QStringLiteral("รวมูลค่าเงินเหรียญ"),
                                   QStringLiteral("รวมทั้งสิ้น")};
        const qint64 amounts[3] = {notes, coins, total};
        const double tops[3] = {1.9, 8.0, 14.1};
        m_p->setFont(m_cell);
        for (int i = 0; i < 3; ++i) {
            text(20.8, 51.9, m_y + tops[i], labels[i], Qt::AlignLeft);
            text(51.9, 74.9, m_y + tops[i], number(amounts[i]) + QStringLiteral(".00"), Qt::AlignHCenter);
            text(79.9, 95.0, m_y + tops[i], QStringLiteral("บาท"), Qt::AlignLeft);
        }
        const QString dots(45, QLatin1Char('.'));
        text(120.0, 206.0, m_y + 3.3, QStringLiteral("ลงชื่อ ") + dots + QStringLiteral(" เจ้าหน้าที่ประจำเครื่องนับ"),
             Qt::AlignLeft);
        text(208.0, 288.7, m_y + 3.3, QStringLiteral("ลงชื่อ ") + dots + QStringLiteral(" ผู้ตรวจสอบ"), Qt::AlignLeft);
        text(128.0, 206.0, m_y + 10.8, QStringLiteral("(") + dots + QStringLiteral(")"), Qt::AlignLeft);
        text(216.0, 288.7, m_y + 10.8, QStringLiteral("(") + dots + QStringLiteral(")"), Qt::AlignLeft);
        m_y += 36;
    }

    void endPage() {
        const QRectF box = rect(6.1, kBottom, 287.8, 210);
        m_p->fillRect(box, Qt::white);
        m_p->setFont(m_footer);
        m_p->setPen(Qt::black);
        m_p->drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("Page %1").arg(m_number));
        m_p->setPen(m_thick);
        m_p->drawLine(box.topLeft(), box.topRight());
    }

    static QString number(qint64 value) { return QLocale(QLocale::English).toString(value); }

private:
    static constexpr std::array<double, 19> kBounds = {6.4,   14.7,  29.9,  43.0,  65.4,  141.2, 152.0,
                                                       162.8, 173.6, 184.4, 195.5, 206.3, 217.4, 227.9,
                                                       237.9, 248.7, 260.4, 275.6, 288.4};

    static QFont font(const QString& family, double points, bool bold = false) {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    QRectF rect(double x1, double y1, double x2, double y2) const {
        return QRectF(x1 * m_d, y1 * m_d, (x2 - x1) * m_d, (y2 - y1) * m_d);
    }
    void line(double x1, double y1, double x2, double y2) {
        m_p->drawLine(QPointF(x1 * m_d, y1 * m_d), QPointF(x2 * m_d, y2 * m_d));
    }
    void text(double x1, double x2, double y, const QString& value, Qt::Alignment alignment) {
        m_p->setPen(Qt::black);
        m_p->drawText(rect(x1, y, x2, y + 5.5), int(alignment | Qt::AlignTop) | Qt::TextWordWrap, value);
    }
    void columnHeader() {
        const double y = m_y;
        m_p->setPen(m_pen);
        line(6.7, y + 1.1, 288.7, y + 1.1);
        line(6.4, y + 18.9, 288.7, y + 18.9);
        for (double x : {6.4, 14.7, 29.9, 43.0, 65.4, 141.2, 184.4, 237.9, 248.7, 260.4, 275.6, 288.4})
            line(x, y, x, y + 19.1);
        line(141.2, y + 13.3, 237.9, y + 13.3);
        for (double x : {152.0, 162.8, 173.6, 195.5, 206.3, 217.4, 227.9})
            line(x, y + 13.6, x, y + 19.1);
        m_p->setFont(m_cell);
        text(143.6, 177.7, y + 2.8, QStringLiteral("เหรียญดี\n(เหรียญ)"), Qt::AlignHCenter);
        text(198.2, 217.4, y + 2.8, QStringLiteral("ธนบัตรดี\n(ใบ)"), Qt::AlignHCenter);
        static const char* const faces[9] = {"1", "2", "5", "10", "20", "50", "100", "500", "1000"};
        for (int i = 0; i < 9; ++i)
            text(kBounds[size_t(5 + i)], kBounds[size_t(6 + i)], y + 13.9, QLatin1String(faces[i]), Qt::AlignHCenter);
        const QString values[4] = {QStringLiteral("มูลค่า\nเหรียญ"), QStringLiteral("มูลค่า\nธนบัตร"),
                                   QStringLiteral("มูลค่า\nรวม"), QStringLiteral("ปรับยอด")};
        for (int i = 0; i < 4; ++i)
            text(kBounds[size_t(14 + i)], kBounds[size_t(15 + i)], y + 7.8, values[i], Qt::AlignHCenter);
        text(6.4, 14.7, y + 10.3, QStringLiteral("ลำดับ"), Qt::AlignLeft);
        m_p->setFont(m_caption);
        text(15.2, 29.4, y + 10.3, QStringLiteral("หมายเลขตู้"), Qt::AlignHCenter);
        m_p->setFont(m_cell);
        text(29.9, 43.0, y + 10.3, QStringLiteral("ROUTE"), Qt::AlignHCenter);
        text(43.8, 57.9, y + 10.3, QStringLiteral("ประเภทตู้"), Qt::AlignHCenter);
        text(104.3, 126.2, y + 10.3, QStringLiteral("สถานที่ติดตั้ง"), Qt::AlignHCenter);
        m_y += 19.1;
    }

    QPainter* m_p;
    double m_d;
    double m_y = 0;
    int m_number = 1;
    QFont m_cell, m_type, m_caption, m_title, m_footer;
    QPen m_pen, m_thick;
};

// The sheet's fields read straight from a count table, in table order.
const char* const kSheetSelect =
    "select \"Index\", BoothID, Route_Name, BoothType, Location, Coin1, Coin2, Coin5, Coin10, BN20, BN50, BN100, "
    "BN500, BN1000, AmountCoin, AmountBN, Total, Adj, Pickup_Date, Route_OptName from \"%1\" order by rowid";

DirectSheet::Cells cellsOf(const QSqlQuery& q) {
    DirectSheet::Cells cells;
    for (int c = 0; c < 5; ++c)
        cells[size_t(c)] = q.value(c).toString();
    for (int c = 5; c < DirectSheet::kCells; ++c)
        cells[size_t(c)] = DirectSheet::number(q.value(c).toLongLong());
    return cells;
}

// The whole sheet of a count table drawn straight into a PDF: rows read once, in order, page after page.
bool writeSheetPdfDirectly(QSqlDatabase db, const QString& table, const QString& path, int* pages) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kSheetSelect).arg(table)))
        return false;
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double dpm = writer.logicalDpiX() / 25.4;
    DirectSheet sheet(&painter, dpm);
    const QString preparedOn = today();
    std::array<qint64, 9> sums{};
    qint64 coins = 0, notes = 0, total = 0;
    int page = 1;
    bool more = q.next();
    const QString pickup = more ? q.value(18).toString() : QString();
    sheet.startPage(page, true, pickup, more ? q.value(2).toString() : QString(),
                    more ? q.value(19).toString() : QString(), preparedOn);
    auto nextPage = [&](const QString& pickupNow) {
        sheet.endPage();
        writer.newPage();
        sheet.startPage(++page, false, pickupNow, QString(), QString(), preparedOn);
    };
    for (; more; more = q.next()) {
        if (!sheet.rowFits())
            nextPage(q.value(18).toString());
        for (int i = 0; i < 9; ++i)
            sums[size_t(i)] += q.value(5 + i).toLongLong();
        coins += q.value(14).toLongLong();
        notes += q.value(15).toLongLong();
        total += q.value(16).toLongLong();
        sheet.row(cellsOf(q));
    }
    if (!sheet.fits(14.7))
        nextPage(pickup);
    sheet.columnSums(sums);
    if (!sheet.fits(36))
        nextPage(pickup);
    sheet.totals(notes, coins, total);
    sheet.endPage();
    *pages = page;
    return painter.end();
}

// One page of the sheet on the screen, drawn directly; the child's clock stops when it has been drawn.
class DirectPageWidget : public QWidget {
public:
    DirectPageWidget(QList<DirectSheet::Cells> rows, const QString& pickup, const QString& route, const QString& staff,
                     QElapsedTimer* clock)
        : m_rows(std::move(rows)), m_pickup(pickup), m_route(route), m_staff(staff), m_clock(clock) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const double dpm = (width() - 2 * 12 - 20) / 297.0; // the page across the window, as "Page width" shows it
        painter.translate(12, 12);
        painter.fillRect(QRectF(0, 0, 297 * dpm, 210 * dpm), Qt::white);
        DirectSheet sheet(&painter, dpm);
        sheet.startPage(1, true, m_pickup, m_route, m_staff, today());
        for (const DirectSheet::Cells& cells : m_rows)
            if (sheet.rowFits())
                sheet.row(cells);
        sheet.endPage();
        painter.end();
        reportAndExit(double(m_clock->nsecsElapsed()) / 1e6);
    }

private:
    QList<DirectSheet::Cells> m_rows;
    QString m_pickup, m_route, m_staff;
    QElapsedTimer* m_clock;
};

QSize previewSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 700);
    return QSize(int(area.width() * 0.85), int(area.height() * 0.85));
}

// ---- Child modes ----

// The program's route close in a fresh process, up to the first page of its count sheet drawn in the preview.
class FirstPageStop : public QObject {
public:
    explicit FirstPageStop(const QElapsedTimer* clock) : m_clock(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("ReportPageView")) {
            // Drawn here, so that the clock stops when the page is on the screen.
            static_cast<QObject*>(watched)->event(event);
            reportAndExit(double(m_clock->nsecsElapsed()) / 1e6);
        }
        return false;
    }

private:
    const QElapsedTimer* m_clock;
};

int childRouteClose(int argc, char** argv, const QString& folder) {
    plat::Application app(argc, argv);
    ovex::installEdition(nullptr);
    plat::MessageHook::install();
    plat::Sound::setRecording(true);
    enterFolder(folder);
    startProgramState();
    markBase();
    QElapsedTimer clock;
    FirstPageStop stop(&clock);
    app.installEventFilter(&stop);
    clock.start();
    frmMain->btn_printClick();
    std::fprintf(stderr, "the route close showed no sheet: %s\n",
                 qPrintable(plat::MessageHook::texts().join(QStringLiteral(" / "))));
    return 3;
}

// The same work directly: the job's receipt marked finished in one durable transaction, the first page's rows
// read with one select and drawn on a window of the preview's size.
int showFirstPageDirectly(QApplication& app, QSqlDatabase db, const QString& table, QElapsedTimer* clock);

int childRouteCloseReference(int argc, char** argv, const QString& mainFile) {
    QApplication app(argc, argv);
    RawDb db(mainFile);
    if (!db.ok())
        return 2;
    QElapsedTimer clock;
    clock.start();
    QSqlQuery last(db.db());
    if (!last.exec(QStringLiteral("select Pickup_Date, RCV_Date, Route_Name, Route_OptName from Tbcount "
                                  "order by rowid desc limit 1")) ||
        !last.next())
        return 3;
    const QString pickup = last.value(0).toString();
    if (!db.db().transaction() ||
        !db.exec(QStringLiteral("update TbBagRcv set Bag_equ = 1, Status = 'finish' where Pickup_date = ? and "
                                "Receive_date = ? and Route_name = ? and Receive_num = Count_num"),
                 {pickup, last.value(1), last.value(2)}) ||
        !db.db().commit())
        return 4;
    return showFirstPageDirectly(app, db.db(), QStringLiteral("Tbcount"), &clock);
}

// The first page of the sheet of a count table drawn directly: its rows read with one select.
int showFirstPageDirectly(QApplication& app, QSqlDatabase db, const QString& table, QElapsedTimer* clock) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kSheetSelect).arg(table) + QStringLiteral(" limit 30")))
        return 5;
    QList<DirectSheet::Cells> rows;
    QString route, staff, firstPickup;
    while (q.next()) {
        if (rows.isEmpty()) {
            route = q.value(2).toString();
            staff = q.value(19).toString();
            firstPickup = q.value(18).toString();
        }
        rows.append(cellsOf(q));
    }
    DirectPageWidget window(rows, firstPickup, route, staff, clock);
    window.resize(previewSize());
    window.show();
    app.exec();
    return 6;
}

// The archive report window's "Print" on the archive listed today, up to the first page drawn in the preview.
int childArchiveSheet(int argc, char** argv, const QString& folder) {
    plat::Application app(argc, argv);
    ovex::installEdition(nullptr);
    plat::MessageHook::install();
    enterFolder(folder);
    TfrmOldReport window;
    window.d1->setDate(QDate::currentDate());
    window.d2->setDate(QDate::currentDate());
    window.RzBitBtn2Click();
    markBase();
    QElapsedTimer clock;
    FirstPageStop stop(&clock);
    app.installEventFilter(&stop);
    clock.start();
    window.RzBitBtn1Click();
    std::fprintf(stderr, "the archive report showed no sheet: %s\n",
                 qPrintable(plat::MessageHook::texts().join(QStringLiteral(" / "))));
    return 3;
}

int childArchiveSheetReference(int argc, char** argv, const QString& archiveFile) {
    QApplication app(argc, argv);
    RawDb db(archiveFile);
    if (!db.ok())
        return 2;
    QElapsedTimer clock;
    clock.start();
    return showFirstPageDirectly(app, db.db(), QStringLiteral("1"), &clock);
}

// The program's start-up in a folder, ended the moment the sign-in window (a class or an object name) shows.
class SignInStop : public QObject {
public:
    explicit SignInStop(const char* name) : m_name(name) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            (watched->inherits(m_name) || watched->objectName() == QLatin1String(m_name)))
            reportAndExit(0);
        return false;
    }

private:
    const char* m_name;
};

// The program's own start, as its executable runs it, in the installation's folder; the child ends when the
// sign-in shows. A box shown instead (a start refused) is recorded and ends the start.
int childStartup(int argc, char** argv, const QString& folder) {
    QDir::setCurrent(folder);
    qAddPreRoutine([] {
        plat::MessageHook::install();
        auto* stop = new SignInStop("TfrmLogin");
        stop->setParent(qApp);
        qApp->installEventFilter(stop);
    });
    const int result = ovex::runProgram(argc, argv, ovex::makeMainEdition());
    std::fprintf(stderr, "the start-up in %s ended (%d) without showing the sign-in: %s\n", qPrintable(folder), result,
                 qPrintable(plat::MessageHook::texts().join(QStringLiteral(" / "))));
    return result == 0 ? 3 : 2;
}

// The program's route import of a workbook into an empty installation.
int childImport(int argc, char** argv, const QString& folder, const QString& workbook, int rows) {
    plat::Application app(argc, argv);
    ovex::installEdition(nullptr);
    plat::MessageHook::install();
    enterFolder(folder);
    QElapsedTimer clock;
    double ms = 0;
    {
        TfrmRouthImport window;
        clock.start();
        window.importFile(workbook);
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    plat::Database::closeAll();
    RawDb check(ovex::mainDatabaseFile(folder), false);
    const qint64 stored = check.count(QStringLiteral("TbRouteDetail"));
    if (stored != rows) {
        std::fprintf(stderr, "%lld rows imported: %s\n", static_cast<long long>(stored),
                     qPrintable(plat::MessageHook::texts().join(QStringLiteral(" / "))));
        return 3;
    }
    reportAndExit(ms);
}

// A streaming reader of the first sheet of a workbook: the shared strings kept, the sheet read cell by cell.
class DirectSheetReader {
public:
    explicit DirectSheetReader(const QString& path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~DirectSheetReader() {
        if (m_zip)
            unzClose(m_zip);
    }
    bool ok() const { return m_zip != nullptr; }

    bool readSharedStrings() {
        if (unzLocateFile(m_zip, "xl/sharedStrings.xml", 0) != UNZ_OK)
            return true; // every string inline
        QXmlStreamReader xml;
        QString current;
        bool inItem = false;
        return readEntry(&xml, [&] {
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (inItem && xml.isCharacters()) {
                current += xml.text();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
                m_strings.append(current);
                inItem = false;
            }
        });
    }

    // Calls row(cells) for every row, cells by column number (0 for A).
    bool readRows(const std::function<void(const QHash<int, QString>&)>& row) {
        if (unzLocateFile(m_zip, "xl/worksheets/sheet1.xml", 0) != UNZ_OK)
            return false;
        QXmlStreamReader xml;
        QHash<int, QString> cells;
        int column = -1;
        QString type;
        bool inValue = false;
        QString value;
        return readEntry(&xml, [&] {
            if (xml.isStartElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("row")) {
                    cells.clear();
                } else if (name == QLatin1String("c")) {
                    const QStringView ref = xml.attributes().value(QLatin1String("r"));
                    column = 0;
                    for (QChar ch : ref) {
                        if (!ch.isLetter())
                            break;
                        column = column * 26 + (ch.toUpper().unicode() - 'A' + 1);
                    }
                    --column;
                    type = xml.attributes().value(QLatin1String("t")).toString();
                    value.clear();
                } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                    inValue = true;
                }
            } else if (inValue && xml.isCharacters()) {
                value += xml.text();
            } else if (xml.isEndElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("v") || name == QLatin1String("t")) {
                    inValue = false;
                } else if (name == QLatin1String("c")) {
                    cells.insert(column, type == QLatin1String("s") ? m_strings.value(value.toInt()) : value);
                } else if (name == QLatin1String("row")) {
                    row(cells);
                }
            }
        });
    }

private:
    bool readEntry(QXmlStreamReader* xml, const std::function<void()>& onToken) {
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buffer[1 << 16];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            xml->addData(QByteArray::fromRawData(buffer, n));
            while (!xml->atEnd()) {
                xml->readNext();
                if (xml->error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    break;
                if (xml->hasError()) {
                    unzCloseCurrentFile(m_zip);
                    return false;
                }
                onToken();
            }
        }
        unzCloseCurrentFile(m_zip);
        return n == 0;
    }

    unzFile m_zip;
    QStringList m_strings;
};

// The same import directly: the workbook parsed as a stream, the seven columns inserted by one prepared
// statement in one durable transaction.
int childImportReference(int argc, char** argv, const QString& mainFile, const QString& workbook, int rows) {
    QCoreApplication app(argc, argv);
    RawDb db(mainFile);
    if (!db.ok())
        return 2;
    QElapsedTimer clock;
    clock.start();
    DirectSheetReader reader(workbook);
    if (!reader.ok() || !reader.readSharedStrings())
        return 3;
    const int columns[] = {0, 2, 6, 12, 17, 22, 30}; // A, C, G, M, R, W, AE
    QSqlQuery insert(db.db());
    if (!db.db().transaction() ||
        !insert.prepare(QStringLiteral("insert into TbRouteDetail (Route_Name, BoothID, BoothType, Series, "
                                       "Route_opt, Location, \"From\") values (?, ?, ?, ?, ?, ?, ?)")))
        return 4;
    bool ok = true;
    const bool read = reader.readRows([&](const QHash<int, QString>& cells) {
        for (int i = 0; i < 7; ++i)
            insert.bindValue(i, cells.value(columns[i]));
        ok = ok && insert.exec();
    });
    if (!read || !ok || !db.db().commit())
        return 5;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (db.count(QStringLiteral("TbRouteDetail")) != rows)
        return 6;
    reportAndExit(ms);
}

int runChildMode(int argc, char** argv) {
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString a = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString b = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const int n = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 0;
    if (mode == QLatin1String("close"))
        return childRouteClose(argc, argv, a);
    if (mode == QLatin1String("close-ref"))
        return childRouteCloseReference(argc, argv, a);
    if (mode == QLatin1String("archive-sheet"))
        return childArchiveSheet(argc, argv, a);
    if (mode == QLatin1String("archive-sheet-ref"))
        return childArchiveSheetReference(argc, argv, a);
    if (mode == QLatin1String("startup"))
        return childStartup(argc, argv, a);
    if (mode == QLatin1String("import"))
        return childImport(argc, argv, a, b, n);
    if (mode == QLatin1String("import-ref"))
        return childImportReference(argc, argv, a, b, n);
    std::fprintf(stderr, "unknown child mode %s\n", argv[2]);
    return 1;
}

// ---- Route close: the count sheet ----

// From the route close to the first page of its count sheet drawn in the preview, in a fresh process. The close
// writes (the receipt finished, a route sum, the archive due), so it runs on a copy: the shared installation
// stays as the other measurements expect it.
void BM_RouteClosePreview(benchmark::State& state) {
    FixtureCopy copy(fixture(int(state.range(0))));
    if (!copy.ok()) {
        state.SkipWithError("the installation could not be copied");
        return;
    }
    runChildren(state, [&copy] { return QStringList{QStringLiteral("close"), copy.folder()}; });
}

void BM_RouteClosePreviewReference(benchmark::State& state) {
    FixtureCopy copy(fixture(int(state.range(0))));
    if (!copy.ok()) {
        state.SkipWithError("the installation could not be copied");
        return;
    }
    runChildren(state, [&copy] { return QStringList{QStringLiteral("close-ref"), copy.mainFile()}; });
}

// The archive report window's sheet of an archive, from "Print" to its first page drawn, in a fresh process.
void BM_ArchiveSheetPreview(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    plat::Database::closeAll();
    runChildren(state, [&f] { return QStringList{QStringLiteral("archive-sheet"), f.folder()}; });
}

void BM_ArchiveSheetPreviewReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    plat::Database::closeAll();
    runChildren(state, [&f] { return QStringList{QStringLiteral("archive-sheet-ref"), f.archiveFile()}; });
}

// The first PDF a process writes also loads the fonts at the writer's resolution and fills the shaper's and the
// writer's caches, which the side measured second then finds ready. Each side of a small sheet therefore writes
// one sheet untimed first, so that both are measured alike; a large one dwarfs that cost.
bool warmUpPdf(const benchmark::State& state) {
    return state.range(0) <= 10000;
}

// Every page of the sheet of the job's count rows written to a PDF, the rows read from the count table.
void BM_SheetPdf(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    QTemporaryDir dir;
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    enterFolder(f.folder());
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    int pages = 0;
    const auto write = [&pdf, &pages] {
        plat::Table counts(plat::kMainAlias, QStringLiteral("Tbcount"));
        counts.open();
        const std::shared_ptr<plat::ReportPages> sheet = reports::prepareRouteCountSheet(&counts, QDate::currentDate());
        pages = sheet->pageCount();
        return plat::writePdf(*sheet, pdf);
    };
    bool written = warmUpPdf(state) ? write() : true;
    for (auto _ : state)
        written = write() && written;
    plat::Database::closeAll();
    if (!written || pages < 2 || QFileInfo(pdf).size() == 0)
        state.SkipWithError("the sheet was not written");
    state.counters["pages"] = pages;
}

void BM_SheetPdfReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    QTemporaryDir dir;
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    plat::Database::closeAll();
    RawDb db(f.mainFile());
    const QString pdf = dir.filePath(QStringLiteral("reference.pdf"));
    int pages = 0;
    bool written = db.ok();
    if (written && warmUpPdf(state))
        written = writeSheetPdfDirectly(db.db(), QStringLiteral("Tbcount"), pdf, &pages);
    for (auto _ : state)
        written = written && writeSheetPdfDirectly(db.db(), QStringLiteral("Tbcount"), pdf, &pages);
    if (!written || QFileInfo(pdf).size() == 0)
        state.SkipWithError("the reference PDF was not written");
    state.counters["pages"] = pages;
}

// ---- Route close: the archive copy ----

void BM_ArchiveCopy(benchmark::State& state) {
    const int rows = int(state.range(0));
    FixtureCopy copy(fixture(rows));
    if (!copy.ok()) {
        state.SkipWithError("the installation could not be copied");
        return;
    }
    enterFolder(copy.folder());
    plat::MessageHook::clear();
    startProgramState();
    for (auto _ : state) {
        // The close records the archive as due in its own commit; only the archive itself is measured.
        state.PauseTiming();
        {
            plat::Transaction close(plat::kMainAlias);
            ovex::noteArchiveDue({QStringLiteral("R01"), today(), true});
            close.commit();
        }
        state.ResumeTiming();
        frmMain->save_old_report();
    }
    const int number = frmMain->FReportFileNo;
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    RawDb check(copy.archiveFile(), false);
    const qint64 stored = check.count(QString::number(number));
    if (stored != rows || !messages.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("archive table %1 holds %2 rows; %3")
                                           .arg(number)
                                           .arg(stored)
                                           .arg(messages.join(QStringLiteral(" / ")))));
}

// The same archive directly: in one durable transaction, the index entry looked up, the archive table made
// again by one insert ... select across the attached archive file, the last route sum given its number.
void BM_ArchiveCopyReference(benchmark::State& state) {
    const int rows = int(state.range(0));
    FixtureCopy copy(fixture(rows));
    RawDb db(copy.mainFile());
    if (!copy.ok() || !db.ok() || !db.exec(QStringLiteral("ATTACH DATABASE ? AS arch"), {copy.archiveFile()}) ||
        !db.exec(QStringLiteral("PRAGMA arch.journal_mode=WAL")) ||
        !db.exec(QStringLiteral("PRAGMA arch.synchronous=FULL"))) {
        state.SkipWithError(qPrintable(db.error()));
        return;
    }
    QStringList columns;
    {
        QSqlQuery info(db.db());
        info.exec(QStringLiteral("PRAGMA main.table_info(Tbcount)"));
        while (info.next())
            columns << QStringLiteral("\"%1\" %2").arg(info.value(1).toString(), info.value(2).toString());
    }
    QString number;
    bool ok = true;
    for (auto _ : state) {
        ok = ok && db.db().transaction();
        number = db.value(QStringLiteral("select Filename from OldReport where Routename = ? and Countdate = ?"),
                          {QStringLiteral("R01"), today()})
                     .toString();
        ok = ok && !number.isEmpty() && db.exec(QStringLiteral("DROP TABLE IF EXISTS arch.\"%1\"").arg(number)) &&
             db.exec(QStringLiteral("CREATE TABLE arch.\"%1\" (%2)").arg(number, columns.join(QStringLiteral(", ")))) &&
             db.exec(QStringLiteral("INSERT INTO arch.\"%1\" SELECT * FROM main.Tbcount").arg(number)) &&
             db.exec(QStringLiteral("UPDATE TbRoute_Sum SET File = ? WHERE rowid = (SELECT max(rowid) FROM "
                                    "TbRoute_Sum)"),
                     {number}) &&
             db.db().commit();
    }
    if (!ok || db.count(QStringLiteral("Tbcount")) != rows ||
        db.value(QStringLiteral("select count(*) from arch.\"%1\"").arg(number)).toInt() != rows)
        state.SkipWithError(qPrintable(QStringLiteral("the reference archive failed: ") + db.error()));
}

// ---- A count with its booth lookup ----

// The job's receipt expects more bags than will ever be counted here, so no count completes the route; the
// slip printer is a pseudo-terminal.
bool prepareCounting(FixtureCopy& copy, SlipPrinter& printer, QString* error) {
    RawDb db(copy.mainFile(), false);
    if (!db.exec(QStringLiteral("update TbBagRcv set Receive_num = 10000000")) ||
        !db.exec(QStringLiteral("update TbComStatus set Q740 = 0, KEYPAD = 0, PRINTER = 1"))) {
        *error = db.error();
        return false;
    }
    plat::IniFile ovexIni(copy.path(QStringLiteral("ovex.ini")));
    ovexIni.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), printer.devicePath());
    plat::IniFile ports(copy.path(QStringLiteral("Q740.ini")));
    ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("No"), 2);
    ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Baudrate"), 7);
    ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Data"), 4);
    ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("StopBit"), 0);
    ports.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Parity"), 0);
    return true;
}

// The three indexed selects of a booth lookup: the booth's route details, its route's receipt of the service
// day, the name of its booth type.
class DirectLookup {
public:
    explicit DirectLookup(QSqlDatabase db) : m_detail(db), m_receipt(db), m_type(db) {
        QSqlQuery index(db);
        m_ok = index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RefBooth ON TbRouteDetail (BoothID)")) &&
               index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RefReceipt ON TbBagRcv (Route_name, "
                                         "Pickup_date)")) &&
               index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RefType ON TbMapeBoothType (BoothType)"));
        for (QSqlQuery* q : {&m_detail, &m_receipt, &m_type})
            q->setForwardOnly(true);
        m_ok = m_ok &&
               m_detail.prepare(QStringLiteral("select Route_Name, BoothType, Location, Route_opt from TbRouteDetail "
                                               "where BoothID = ?")) &&
               m_receipt.prepare(QStringLiteral("select rowid, Receive_num from TbBagRcv where Route_name = ? and "
                                                "Pickup_date = ?")) &&
               m_type.prepare(QStringLiteral("select MapeName from TbMapeBoothType where BoothType = ?"));
    }
    bool ok() const { return m_ok; }

    // The booth's route, type, location, route staff, type name and receipt row; false when not found.
    bool find(const QString& booth, QStringList* fields, qint64* receipt) {
        m_detail.bindValue(0, booth);
        if (!m_detail.exec() || !m_detail.next())
            return false;
        *fields = {m_detail.value(0).toString(), m_detail.value(1).toString(), m_detail.value(2).toString(),
                   m_detail.value(3).toString()};
        m_detail.finish();
        m_receipt.bindValue(0, fields->at(0));
        m_receipt.bindValue(1, kPickup);
        if (!m_receipt.exec() || !m_receipt.next())
            return false;
        *receipt = m_receipt.value(0).toLongLong();
        m_receipt.finish();
        m_type.bindValue(0, fields->at(1));
        if (!m_type.exec() || !m_type.next())
            return false;
        fields->append(m_type.value(0).toString());
        m_type.finish();
        return true;
    }

private:
    QSqlQuery m_detail, m_receipt, m_type;
    bool m_ok = false;
};

// What the references show of a booth and its count, in plain Qt widgets: the booth's fields, a banknote dialog
// (answered as the program's is), the count's new row in a grid and its summary.
class DirectCountWindow : public QWidget {
public:
    DirectCountWindow() : m_dialog(this) {
        auto* layout = new QVBoxLayout(this);
        auto* fields = new QHBoxLayout;
        for (int i = 0; i < 5; ++i) {
            m_fields[i] = new QLineEdit(this);
            fields->addWidget(m_fields[i]);
        }
        layout->addLayout(fields);
        m_grid = new QTableView(this);
        m_grid->setModel(&m_model);
        layout->addWidget(m_grid, 1);
        m_summary = new QLabel(this);
        layout->addWidget(m_summary);

        m_dialog.setObjectName(QStringLiteral("DirectNoteDialog"));
        auto* notes = new QFormLayout(&m_dialog);
        for (const char* name : {"EdtBN20", "EdtBN50", "EdtBN100", "EdtBN500", "EdtBN1000"}) {
            auto* edit = new QLineEdit(&m_dialog);
            edit->setObjectName(QLatin1String(name));
            notes->addRow(QLatin1String(name).mid(5) + QStringLiteral(" บาท"), edit);
            m_notes.append(edit);
        }
        auto* save = new QPushButton(QStringLiteral("ตกลง"), &m_dialog);
        save->setObjectName(QStringLiteral("Btnsave"));
        QObject::connect(save, &QPushButton::clicked, &m_dialog, &QDialog::accept);
        notes->addRow(save);

        resize(1024, 700);
        show();
        runUntilIdle();
    }

    void showBooth(const QStringList& fields) {
        for (int i = 0; i < 5; ++i)
            m_fields[i]->setText(fields.value(i));
    }
    void clearBooth() {
        for (QLineEdit* field : m_fields)
            field->clear();
    }
    // The 100-baht notes of the booth, as answered in the dialog; -1 when it was not saved.
    int askNotes() {
        for (QLineEdit* edit : m_notes)
            edit->setText(QStringLiteral("0"));
        if (m_dialog.exec() != QDialog::Accepted)
            return -1;
        return m_notes.at(2)->text().toInt();
    }
    void showCount(const QStringList& cells, const QString& summary) {
        QList<QStandardItem*> row;
        for (const QString& cell : cells)
            row.append(new QStandardItem(cell));
        m_model.appendRow(row);
        m_grid->scrollToBottom();
        m_grid->setCurrentIndex(m_model.index(m_model.rowCount() - 1, 0));
        m_summary->setText(summary);
    }

private:
    std::array<QLineEdit*, 5> m_fields{};
    QTableView* m_grid = nullptr;
    QStandardItemModel m_model;
    QLabel* m_summary = nullptr;
    QDialog m_dialog;
    QList<QLineEdit*> m_notes;
};

// One count done directly: the booth looked up by its three selects and its fields shown, the notes asked for
// in a dialog, then in one durable transaction the row numbered from the stored table and inserted, the room
// stock's coins, notes and money in the room added to, the receipt's count set to its route's rows; after the
// commit the slip written to the printer's device and the row and its summary shown.
class DirectCount {
public:
    DirectCount(QSqlDatabase db, int rows, DirectCountWindow* window, const QString& printer)
        : m_db(db), m_lookup(db), m_counted(db), m_index(db), m_insert(db), m_stock(db), m_bag(db),
          m_window(window) {
        QStringList names;
        QStringList marks;
        for (const ovex::FieldDef& f : ovex::countFields()) {
            names << QStringLiteral("\"%1\"").arg(f.name);
            marks << QStringLiteral("?");
        }
        m_index.setForwardOnly(true);
        m_counted.setForwardOnly(true);
        m_printer = ::open(QFile::encodeName(printer).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        m_ok = m_printer >= 0 && m_lookup.ok() &&
               m_counted.prepare(QStringLiteral("select 1 from Tbcount where BoothID in (?, ?) limit 1")) &&
               m_index.prepare(QStringLiteral("select coalesce(max(\"Index\"), 0) + 1 from Tbcount")) &&
               m_insert.prepare(QStringLiteral("insert into Tbcount (%1) values (%2)")
                                    .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))) &&
               m_stock.prepare(QStringLiteral("update tbMoney_in_room set C1 = C1 + ?, C2 = C2 + ?, C5 = C5 + ?, "
                                              "C10 = C10 + ?, Total_BN = Total_BN + ?, Money_in_room = C1 + C2 + C5 + "
                                              "C10 + Total_BN + ?, Amount = C1 + C2 + C5 + C10 + Total_BN + ? where "
                                              "rowid = (select min(rowid) from tbMoney_in_room)")) &&
               m_bag.prepare(QStringLiteral("update TbBagRcv set Count_num = (select count(*) from Tbcount where "
                                            "Route_Name = ?) where rowid = ?"));
        m_expected = rows;
    }
    ~DirectCount() {
        if (m_printer >= 0)
            ::close(m_printer);
    }
    DirectCount(const DirectCount&) = delete;
    DirectCount& operator=(const DirectCount&) = delete;
    bool ok() const { return m_ok; }

    // The count of a booth; false when any step failed.
    bool count(const QString& id) {
        QStringList booth;
        qint64 receipt = 0;
        if (!m_ok || !m_lookup.find(id, &booth, &receipt))
            return m_ok = false;
        // Whether the booth was counted before in the job (it never is here: no question follows).
        m_counted.bindValue(0, id);
        m_counted.bindValue(1, id.trimmed());
        if (!m_counted.exec() || m_counted.next())
            return m_ok = false;
        m_counted.finish();
        m_window->showBooth(booth);
        const int notes = m_window->askNotes();
        if (notes < 0 || !m_db.transaction())
            return m_ok = false;
        if (!m_index.exec() || !m_index.next()) {
            m_db.rollback();
            return m_ok = false;
        }
        const qint64 number = m_index.value(0).toLongLong();
        m_index.finish();
        QStringList cells;
        for (int i = 0; i < ovex::countFields().size(); ++i) {
            const ovex::FieldDef& f = ovex::countFields().at(i);
            QVariant v;
            if (f.name == QLatin1String("Index"))
                v = number;
            else if (f.name == QLatin1String("BoothID"))
                v = id;
            else if (f.name == QLatin1String("Route_Name"))
                v = booth.at(0);
            else if (f.name == QLatin1String("BoothType"))
                v = booth.at(1);
            else if (f.name == QLatin1String("Location"))
                v = booth.at(2);
            else if (f.name == QLatin1String("Route_OptName"))
                v = booth.at(3);
            else if (f.name == QLatin1String("MapeBoothType"))
                v = booth.at(4);
            else if (f.name == QLatin1String("BN100"))
                v = notes;
            else if (countTexts().count(f.name))
                v = countTexts().at(f.name);
            else
                v = f.type == ovex::FieldType::Text ? QVariant(QString()) : QVariant(3);
            m_insert.bindValue(i, v);
            cells << v.toString();
        }
        for (int i = 0; i < 5; ++i)
            m_stock.bindValue(i, (i + 1) * 10);
        m_stock.bindValue(5, 150); // what the five add to the money in the room
        m_stock.bindValue(6, 150);
        m_bag.bindValue(0, booth.at(0)); // the receipt counts the rows of its route
        m_bag.bindValue(1, receipt);
        if (!m_insert.exec() || !m_stock.exec() || !m_bag.exec() || !m_db.commit()) {
            m_db.rollback();
            return m_ok = false;
        }
        ++m_expected;
        // A slip of the program's length: a line per count and value, the booth's texts, the dates.
        QByteArray slip;
        for (const QString& cell : cells)
            slip += cell.toUtf8().left(30).leftJustified(32, ' ') + "\r\n";
        if (::write(m_printer, slip.constData(), size_t(slip.size())) != slip.size())
            return m_ok = false;
        QString summary;
        for (int line = 0; line < 17; ++line)
            summary += QStringLiteral("%1 %2\n").arg(cells.value(line), 12).arg(cells.value(line + 17), 12);
        m_window->showCount(cells, summary);
        QTimer::singleShot(kBetweenCountsMs, m_window, [w = m_window] { w->clearBooth(); });
        return true;
    }

    // What is wrong with the stored result of the counts made; empty when all is as they wrote it.
    QString check() {
        if (!m_ok)
            return QStringLiteral("a count failed: ") + m_db.lastError().text() + m_insert.lastError().text() +
                   m_stock.lastError().text() + m_bag.lastError().text();
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("select (select count(*) from Tbcount), (select Count_num from TbBagRcv where "
                                   "Route_name = 'R01'), (select Money_in_room - (C1 + C2 + C5 + C10 + Total_BN) from "
                                   "tbMoney_in_room order by rowid limit 1)")) ||
            !q.next())
            return q.lastError().text();
        if (q.value(0).toLongLong() != m_expected || q.value(1).toLongLong() != m_expected ||
            q.value(2).toLongLong() != 0)
            return QStringLiteral("%1 rows, receipt at %2, money in the room off by %3")
                .arg(q.value(0).toLongLong())
                .arg(q.value(1).toLongLong())
                .arg(q.value(2).toLongLong());
        return QString();
    }

private:
    QSqlDatabase m_db;
    DirectLookup m_lookup;
    QSqlQuery m_counted, m_index, m_insert, m_stock, m_bag;
    DirectCountWindow* m_window;
    int m_printer = -1;
    qint64 m_expected = 0;
    bool m_ok = false;
};

// From the booth ID entered (the lookup's delay over) to the event loop idle after the count: the booth's fields
// shown, the banknote dialog answered, the row stored, its slip on the printer, the grid's new row and the
// summary drawn. The same count directly (DirectCount, with its own window, dialog and slip) is taken in turns on
// two copies of the installation: each pair meets the same machine and the same disk, whose syncs wander on a
// shared machine more than the work does. Both sides wait alike between counts, the event loop running, as the
// program's next booth waits for its fields to clear. The program's time is the benchmark's; the reference's is
// its counter reference_s.
void BM_CountWithLookup(benchmark::State& state) {
    const int rows = int(state.range(0));
    // Copies are made (and every connection closed) before the program starts.
    FixtureCopy referenceCopy(fixture(rows));
    FixtureCopy copy(fixture(rows));
    SlipPrinter printer;
    SlipPrinter referencePrinter;
    QString error;
    if (!copy.ok() || !referenceCopy.ok() || !printer.valid() || !referencePrinter.valid() ||
        !prepareCounting(copy, printer, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("installation: ") + error));
        return;
    }
    CountDialogAnswerer answerer;
    RawDb referenceDb(referenceCopy.mainFile());
    DirectCountWindow referenceWindow;
    DirectCount direct(referenceDb.db(), rows, &referenceWindow, referencePrinter.devicePath());
    if (!referenceDb.ok() || !direct.ok()) {
        state.SkipWithError(qPrintable(QStringLiteral("reference: ") + referenceDb.error()));
        return;
    }
    enterFolder(copy.folder());
    plat::MessageHook::clear();
    plat::Timer::setManualClock(true);
    startProgramState(true);
    plat::Timer::advance(1000); // the printer port opens after its delay
    plat::Timer::setManualClock(false);
    if (!DmQ740->VaComm3->isOpen()) {
        stopProgramState();
        state.SkipWithError("the slip printer's port did not open");
        return;
    }
    const QString body = frameBody(3, 2, 1, 4);
    qint64 slipBytes = 0;
    qint64 referenceSlipBytes = 0;
    int n = 0;
    bool found = true;
    double referenceSeconds = 0;
    for (auto _ : state) {
        pauseBetweenCounts([] { return !DmQ740->Timer4->enabled(); });
        const QString id = lookedUpBooth(n++);
        frmMain->Edt_BoothID->setText(id);
        frmMain->Timer1->setEnabled(false);
        printer.drain(0);
        QElapsedTimer timer;
        timer.start();
        frmMain->Timer1Timer();
        found = found && frmMain->Edt_LOCATION_->text().startsWith(QStringLiteral("ตลาดสด"));
        DmQ740->process_data(body);
        runUntilIdle();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        slipBytes += printer.drain(2000);

        pauseBetweenCounts();
        referencePrinter.drain(0);
        timer.restart();
        direct.count(id);
        runUntilIdle();
        referenceSeconds += double(timer.nsecsElapsed()) / 1e9;
        referenceSlipBytes += referencePrinter.drain(2000);
    }
    state.counters["reference_s"] = referenceSeconds / double(state.iterations());
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    QString reference = direct.check();
    if (referenceSlipBytes == 0)
        reference += QStringLiteral(" no slip");
    RawDb check(copy.mainFile(), false);
    const qint64 stored = check.count(QStringLiteral("Tbcount"));
    if (stored != rows + state.iterations() || slipBytes == 0 || !found || !messages.isEmpty() || !reference.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("counts not stored as expected: %1 rows, %2 slip bytes, %3; "
                                                      "reference: %4")
                                           .arg(stored)
                                           .arg(slipBytes)
                                           .arg(messages.join(QStringLiteral(" / ")), reference)));
}

// The booth lookup from the booth ID entered to its fields shown on the main window, and the reference's three
// selects with the same fields shown in plain edits. What the screen then draws is left to the pause between.
void BM_BoothLookup(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    enterFolder(f.folder());
    plat::MessageHook::clear();
    startProgramState(true);
    int n = 0;
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        frmMain->Edt_BoothID->setText(lookedUpBooth(n++));
        frmMain->Timer1->setEnabled(false);
        runUntilIdle();
        state.ResumeTiming();
        frmMain->Timer1Timer();
        state.PauseTiming();
        found = found && frmMain->Edt_LOCATION_->text().startsWith(QStringLiteral("ตลาดสด"));
        frmMain->Timer1->setEnabled(false);
        runUntilIdle();
        state.ResumeTiming();
    }
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    if (!found || !messages.isEmpty())
        state.SkipWithError(
            qPrintable(QStringLiteral("a booth was not found: ") + messages.join(QStringLiteral(" / "))));
}

void BM_BoothLookupReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    plat::Database::closeAll();
    RawDb db(f.mainFile());
    DirectLookup lookup(db.db());
    if (!f.ok() || !db.ok() || !lookup.ok()) {
        state.SkipWithError("the reference lookup could not be prepared");
        return;
    }
    DirectCountWindow window;
    int n = 0;
    bool found = true;
    for (auto _ : state) {
        QStringList booth;
        qint64 receipt = 0;
        found = found && lookup.find(lookedUpBooth(n++), &booth, &receipt) && booth.at(2).startsWith("ตลาดสด");
        window.showBooth(booth);
        state.PauseTiming();
        runUntilIdle();
        state.ResumeTiming();
    }
    if (!found)
        state.SkipWithError("a booth was not found");
}

// ---- Start-up to the sign-in ----

// The lock file as the last program on the database left it: with the clean-end mark of a program that closed
// the database as it should, or with only a process number, as a killed program leaves it. A child measured
// ends at the sign-in without marking anything, so the mark is set before each start.
bool leaveLastEnd(const QString& mainFile, bool clean) {
    ovex::DatabaseLock lock;
    if (lock.acquire(mainFile) != ovex::DatabaseLock::Result::Taken)
        return false;
    if (clean)
        lock.markCleanEnd();
    return true;
}

// The start-up to the sign-in, in a fresh process, after the last program ended cleanly (the ordinary start),
// or after it was killed (the engine's check over the whole file runs first).
void startupAfter(benchmark::State& state, bool cleanEnd) {
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    plat::Database::closeAll();
    bool marked = true;
    runChildren(
        state,
        [&f, &marked, cleanEnd] {
            marked = leaveLastEnd(f.mainFile(), cleanEnd) && marked;
            return QStringList{QStringLiteral("startup"), f.folder()};
        },
        true);
    if (!marked)
        state.SkipWithError("the lock file could not be prepared");
}

void BM_Startup(benchmark::State& state) {
    startupAfter(state, true);
}

void BM_StartupAfterUncleanEnd(benchmark::State& state) {
    startupAfter(state, false);
}

// The reference start: a separate minimal program (ovex_startup_reference, beside this one) that opens the
// file, reads the users and shows a sign-in; after an unclean end it first runs the same whole-file check.
void startupReference(benchmark::State& state, bool cleanEnd) {
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok()) {
        state.SkipWithError(qPrintable(f.error()));
        return;
    }
    plat::Database::closeAll();
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ovex_startup_reference"));
    runChildren(
        state,
        [&f, cleanEnd] {
            QStringList args{f.mainFile()};
            if (!cleanEnd)
                args << QStringLiteral("--whole-file-check");
            return args;
        },
        true, program);
}

void BM_StartupReference(benchmark::State& state) {
    startupReference(state, true);
}

void BM_StartupAfterUncleanEndReference(benchmark::State& state) {
    startupReference(state, false);
}

// ---- Route import ----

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

QString importWorkbook(int rows) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    QString& file = files[rows];
    if (file.isEmpty() && dir.isValid()) {
        const QString path = dir.filePath(QStringLiteral("routes-%1.xlsx").arg(rows));
        if (writeRouteWorkbook(path, rows))
            file = path;
    }
    return file;
}

// An empty installation, made once and copied for every import.
const QString& emptyInstallation() {
    static QTemporaryDir dir;
    static QString folder;
    if (folder.isEmpty() && dir.isValid()) {
        QString error;
        plat::Database::closeAll();
        if (ovex::createInstallation(dir.path(), kAdmin, kAdminPassword, &error))
            folder = dir.path();
        plat::Database::closeAll();
    }
    return folder;
}

void runImports(benchmark::State& state, bool reference) {
    const int rows = int(state.range(0));
    const QString workbook = importWorkbook(rows);
    const QString empty = emptyInstallation();
    if (workbook.isEmpty() || empty.isEmpty()) {
        state.SkipWithError("the workbook or the empty installation could not be made");
        return;
    }
    auto target = std::make_shared<std::unique_ptr<QTemporaryDir>>();
    runChildren(state, [=] {
        *target = std::make_unique<QTemporaryDir>();
        copyFolder(empty, (*target)->path());
        const QString main =
            QDir((*target)->path()).filePath(QDir(empty).relativeFilePath(ovex::mainDatabaseFile(empty)));
        plat::Database::closeAll();
        return QStringList{reference ? QStringLiteral("import-ref") : QStringLiteral("import"),
                           reference ? main : (*target)->path(), workbook, QString::number(rows)};
    });
}

void BM_RouteImport(benchmark::State& state) {
    runImports(state, false);
}

void BM_RouteImportReference(benchmark::State& state) {
    runImports(state, true);
}

// ---- Grids of many rows: opened and moved to their last row ----

// The direct work of a grid: the rows counted, the last screenful read and shown in a table view at its end.
class DirectGrid {
public:
    DirectGrid() {
        m_view.setModel(&m_model);
        m_view.resize(900, 600);
        m_view.show();
        QCoreApplication::processEvents();
    }

    bool showLast(QSqlDatabase db, const QString& from, const QVariantList& values) {
        QSqlQuery count(db);
        count.prepare(QStringLiteral("select count(*) from %1").arg(from));
        for (int i = 0; i < values.size(); ++i)
            count.bindValue(i, values.at(i));
        if (!count.exec() || !count.next())
            return false;
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        rows.prepare(QStringLiteral("select * from %1 order by rowid desc limit 40").arg(from));
        for (int i = 0; i < values.size(); ++i)
            rows.bindValue(i, values.at(i));
        if (!rows.exec())
            return false;
        QList<QList<QStandardItem*>> read;
        while (rows.next()) {
            QList<QStandardItem*> cells;
            for (int c = 0; c < rows.record().count(); ++c)
                cells.append(new QStandardItem(rows.value(c).toString()));
            read.prepend(cells);
        }
        m_model.clear();
        for (const auto& cells : read)
            m_model.appendRow(cells);
        m_view.scrollToBottom();
        m_view.setCurrentIndex(m_model.index(m_model.rowCount() - 1, 0));
        return !read.isEmpty();
    }

private:
    QStandardItemModel m_model;
    QTableView m_view;
};

// The archive report window: the day's archives listed, the archive of the first one opened, its last row.
void BM_GridArchive(benchmark::State& state) {
    const int rows = int(state.range(0));
    Fixture& f = fixture(rows);
    enterFolder(f.folder());
    plat::MessageHook::clear();
    bool ok = f.ok();
    {
        TfrmOldReport window;
        window.d1->setDate(QDate::currentDate());
        window.d2->setDate(QDate::currentDate());
        window.show();
        QCoreApplication::processEvents();
        for (auto _ : state) {
            window.RzBitBtn2Click();
            window.TbviewReport->last();
            QCoreApplication::processEvents();
            state.PauseTiming();
            ok = ok && window.TbviewReport->recNo() == rows;
            window.TbviewReport->close();
            window.Query1->close();
            state.ResumeTiming();
        }
    }
    plat::Database::closeAll();
    if (!ok || !plat::MessageHook::texts().isEmpty())
        state.SkipWithError("the archive's last row was not reached");
}

void BM_GridArchiveReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    plat::Database::closeAll();
    RawDb main(f.mainFile());
    RawDb archive(f.archiveFile());
    bool ok = f.ok() && main.ok() && archive.ok();
    DirectGrid grid;
    for (auto _ : state) {
        QSqlQuery index(main.db());
        index.prepare(QStringLiteral("select * from OldReport where Countdate between ? and ?"));
        index.bindValue(0, today());
        index.bindValue(1, today());
        ok = ok && index.exec() && index.next();
        const QString table = index.value(0).toString();
        ok = ok && grid.showLast(archive.db(), QStringLiteral("\"%1\"").arg(table), {});
        QCoreApplication::processEvents();
    }
    if (!ok)
        state.SkipWithError("the reference grid failed");
}

// The route totals window's detail: the route's route sums listed, moved to the last one, and the archive
// that one names opened at its last row.
void BM_GridRouteTotals(benchmark::State& state) {
    const int rows = int(state.range(0));
    Fixture& f = fixture(rows);
    enterFolder(f.folder());
    plat::MessageHook::clear();
    bool ok = f.ok();
    {
        TfrmRoute_sum window;
        window.DateTimePicker1->setDate(QDate(2024, 1, 6));
        window.DateTimePicker2->setDate(QDate(2024, 1, 6));
        window.edt_route->setEditText(QStringLiteral("R01"));
        window.show();
        QCoreApplication::processEvents();
        for (auto _ : state) {
            window.RzBitBtn2Click();
            window.Query3->last();
            window.TbviewReport->last();
            QCoreApplication::processEvents();
            state.PauseTiming();
            ok = ok && window.Query3->recNo() == rows && window.TbviewReport->recNo() == rows;
            window.TbviewReport->close();
            window.Query3->close();
            state.ResumeTiming();
        }
    }
    plat::Database::closeAll();
    if (!ok || !plat::MessageHook::texts().isEmpty())
        state.SkipWithError("the last route sum or its archive's last row was not reached");
}

void BM_GridRouteTotalsReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    plat::Database::closeAll();
    RawDb main(f.mainFile());
    RawDb archive(f.archiveFile());
    bool ok = f.ok() && main.ok() && archive.ok();
    DirectGrid sums;
    DirectGrid grid;
    for (auto _ : state) {
        // The window's rows: one per route and service date, the last route sum of each, with the archive
        // that holds it.
        ok = ok && sums.showLast(main.db(),
                                 QStringLiteral(
                                     "(select s.rowid as rowid, s.route_name, s.count_date, s.pick_date, s.coin1, "
                                     "s.coin2, s.coin5, s.coin10, s.BN20, s.BN50, s.BN100, s.BN500, s.BN1000, "
                                     "s.total_coin, s.total_bn, s.Gran_total, (select f.File from TbRoute_Sum f "
                                     "where f.route_name = s.route_name and f.pick_date = s.pick_date and "
                                     "coalesce(f.File, '') <> '' order by f.rowid desc limit 1) as File from "
                                     "TbRoute_Sum s where s.rowid in (select max(rowid) from TbRoute_Sum group by "
                                     "route_name, pick_date)) where count_date between ? and ? and route_name = ?"),
                                 {kReceive, kReceive, QStringLiteral("R01")});
        ok = ok && grid.showLast(archive.db(), QStringLiteral("\"1\""), {});
        QCoreApplication::processEvents();
    }
    if (!ok)
        state.SkipWithError("the reference grid failed");
}

// The main window's count grid, from which a count is corrected: the window on the screen, its count query
// opened and moved to its last row.
void BM_GridCounts(benchmark::State& state) {
    const int rows = int(state.range(0));
    Fixture& f = fixture(rows);
    enterFolder(f.folder());
    plat::MessageHook::clear();
    bool ok = f.ok();
    startProgramState(true);
    ok = ok && frmMain->DbgBooth->isVisible();
    for (auto _ : state) {
        state.PauseTiming();
        DmQ740->QrCount->close();
        runUntilIdle();
        state.ResumeTiming();
        DmQ740->QrCount->open();
        DmQ740->QrCount->last();
        runUntilIdle();
        state.PauseTiming();
        ok = ok && DmQ740->QrCount->recNo() == rows;
        state.ResumeTiming();
    }
    const QStringList messages = plat::MessageHook::texts();
    stopProgramState();
    if (!ok || !messages.isEmpty())
        state.SkipWithError("the last count row was not reached");
}

void BM_GridCountsReference(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    plat::Database::closeAll();
    RawDb main(f.mainFile());
    bool ok = f.ok() && main.ok();
    DirectGrid grid;
    for (auto _ : state) {
        ok = ok && grid.showLast(main.db(), QStringLiteral("Tbcount"), {});
        runUntilIdle();
    }
    if (!ok)
        state.SkipWithError("the reference grid failed");
}

// ---- The table of ratios ----

struct Measured {
    double seconds = 0;
    double peakMib = 0;
    double addedMib = 0; // what the measured work added to the peak memory
    bool failed = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A repeated row counts by its median: one stalled disk sync on a shared machine does not decide it.
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
                continue;
            Measured m;
            m.failed = run.error_occurred;
            m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto peak = run.counters.find("peak_MiB");
            if (peak != run.counters.end())
                m.peakMib = peak->second.value;
            const auto added = run.counters.find("added_MiB");
            if (added != run.counters.end())
                m.addedMib = added->second.value;
            std::string name = run.benchmark_name();
            for (const char* tail : {"/iterations", "/manual_time", "/real_time"}) {
                const auto cut = name.find(tail);
                if (cut != std::string::npos)
                    name.erase(cut);
            }
            results[name] = m;
            // A reference taken in turns with the work is reported as a counter of the work's run.
            const auto paired = run.counters.find("reference_s");
            if (paired != run.counters.end()) {
                Measured r;
                r.failed = run.error_occurred;
                r.seconds = paired->second.value;
                const auto slash = name.find('/');
                results[name.substr(0, slash) + "Reference" + (slash == std::string::npos ? "" : name.substr(slash))] =
                    r;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Measured> results;
};

struct RatioRow {
    enum Measure { Time, Peak, Added };
    QString work;
    QString rows;
    std::string name;
    std::string reference;
    double goal;
    Measure measure;
};

QString timeText(double seconds) {
    if (seconds >= 1)
        return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
    return QStringLiteral("%1 ms").arg(seconds * 1000, 0, 'f', seconds < 0.001 ? 3 : 1);
}

QString rowsText(int rows) {
    return QLocale(QLocale::English).toString(rows);
}

std::string named(const char* benchmark, int size) {
    return std::string(benchmark) + "/" + std::to_string(size);
}

constexpr int kImportSizes[] = {20000, 200000};
constexpr int kPdfSizes[] = {1000, 100000};

QList<RatioRow> ratioRows() {
    QList<RatioRow> rows;
    for (int n : kSizes)
        rows.append({QStringLiteral("Route close: first page of the sheet on screen"), rowsText(n),
                     named("BM_RouteClosePreview", n), named("BM_RouteClosePreviewReference", n), 1.5, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Route close: peak memory with the sheet on screen"), rowsText(n),
                     named("BM_RouteClosePreview", n), named("BM_RouteClosePreviewReference", n), 1.5, RatioRow::Peak});
    // The preview's own memory, flat in the rows: what showing the sheet added to the program's peak, against
    // what it added at 1,000 rows.
    for (int n : {100000, 1000000})
        rows.append({QStringLiteral("Route close: memory the sheet's preview adds, against 1,000 rows"), rowsText(n),
                     named("BM_RouteClosePreview", n), named("BM_RouteClosePreview", 1000), 1.5, RatioRow::Added});
    for (int n : kSizes)
        rows.append({QStringLiteral("Archive report: first page of the sheet on screen"), rowsText(n),
                     named("BM_ArchiveSheetPreview", n), named("BM_ArchiveSheetPreviewReference", n), 1.5,
                     RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Archive report: peak memory with the sheet on screen"), rowsText(n),
                     named("BM_ArchiveSheetPreview", n), named("BM_ArchiveSheetPreviewReference", n), 1.5,
                     RatioRow::Peak});
    for (int n : kPdfSizes)
        rows.append({QStringLiteral("Count sheet: every page to PDF"), rowsText(n), named("BM_SheetPdf", n),
                     named("BM_SheetPdfReference", n), 1.5, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Route close: archive copy"), rowsText(n), named("BM_ArchiveCopy", n),
                     named("BM_ArchiveCopyReference", n), 1.5, RatioRow::Time});
    for (int n : kImportSizes)
        rows.append({QStringLiteral("Route import (time)"), rowsText(n), named("BM_RouteImport", n),
                     named("BM_RouteImportReference", n), 1.5, RatioRow::Time});
    rows.append({QStringLiteral("Route import: peak memory, 200,000 rows against 20,000"), rowsText(200000),
                 named("BM_RouteImport", 200000), named("BM_RouteImport", 20000), 1.5, RatioRow::Peak});
    for (int n : kSizes)
        rows.append({QStringLiteral("Start-up to the sign-in (time)"), rowsText(n), named("BM_Startup", n),
                     named("BM_StartupReference", n), 1.5, RatioRow::Time});
    // After a crash or a kill the start reads the whole file once; so does its reference.
    for (int n : kSizes)
        rows.append({QStringLiteral("Start-up to the sign-in after an unclean end (whole-file check)"), rowsText(n),
                     named("BM_StartupAfterUncleanEnd", n), named("BM_StartupAfterUncleanEndReference", n), 1.5,
                     RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("One count with its booth lookup"), rowsText(n), named("BM_CountWithLookup", n),
                     named("BM_CountWithLookupReference", n), 2, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Booth lookup"), rowsText(n), named("BM_BoothLookup", n),
                     named("BM_BoothLookupReference", n), 3, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Archive report grid: open, last row"), rowsText(n), named("BM_GridArchive", n),
                     named("BM_GridArchiveReference", n), 2, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Route totals grids: open, last row"), rowsText(n), named("BM_GridRouteTotals", n),
                     named("BM_GridRouteTotalsReference", n), 2, RatioRow::Time});
    for (int n : kSizes)
        rows.append({QStringLiteral("Count grid (count correction): open, last row"), rowsText(n),
                     named("BM_GridCounts", n), named("BM_GridCountsReference", n), 2, RatioRow::Time});
    return rows;
}

void printRatios(const std::map<std::string, Measured>& results) {
    QTextStream out(stdout);
    out << "\n| Work | Rows | Measured | Reference | Ratio | Goal | |\n|---|---|---|---|---|---|---|\n";
    int unmet = 0;
    for (const RatioRow& row : ratioRows()) {
        const auto work = results.find(row.name);
        const auto ref = results.find(row.reference);
        out << "| " << row.work << " | " << row.rows << " | ";
        // A row without a goal is shown for information only.
        const bool information = row.goal <= 0;
        const QString goal = information ? QStringLiteral("none") : QStringLiteral("≤ %1").arg(row.goal);
        if (work == results.end() || ref == results.end()) {
            out << "not run | | | " << goal << " | |\n";
            continue;
        }
        if (work->second.failed || ref->second.failed) {
            out << "failed | | | " << goal << " | " << (information ? "failed" : "NOT MET")
                << " (see the error above) |\n";
            unmet += information ? 0 : 1;
            continue;
        }
        auto value = [&row](const Measured& m) {
            return row.measure == RatioRow::Peak ? m.peakMib : row.measure == RatioRow::Added ? m.addedMib : m.seconds;
        };
        const double a = value(work->second);
        const double b = value(ref->second);
        const double ratio = b > 0 ? a / b : 0;
        const bool memory = row.measure != RatioRow::Time;
        const QString shownA = memory ? QStringLiteral("%1 MiB").arg(a, 0, 'f', 1) : timeText(a);
        const QString shownB = memory ? QStringLiteral("%1 MiB").arg(b, 0, 'f', 1) : timeText(b);
        const bool met = information || ratio <= row.goal;
        unmet += met ? 0 : 1;
        const char* verdict = information ? "information" : "met";
        if (!met)
            verdict = "NOT MET";
        out << shownA << " | " << shownB << " | " << QString::number(ratio, 'f', 2) << " | " << goal << " | " << verdict
            << " |\n";
    }
    out << "\n" << unmet << " goal(s) not met\n";
    out.flush();
}

void registerBenchmarks() {
    auto manual = [](benchmark::internal::Benchmark* b, int iterations, int repetitions = 1) {
        b->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
        if (repetitions > 1)
            b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    };
    auto real = [](benchmark::internal::Benchmark* b, int iterations, int repetitions = 1) {
        b->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
        // Work of a few milliseconds is mostly a disk sync or two, whose time wanders from run to run.
        if (repetitions > 1)
            b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    };
    for (int n : kSizes) {
        manual(benchmark::RegisterBenchmark("BM_RouteClosePreview", BM_RouteClosePreview)->Arg(n), 3);
        manual(benchmark::RegisterBenchmark("BM_RouteClosePreviewReference", BM_RouteClosePreviewReference)->Arg(n), 3);
    }
    for (int n : kSizes) {
        manual(benchmark::RegisterBenchmark("BM_ArchiveSheetPreview", BM_ArchiveSheetPreview)->Arg(n), 3);
        manual(benchmark::RegisterBenchmark("BM_ArchiveSheetPreviewReference", BM_ArchiveSheetPreviewReference)->Arg(n),
               3);
    }
    for (int n : kPdfSizes) {
        real(benchmark::RegisterBenchmark("BM_SheetPdf", BM_SheetPdf)->Arg(n), n > 10000 ? 1 : 3);
        real(benchmark::RegisterBenchmark("BM_SheetPdfReference", BM_SheetPdfReference)->Arg(n), n > 10000 ? 1 : 3);
    }
    for (int n : kSizes) {
        real(benchmark::RegisterBenchmark("BM_ArchiveCopy", BM_ArchiveCopy)->Arg(n), n > 10000 ? 2 : 20,
             n > 100000 ? 1 : 5);
        real(benchmark::RegisterBenchmark("BM_ArchiveCopyReference", BM_ArchiveCopyReference)->Arg(n),
             n > 10000 ? 2 : 20, n > 100000 ? 1 : 5);
    }
    for (int n : kImportSizes) {
        manual(benchmark::RegisterBenchmark("BM_RouteImport", BM_RouteImport)->Arg(n), 1);
        manual(benchmark::RegisterBenchmark("BM_RouteImportReference", BM_RouteImportReference)->Arg(n), 1);
    }
    for (int n : kSizes) {
        manual(benchmark::RegisterBenchmark("BM_Startup", BM_Startup)->Arg(n), 3);
        manual(benchmark::RegisterBenchmark("BM_StartupReference", BM_StartupReference)->Arg(n), 3);
        manual(benchmark::RegisterBenchmark("BM_StartupAfterUncleanEnd", BM_StartupAfterUncleanEnd)->Arg(n), 3);
        manual(benchmark::RegisterBenchmark("BM_StartupAfterUncleanEndReference", BM_StartupAfterUncleanEndReference)
                   ->Arg(n),
               3);
    }
    for (int n : kSizes) {
        manual(benchmark::RegisterBenchmark("BM_CountWithLookup", BM_CountWithLookup)->Arg(n), 20, 5);
        real(benchmark::RegisterBenchmark("BM_BoothLookup", BM_BoothLookup)->Arg(n), 50, 5);
        real(benchmark::RegisterBenchmark("BM_BoothLookupReference", BM_BoothLookupReference)->Arg(n), 500, 5);
    }
    for (int n : kSizes) {
        real(benchmark::RegisterBenchmark("BM_GridArchive", BM_GridArchive)->Arg(n), 5);
        real(benchmark::RegisterBenchmark("BM_GridArchiveReference", BM_GridArchiveReference)->Arg(n), 5);
        real(benchmark::RegisterBenchmark("BM_GridRouteTotals", BM_GridRouteTotals)->Arg(n), 5);
        real(benchmark::RegisterBenchmark("BM_GridRouteTotalsReference", BM_GridRouteTotalsReference)->Arg(n), 5);
        real(benchmark::RegisterBenchmark("BM_GridCounts", BM_GridCounts)->Arg(n), 5);
        real(benchmark::RegisterBenchmark("BM_GridCountsReference", BM_GridCountsReference)->Arg(n), 5);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], kChildArg) == 0)
        return runChildMode(argc, argv);

    // The windows are shown on an offscreen screen of the room's size, 1024x768 (the children inherit it).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OVEX_SCREEN_CONFIG);
    plat::Application app(argc, argv);
    ovex::installEdition(nullptr);
    // No box, sound or preview window stops a measurement in this process: messages are recorded (and checked),
    // sounds only noted, previews dropped. The preview is measured in child processes.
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
