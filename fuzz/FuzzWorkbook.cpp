#include "fuzz/FuzzTargets.h"

#include "platform/SpreadsheetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace ovexfuzz {

void workbook(const uint8_t* data, size_t size) {
    // The readers take a file: the input is written to one of this process's own.
    static const QString file =
        QDir::temp().filePath(QStringLiteral("ovex-fuzz-workbook-%1").arg(QCoreApplication::applicationPid()));
    {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file can be written");
        check(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size), "the input is written");
    }
    // Parts unpack to a few megabytes at most, so that a run spends its time on the parsing, and the limit's
    // own stop is met too.
    plat::SpreadsheetReader::setMaxPartSize(qint64(4) << 20);

    plat::SpreadsheetReader reader;
    int handed = 0;
    const bool ok = reader.readRows(file, [&](int row, const QStringList& cells) {
        check(row >= 0 && row < plat::SpreadsheetReader::kMaxRows, "a row within the rows a worksheet has");
        check(!cells.isEmpty() && cells.size() <= plat::SpreadsheetReader::kMaxColumns,
              "a row holds cells within the columns a worksheet has");
        check(!cells.last().isEmpty(), "a row ends at its last used cell");
        for (const QString& text : cells) {
            check(text.size() <= 32767, "a cell's text within what a cell can hold");
            check(QStringView(text).isValidUtf16(), "a cell's text can be stored as UTF-8");
        }
        ++handed;
        return true;
    });
    check(ok == reader.errorString().isEmpty(), "a failure and only a failure comes with its reason");

    // The whole sheet read at once gives the same outcome and the same rows.
    plat::SpreadsheetReader whole;
    const bool wholeOk = whole.read(file);
    check(wholeOk == ok && whole.errorString() == reader.errorString(), "both ways of reading agree");
    int used = 0;
    for (const QStringList& cells : whole.rows())
        used += cells.isEmpty() ? 0 : 1;
    check(used <= handed, "the whole sheet has no row that was not handed over");

    // Read for the import's columns only, a row holds nothing of the others.
    const QList<int> columns = {0, 2, 6, 12, 17, 22, 30};
    plat::SpreadsheetReader some;
    some.setColumns(columns);
    some.readRows(file, [&columns](int, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            check(cells.at(c).isEmpty() || columns.contains(c), "only the columns asked for are read");
        return true;
    });

    // A handler that stops at the first row stops the reading there, without a failure.
    if (handed > 0) {
        int seen = 0;
        check(reader.readRows(file, [&seen](int, const QStringList&) { return ++seen > 1; }) && seen == 1,
              "a handler stops the reading");
    }
    plat::SpreadsheetReader::setMaxPartSize(0);
}

} // namespace ovexfuzz
