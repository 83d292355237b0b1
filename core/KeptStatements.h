#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// Statements on the main database prepared once and run again with new values: the booth lookup and the count
// run the same few selects for every booth. The statements are kept with the database's connection and prepared
// anew when it has been opened again.
class KeptStatements : public QObject {
public:
    explicit KeptStatements(QObject* parent = nullptr);
    ~KeptStatements() override;

    // Runs the select with the values bound in order; true when it gave a row, whose columns are then in row.
    // Raises EDatabaseError when the statement fails.
    bool firstRow(const QString& sql, const QVariantList& values, QVariantList* row = nullptr);
};
