#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

// A prepared installation in a temporary folder for tests: both database files with their first records and
// an administrator, the platform settings of that folder loaded (aliases registered) and the folder made the
// working folder. The destructor closes every database connection and restores the previous working folder.
// The installation is created once per test program (and administrator) and copied whole for every
// Installation, so each one starts as freshly created and shares nothing with another.
class Installation {
public:
    explicit Installation(const QString& adminName = QStringLiteral("admin"),
                          const QString& adminPassword = QStringLiteral("admin-pass"));
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }

    // Adds a user; the password is stored in its protected form unless inClear is set (rows written before
    // passwords were protected).
    void addUser(const QString& name, const QString& password, const QString& level, bool inClear = false);

    // A complete count row of a booth (every field holds a value); change entries before adding it.
    static QVariantMap countRow(int index, const QString& boothId, const QString& route, const QString& pickupDate,
                                const QString& receiveDate, int coin1 = 0, int coin2 = 0, int coin5 = 0, int coin10 = 0,
                                int bn20 = 0, int bn50 = 0, int bn100 = 0, int bn500 = 0, int bn1000 = 0);
    // Adds a count row; fields not named stay without a value.
    void addCountRow(const QVariantMap& fields);

    void addBagReceipt(const QString& route, const QString& pickupDate, const QString& receiveDate, int receiveNum,
                       int countNum = 0, const QString& status = QStringLiteral("not finish"));

    // Adds one row to any table of the main database, values by field name.
    void insertRow(const QString& table, const QVariantMap& fields);
    // Adds one row to a table of any alias (an archive table, say), values by field name.
    static void insertRowInto(const QString& alias, const QString& table, const QVariantMap& fields);
    // Puts the slip printer on a device (its port settings at 9600 baud, 8 data bits) and leaves only the
    // printer's port to be opened at start.
    void usePrinterDevice(const QString& devicePath);
    // Runs one statement on the main database with bound values.
    void exec(const QString& sql, const QVariantList& values = {});

    // Every row of a table of the main database in table order, values by field name, read straight from the
    // file (no dataset in between); rowsOf below for another database.
    static QList<QVariantMap> rows(const QString& table);
    // Record 0 of the room stock.
    static QVariantMap stock();
    // The archive index in table order, one "Filename|Routename|Countdate" per entry.
    static QStringList archiveIndex();
    // The booth IDs of an archive table in table order (none when there is no such table).
    static QStringList archiveBooths(const QString& number);

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    bool m_valid = false;
    QString m_error;
};

// Every row of a table of the database of `alias` (a table name as the program gives it, resolved as the
// database layer does) in table order, values by field name, read straight from the file; none when the table
// does not exist.
QList<QVariantMap> rowsOf(const QString& alias, const QString& table);
