#include "core/KeptStatements.h"

#include "platform/Database.h"
#include "platform/Errors.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

KeptStatements::KeptStatements(QObject* parent) : QObject(parent) {}

KeptStatements::~KeptStatements() = default;

QSqlQuery& KeptStatements::prepared(const QString& sql) {
    QSqlDatabase db = plat::Database::connection(plat::kMainAlias);
    if (m_driver != db.driver()) {
        m_statements.clear();
        m_driver = db.driver();
    }
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw plat::EDatabaseError(q.lastError().text());
        it = m_statements.insert(sql, q);
    }
    return it.value();
}

bool KeptStatements::firstRow(const QString& sql, const QVariantList& values, QVariantList* row) {
    QSqlQuery& q = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        const QString message = q.lastError().text();
        q.finish();
        throw plat::EDatabaseError(message);
    }
    const bool found = q.next();
    if (found && row) {
        row->clear();
        const int columns = q.record().count();
        for (int i = 0; i < columns; ++i)
            row->append(q.value(i));
    }
    // Reset at once: a statement left running would hold the database's read snapshot.
    q.finish();
    return found;
}
