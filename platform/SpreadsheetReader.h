#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace plat {

// Reads the cells of a workbook's first worksheet as texts: Excel 97-2003 workbooks (.xls, Excel 5.0/95 ones too)
// and Office Open XML workbooks (.xlsx). The format is told by the file's content, not by its name. A cell gives the
// same text in both formats: numbers as plain decimal texts ("1001", "12.5"); numbers formatted as a date, a time or
// both as "yyyy-mm-dd", "hh:mm:ss" and "yyyy-mm-dd hh:mm:ss" (rounded to the second); logical values as "True" /
// "False". A reader may run on any thread; one reader is used by one thread at a time. No exception leaves it: running
// out of memory is reported like any other failure.
//
// A workbook is untrusted input. More rows than a worksheet can have (1,048,576 in an .xlsx, 65,536 in an .xls,
// counted as they are handed over, whatever their numbers), a cell beyond the columns it can have (16,384 and
// 256), a part of an .xlsx that unpacks to more than maxPartSize(), a text longer than a cell can hold (32,767
// characters in both formats), or XML the parser would have to keep whole stops the reading there with a
// message; the rows before stay read. An .xlsx part that does not match its checksum is refused before anything
// of it is handed over. Texts are taken as the format writes them ("_xHHHH_" escapes of an .xlsx read as their
// characters); a text holding half of a pair of UTF-16 units gets U+FFFD in its place, and textsMended() counts
// those texts.
class SpreadsheetReader {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    // Unpacked bytes one part of an .xlsx may have (and bytes of an .xls file): some three times the worksheet of a
    // 200,000-row route workbook.
    static constexpr qint64 kMaxPartSize = qint64(256) << 20;
    // The part size in force for every reader; tests lower it to keep their workbooks small. 0 restores the
    // default.
    static void setMaxPartSize(qint64 bytes);
    static qint64 maxPartSize();

    // Told now and then while a worksheet is read: rows read so far and the worksheet's row count (-1 when the
    // workbook does not say). Called on the reading thread.
    using Progress = std::function<void(int rowsRead, int rowCount)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Given each row of the worksheet that holds a value as soon as it has been read, in the worksheet's order:
    // its 0-based row number and its texts up to its last used cell. The reader keeps no row but the one it is
    // reading, so a sheet of any length is read in the same memory. Returning false stops the reading.
    using RowHandler = std::function<bool(int row, const QStringList& cells)>;

    // Reads the worksheet row by row into the handler. False (with errorString()) when the file is missing or is
    // no readable workbook, or when a row cannot be read: the rows before that one have then been handed over.
    // A handler that stops the reading is no failure.
    bool readRows(const QString& path, const RowHandler& onRow);

    // Reads the whole worksheet into rows(), for small workbooks; fails as readRows() does, the rows before the
    // one that could not be read kept.
    bool read(const QString& path);
    QString errorString() const { return m_error; }

    // Only these 0-based columns are read into the rows handed over (every column when empty): a row then holds
    // texts of those columns only, and a row holding none of them is not handed over.
    void setColumns(const QList<int>& columns) { m_columns = columns; }
    // Texts of the last reading handed over with U+FFFD for half of a pair of UTF-16 units.
    int textsMended() const { return m_mended; }

    // Rows of the worksheet from its first row to its last used one; each row as long as its last used cell.
    const QList<QStringList>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Text of one cell by 0-based row and column; empty outside the used range.
    QString cell(int row, int column) const;

    // 0-based index of a column letter reference ("A" is 0, "Z" 25, "AA" 26, "AE" 30); -1 when not letters.
    static int columnIndex(const QString& letters);

private:
    bool readXls(const QString& path, const RowHandler& onRow);
    bool readXlsx(const QString& path, const RowHandler& onRow);
    void report(int rowsRead, int rowCount);
    bool wanted(int column) const { return m_columns.isEmpty() || m_columns.contains(column); }

    QList<QStringList> m_rows;
    QString m_error;
    Progress m_progress;
    QList<int> m_columns;
    int m_mended = 0;
};

} // namespace plat
