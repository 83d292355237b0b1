/*
 * Builds and writes a day's per-route count file. Each count is one pipe-separated line, encoded
 * in code page 874, in a day folder under the data folder. routeCountLine assembles the text.
 * writeRouteCountLine creates, truncates or appends the file from a record. RouteCountAppender
 * opens a file that must already exist and writes one prepared line. Both writers check the file
 * name first and make the day folder one level deep when the data folder exists. Any failure
 * raises plat::EInOutError with the native path in the message.
 */
#include "receive_edition/RouteCountFile.h"

#include "platform/Codepage.h"
#include "platform/Errors.h"
#include "records/BagReceiptFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The path is shown with the platform's separators, so the message names the file as the user sees
// it in the file system.
QString cannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

// Trims as the class library does: every character up to the blank counts as blank or control.
QString trimControl(const QString& text) {
    // Unlike QString::trimmed, this drops every code unit at or below 0x20 from both ends, control
    // characters included: "\t 12\x01" gives "12".
    int from = 0;
    int to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    // When every character is blank, from meets to and mid returns an empty text.
    return text.mid(from, to - from);
}

QString cannotOpen(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString routeCountFileName(const QString& route) {
    return QStringLiteral("C_") + printableFileNamePart(route) + QStringLiteral(".txt");
}

// The caption "ID: 0042 " loses "ID:" and gives "0042" once trimmed. A caption of three characters
// or fewer gives an empty ID.
QString routeCountOperatorId(const QString& operatorCaption) {
    return trimControl(operatorCaption.mid(3));
}

// The nine piece counts become decimal texts in storage order and go to the text overload, so both
// forms share one layout.
QString routeCountLine(const RouteCountRecord& c, const QTime& written) {
    QStringList counts;
    for (const qint64 n : c.counts.n)
        counts << QString::number(n);
    return routeCountLine(c, counts, written);
}

QString routeCountLine(const RouteCountRecord& c, const QStringList& countTexts, const QTime& written) {
    const QChar bar = QLatin1Char('|');
    QString line = QLatin1Char(':') + c.countDate + bar + written.toString(QStringLiteral("HH:mm:ss")) + bar +
                   c.receiveDate + bar + c.serviceDate + bar + c.routeName + bar + c.boothId + bar +
                   routeCountOperatorId(c.operatorCaption);
    // The keys follow the order of countTexts. countTexts.value(i) yields an empty text past the
    // end of the list, so a short list still writes all nine fields, for example "|BN1000:".
    static const char* const keys[] = {"C1", "C2", "C5", "C10", "BN20", "BN50", "BN100", "BN500", "BN1000"};
    for (int i = 0; i < 9; ++i)
        line += bar + QLatin1String(keys[i]) + QLatin1Char(':') + countTexts.value(i);
    // Each line ends with "|@" and CR LF, so appended lines stay one per line in the file.
    return line + QStringLiteral("|@\r\n");
}

// Builds the same path as the two writers below.
QString routeCountFilePath(const QString& dataFolder, const QDate& day, const QString& route) {
    return QDir(QDir(dataFolder).filePath(bagDayFolderName(day))).filePath(routeCountFileName(route));
}

void writeRouteCountLine(const QString& dataFolder, const QDateTime& now, const RouteCountRecord& count, bool fresh) {
    // The path is built before the name is checked, so the error can name the file it refused.
    const QString name = routeCountFileName(count.routeName);
    const QString dayName = bagDayFolderName(now.date());
    const QString dayFolder = QDir(dataFolder).filePath(dayName);
    const QString path = QDir(dayFolder).filePath(name);
    // A route holding a character no file name may hold must never reach outside the day folder.
    if (!isValidBagFileName(name))
        throw plat::EInOutError(
            cannotWrite(path, QStringLiteral("The filename, directory name, or volume label syntax is incorrect.")));
    // The day folder is made only when the data folder itself exists, and mkdir makes one level
    // only. Without a data folder, the open below fails and raises.
    if (!QFileInfo(dayFolder).isDir() && QFileInfo(dataFolder).isDir())
        QDir(dataFolder).mkdir(dayName);

    QFile file(path);
    // Truncate empties an existing file for a fresh start, and Append keeps earlier lines. With
    // WriteOnly, either mode creates the file when it is absent.
    const QIODevice::OpenMode mode =
        fresh ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
    if (!file.open(mode))
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
    // The text is encoded before writing, so the size check below compares against the encoded
    // byte count.
    const QByteArray bytes = plat::toCp874(routeCountLine(count, now.time()));
    // A short write or a failed flush raises at once, with the device's own error text.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
    file.close();
    // Closing can report an error of its own, so it is checked after the flush.
    if (file.error() != QFileDevice::NoError)
        throw plat::EInOutError(cannotWrite(path, file.errorString()));
}

// Same path and name check as writeRouteCountLine, but the messages say the file could not be
// opened.
RouteCountAppender::RouteCountAppender(const QString& dataFolder, const QDate& day, const QString& route) {
    const QString name = routeCountFileName(route);
    const QString dayName = bagDayFolderName(day);
    const QString dayFolder = QDir(dataFolder).filePath(dayName);
    const QString path = QDir(dayFolder).filePath(name);
    if (!isValidBagFileName(name))
        throw plat::EInOutError(
            cannotOpen(path, QStringLiteral("The filename, directory name, or volume label syntax is incorrect.")));
    if (!QFileInfo(dayFolder).isDir() && QFileInfo(dataFolder).isDir())
        QDir(dataFolder).mkdir(dayName);
    m_file.setFileName(path);
    // Appending only: a file that is not there is not made.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        throw plat::EInOutError(cannotOpen(path, m_file.exists()
                                                     ? m_file.errorString()
                                                     : QStringLiteral("The system cannot find the file specified.")));
}

// The file is closed after this one line, so the appender holds nothing open once it returns.
void RouteCountAppender::write(const QString& line) {
    const QByteArray bytes = plat::toCp874(line);
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        throw plat::EInOutError(cannotWrite(m_file.fileName(), m_file.errorString()));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw plat::EInOutError(cannotWrite(m_file.fileName(), m_file.errorString()));
}
