#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class QSqlDriver;

// Statements on the main database prepared once and run again with new values: the booth lookup and the count
// run the same few selects for every booth. The statements belong to the window or module that owns this object
// and are prepared anew when the database's connection has been opened again.
class KeptStatements : public QObject {
public:
    explicit KeptStatements(QObject* parent = nullptr);
    ~KeptStatements() override;

    // Runs the select with the values bound in order; true when it gave a row, whose columns are then in row.
    // Raises EDatabaseError when the statement fails.
    bool firstRow(const QString& sql, const QVariantList& values, QVariantList* row = nullptr);

private:
    QSqlQuery& prepared(const QString& sql);

    QPointer<QSqlDriver> m_driver;
    QHash<QString, QSqlQuery> m_statements;
};
