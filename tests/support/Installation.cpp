/*
 * Builds test installations by copying a template. templateFor creates the installation once per
 * administrator name and password into its own temporary folder, closes every connection and
 * rejects it if a journal, log or shared-memory file remains. The constructor copies that tree
 * into the object's temporary folder, makes it the working folder and loads its platform settings.
 * The row helpers go straight to the databases through plat::Database by alias, with bound inserts
 * and selects ordered by rowid, so tests seed and check data without the program's datasets. The
 * destructor closes every connection before restoring the working folder.
 */
#include "support/Installation.h"

#include "core/Passwords.h"
#include "core/Schema.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

namespace {

// Creating an installation hashes the administrator's password, which is slow on purpose. A test program makes
// one installation per administrator once, in a folder of its own that no test opens, and every Installation
// starts from a complete copy of it: the same files a fresh creation would leave, nothing shared between rows.
struct Template {
    // Kept for the whole test program inside the static map, so the copy source lasts as long as
    // any test needs it.
    QTemporaryDir dir;
    bool valid = false;
    // Kept so every later Installation for the same pair reports the same failure without trying
    // again.
    QString error;
};

// The database files of the template have no open connection, so each is one whole file: a journal or log left
// beside one would mean a creation that did not finish, and such a template is not used.
bool hasCompanionFiles(const QString& folder) {
    // Any match below the folder, in any subfolder, counts.
    QDirIterator it(folder, {QStringLiteral("*-wal"), QStringLiteral("*-journal"), QStringLiteral("*-shm")},
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return it.hasNext();
}

const Template& templateFor(const QString& adminName, const QString& adminPassword) {
    // Keyed by name and password; an entry is filled once, on first lookup, and never removed, so
    // a failed creation is not retried.
    static std::map<std::pair<QString, QString>, std::unique_ptr<Template>> templates;
    auto& slot = templates[{adminName, adminPassword}];
    if (!slot) {
        slot = std::make_unique<Template>();
        Template& t = *slot;
        if (!t.dir.isValid()) {
            t.error = QStringLiteral("no temporary folder");
        } else if (ovex::createInstallation(t.dir.path(), adminName, adminPassword, &t.error)) {
            // Connections are closed first, since an open one can keep a log or shared-memory file
            // beside its database.
            plat::Database::closeAll();
            t.valid = !hasCompanionFiles(t.dir.path());
            if (!t.valid)
                t.error = QStringLiteral("the prepared installation was left with open database files");
        }
    }
    return *slot;
}

// Copies every file and folder below from into the existing folder to, permissions included.
bool copyTree(const QString& from, const QString& to, QString* error) {
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Maps each entry to the same relative place under to, so from/a/b.db becomes to/a/b.db.
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        // QFile::copy does not overwrite, so to must not already hold these files.
        const bool ok = info.isDir() ? QDir().mkpath(target) : QFile::copy(path, target);
        if (!ok) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(path, target);
            // Stops at the first failure, leaving what was already copied in place.
            return false;
        }
    }
    return true;
}

} // namespace

Installation::Installation(const QString& adminName, const QString& adminPassword)
    : m_previousDir(QDir::currentPath()) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // No connection from an earlier folder stays open while the template is made or the copy is
    // used.
    plat::Database::closeAll();
    const Template& prepared = templateFor(adminName, adminPassword);
    if (!prepared.valid) {
        m_error = prepared.error;
        return;
    }
    if (!copyTree(prepared.dir.path(), m_dir.path(), &m_error))
        return;
    QDir::setCurrent(m_dir.path());
    // Loaded after the folder becomes current, so the aliases point at the copied databases.
    plat::PlatformSettings::load(m_dir.path());
    // Reached only when every step succeeded; an early return leaves the error set and the working
    // folder unchanged.
    m_valid = true;
}

Installation::~Installation() {
    // Connections close before the working folder is restored and before m_dir removes the folder,
    // which happens after this body.
    plat::Database::closeAll();
    QDir::setCurrent(m_previousDir);
}

void Installation::addUser(const QString& name, const QString& password, const QString& level, bool inClear) {
    insertRow(QStringLiteral("Tbpassword"),
              {{QStringLiteral("Username"), name},
               {QStringLiteral("Upassword"), inClear ? password : ovex::protectPassword(password)},
               {QStringLiteral("ULevel"), level}});
}

QVariantMap Installation::countRow(int index, const QString& boothId, const QString& route, const QString& pickupDate,
                                   const QString& receiveDate, int coin1, int coin2, int coin5, int coin10, int bn20,
                                   int bn50, int bn100, int bn500, int bn1000) {
    // Example: coin1 3, coin5 2, bn100 1 give AmountCoin 3 + 10 = 13, AmountBN 100 and Total 113.
    const int amountCoin = coin1 + 2 * coin2 + 5 * coin5 + 10 * coin10;
    const int amountBN = 20 * bn20 + 50 * bn50 + 100 * bn100 + 500 * bn500 + 1000 * bn1000;
    // The text fields are fixed for every row; route is also written as Branch_Name, and
    // receiveDate as both Count_Date and RCV_DATE.
    return {
        {QStringLiteral("Index"), index},
        {QStringLiteral("BoothID"), boothId},
        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
        {QStringLiteral("MapeBoothType"), QStringLiteral("CAN")},
        {QStringLiteral("Route_Name"), route},
        {QStringLiteral("Route_OptName"), QStringLiteral("สมชาย")},
        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")},
        {QStringLiteral("Coin1"), coin1},
        {QStringLiteral("Coin2"), coin2},
        {QStringLiteral("Coin5"), coin5},
        {QStringLiteral("Coin10"), coin10},
        {QStringLiteral("BN20"), bn20},
        {QStringLiteral("BN50"), bn50},
        {QStringLiteral("BN100"), bn100},
        {QStringLiteral("BN500"), bn500},
        {QStringLiteral("BN1000"), bn1000},
        {QStringLiteral("MCTYPE"), QStringLiteral("-")},
        {QStringLiteral("Operator_Name"), QStringLiteral(" สมศรี")},
        {QStringLiteral("Branch_Name"), route},
        {QStringLiteral("Pickup_Date"), pickupDate},
        {QStringLiteral("Count_Date"), receiveDate},
        {QStringLiteral("AmountCoin"), amountCoin},
        {QStringLiteral("AmountBN"), amountBN},
        {QStringLiteral("Total"), amountCoin + amountBN},
        {QStringLiteral("Adj"), 0},
        {QStringLiteral("Picker_name"), QStringLiteral("สมปอง")},
        {QStringLiteral("Count_time"), QStringLiteral("10:15:00")},
        {QStringLiteral("O_id"), QStringLiteral("ID: 007")},
        {QStringLiteral("O_name"), QStringLiteral("Name: สมศรี")},
        {QStringLiteral("RCV_DATE"), receiveDate},
    };
}

void Installation::addCountRow(const QVariantMap& fields) {
    insertRow(QStringLiteral("Tbcount"), fields);
}

void Installation::addBagReceipt(const QString& route, const QString& pickupDate, const QString& receiveDate,
                                 int receiveNum, int countNum, const QString& status) {
    insertRow(QStringLiteral("TbBagRcv"), {{QStringLiteral("Route_name"), route},
                                           {QStringLiteral("Pickup_date"), pickupDate},
                                           {QStringLiteral("Receive_date"), receiveDate},
                                           {QStringLiteral("Receive_num"), receiveNum},
                                           {QStringLiteral("Count_num"), countNum},
                                           {QStringLiteral("Status"), status},
                                           {QStringLiteral("Bag_equ"), status == QLatin1String("finish")},
                                           {QStringLiteral("Picker_name"), QStringLiteral("สมปอง")},
                                           {QStringLiteral("PICK_Time"), QStringLiteral("09-05-07")}});
}

void Installation::insertRow(const QString& table, const QVariantMap& fields) {
    // The program's table name is turned into the stored one by the database layer before the
    // insert.
    insertRowInto(plat::kMainAlias, plat::Database::resolveTable(plat::kMainAlias, table), fields);
}

void Installation::insertRowInto(const QString& alias, const QString& table, const QVariantMap& fields) {
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names and values are built in the same pass over the map, so each value stays paired with
    // its field.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        names << plat::Database::quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    // Values are bound to the ? marks by position; none is written into the statement text.
    plat::Database::exec(
        alias,
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(plat::Database::quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values);
}

void Installation::usePrinterDevice(const QString& devicePath) {
    {
        // The inner scope ends both IniFile objects before PlatformSettings::load reads the
        // folder's settings.
        plat::IniFile ovex(QDir(folder()).filePath(QStringLiteral("ovex.ini")));
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), devicePath);
        plat::IniFile ini(QDir(folder()).filePath(QStringLiteral("Q740.ini")));
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("No"), 2);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Baudrate"), 7);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Data"), 4);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("StopBit"), 0);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Parity"), 0);
    }
    plat::PlatformSettings::load(folder());
    // No where clause: every row of TbComStatus gets these three flags.
    exec(QStringLiteral("update TbComStatus set Q740 = ?, KEYPAD = ?, PRINTER = ?"), {false, false, true});
}

void Installation::exec(const QString& sql, const QVariantList& values) {
    plat::Database::exec(plat::kMainAlias, sql, values);
}

QStringList Installation::archiveIndex() {
    QStringList entries;
    // Fields are joined in the fixed order Filename, Routename, Countdate.
    for (const QVariantMap& r : rows(QStringLiteral("OldReport")))
        entries.append(QStringList{r.value(QStringLiteral("Filename")).toString(),
                                   r.value(QStringLiteral("Routename")).toString(),
                                   r.value(QStringLiteral("Countdate")).toString()}
                           .join(QLatin1Char('|')));
    return entries;
}

QStringList Installation::archiveBooths(const QString& number) {
    QStringList booths;
    const QString table = plat::Database::resolveTable(plat::kArchiveAlias, number);
    // An unknown archive number gives no table and an empty list.
    if (table.isEmpty())
        return booths;
    QSqlQuery q(plat::Database::connection(plat::kArchiveAlias));
    // A failed query reads no rows, so the list stays empty.
    q.exec(QStringLiteral("select BoothID from %1 order by rowid").arg(plat::Database::quoteIdentifier(table)));
    while (q.next())
        booths.append(q.value(0).toString());
    return booths;
}

QList<QVariantMap> Installation::rows(const QString& table) {
    return rowsOf(plat::kMainAlias, table);
}

QList<QVariantMap> rowsOf(const QString& alias, const QString& table) {
    QList<QVariantMap> result;
    const QString stored = plat::Database::resolveTable(alias, table);
    // A table the layer cannot resolve gives an empty list without querying.
    if (stored.isEmpty())
        return result;
    QSqlQuery q(plat::Database::connection(alias));
    q.exec(QStringLiteral("select * from %1 order by rowid").arg(plat::Database::quoteIdentifier(stored)));
    while (q.next()) {
        QVariantMap m;
        const QSqlRecord rec = q.record();
        // Keys are the stored field names, so a test reads values by the column names of the file.
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), q.value(i));
        result.append(m);
    }
    return result;
}

QVariantMap Installation::stock() {
    // value(0) gives an empty map when the table has no row.
    return rows(QStringLiteral("tbMoney_in_room")).value(0);
}
