#pragma once

#include "platform/Database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Plain statements on the program's own tables: the records that actions keep beside their data (what is due,
// what was archived) are read and written through these, inside the action's transaction.
namespace ovex::stored {

inline QString quoted(const QString& name) {
    return plat::Database::quoteIdentifier(name);
}

// The quoted stored name of a table that must exist.
inline QString table(const QString& alias, const QString& name) {
    return quoted(plat::Database::existingTable(alias, name));
}

inline QSqlQuery runMain(const QString& sql, const QVariantList& values = {}) {
    return plat::Database::run(plat::kMainAlias, sql, values, true);
}

inline QSqlQuery runArchive(const QString& sql, const QVariantList& values = {}) {
    return plat::Database::run(plat::kArchiveAlias, sql, values, true);
}

} // namespace ovex::stored
