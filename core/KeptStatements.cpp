#include "core/KeptStatements.h"

#include "platform/Database.h"

KeptStatements::KeptStatements(QObject* parent) : QObject(parent) {}

KeptStatements::~KeptStatements() = default;

bool KeptStatements::firstRow(const QString& sql, const QVariantList& values, QVariantList* row) {
    // Kept prepared with the connection (prepared anew when it is opened again) and reset at once after the
    // first row: a statement left running would hold the database's read snapshot.
    bool found = false;
    plat::Database::runKeptRows(plat::kMainAlias, sql, values, [&](plat::KeptRows& q) {
        found = q.next();
        if (found && row) {
            row->clear();
            const int columns = q.columnCount();
            for (int i = 0; i < columns; ++i)
                row->append(q.value(i));
        }
    });
    return found;
}
