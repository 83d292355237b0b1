#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace ovex {

// The layout of both database files, kept as data so that an installation can be created from it and an
// older installation brought up to date without losing rows.

enum class FieldType { Integer, Text, Boolean };

struct FieldDef {
    QString name;
    FieldType type;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    // Rows an installation starts with (values in field order); written only when the table is created.
    QList<QVariantList> initialRows;
};

// Version of the layout below. Raise it whenever a table, field or index is added; upgradeSchema() then adds what an
// older file lacks. Stored in the table kSchemaTable (one row, field "version") of each database file.
inline constexpr int kSchemaVersion = 5;
extern const QString kSchemaTable;

// Level text of an administrator in the user table.
extern const QString kAdminLevel;

// Declared type of a field: "INTEGER", "TEXT" or "BOOLEAN".
QString fieldTypeName(FieldType type);

// An index of a main table, for a lookup the program makes: its name, the table and the indexed columns
// (SQL column list, names quoted).
struct IndexDef {
    QString name;
    QString table;
    QString columns;
};

// Indexes of the main database; created with their tables and added by the upgrade of an older file.
const QList<IndexDef>& mainIndexes();

// Tables of the main database (alias "Q740KAVO12"), in a fixed order.
const QList<TableDef>& mainTables();
// Fixed tables of the archive database (alias "OldReport"): none; its numbered archive tables are copies of
// the count table, made by the route close.
const QList<TableDef>& archiveTables();
// Fields of a count row (table Tbcount), in order; the archive tables carry the same fields.
const QList<FieldDef>& countFields();
// The definition of a main table, found without regard to letter case; nullptr when unknown.
const TableDef* findMainTable(const QString& name);

// "CREATE TABLE ..." for a definition, every name quoted.
QString createTableSql(const TableDef& table);

// The database files of the installation in a folder, as its platform settings name them.
QString mainDatabaseFile(const QString& folder);
QString archiveDatabaseFile(const QString& folder);

// True when the folder's main database file exists and carries a schema version.
bool installationExists(const QString& folder);

// Creates the installation in folder: both database files with every table, the rows an installation starts
// with, the data, export and media folders, and the first administrator (level "admin", password stored in
// its protected form). Refuses, changing nothing, when an installation or a database file holding tables
// already exists there. On failure returns false and, when error is given, says why.
bool createInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, QString* error);

// The schema version stored in a database file; 0 when the file or its version row is missing.
int storedSchemaVersion(const QString& databaseFile);

// Brings one database file up to the given layout: creates missing tables (with their initial rows), adds
// missing fields to existing tables (existing rows keep their values, the new field stays empty), adds the
// missing indexes of the given tables and stores
// kSchemaVersion. A file made by a newer layout is left untouched and reported as an error.
bool upgradeSchema(const QString& databaseFile, const QList<TableDef>& tables, QString* error);

// upgradeSchema() for both files of the installation in folder.
bool upgradeInstallation(const QString& folder, QString* error);

} // namespace ovex
