#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace plat {

// Reads the cells of a workbook's first worksheet as texts: Excel 97-2003 workbooks (.xls) and Office Open XML
// workbooks (.xlsx). The format is told by the file's content, not by its name. A cell gives the same text in
// both formats: numbers as plain decimal texts ("1001", "12.5"); numbers formatted as a date, a time or both as
// "yyyy-mm-dd", "hh:mm:ss" and "yyyy-mm-dd hh:mm:ss" (rounded to the second); logical values as "True" / "False".
// A reader may run on any thread; one reader is used by one thread at a time.
class SpreadsheetReader {
public:
    // Told now and then while a worksheet is read: rows read so far and the worksheet's row count (-1 when the
    // workbook does not say). Called on the reading thread.
    using Progress = std::function<void(int rowsRead, int rowCount)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Reads the workbook; false (with errorString()) when the file is missing or is no readable workbook, or when
    // a row of the worksheet cannot be read: the rows before that one are then kept.
    bool read(const QString& path);
    QString errorString() const { return m_error; }

    // Rows of the worksheet from its first row to its last used one; each row as long as its last used cell.
    const QList<QStringList>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Text of one cell by 0-based row and column; empty outside the used range.
    QString cell(int row, int column) const;

    // 0-based index of a column letter reference ("A" is 0, "Z" 25, "AA" 26, "AE" 30); -1 when not letters.
    static int columnIndex(const QString& letters);

private:
    bool readXls(const QString& path);
    bool readXlsx(const QString& path);
    void setCell(int row, int column, const QString& text);
    void report(int rowsRead, int rowCount);

    QList<QStringList> m_rows;
    QString m_error;
    int m_rowsBeforeFailure = 0;
    Progress m_progress;
};

} // namespace plat
