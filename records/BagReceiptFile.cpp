/*
 * Names, writes and deletes the one-line receipt files kept in per-day folders under the data
 * folder, and builds the text of the printed bag receipt slip. The file name is made from the
 * route, the bag count and the time, and the folder from the date. isValidBagFileName gates both
 * writing and deleting, so a name holding a separator or a hidden character never reaches the file
 * system. Writing encodes the line to code page 874 and goes through QSaveFile. Bag_Rcv joins
 * these pieces using the installation's data folder and the current clock.
 */
#include "records/BagReceiptFile.h"

#include "core/CountSlip.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// Every line of both the file and the slip ends in CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");

QString slipDate(const QDate& date) {
    // Fields are zero-padded with a two-digit year: 5 January 2024 gives "05-01-24".
    return date.toString(QStringLiteral("dd-MM-yy"));
}

// The signature line of the slip: 15 underscores separated by single blanks.
QString signatureLine() {
    QStringList marks;
    for (int i = 0; i < 15; ++i)
        marks << QStringLiteral("_");
    return marks.join(QLatin1Char(' '));
}

QString cannotCreate(const QString& path, const QString& reason) {
    // Native separators make the path in the message look as the machine shows paths, with
    // backslashes on Windows.
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString bagDayFolderName(const QDate& day) {
    return QStringLiteral("%1_%2_%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString bagReceiptFileName(const QString& route, const QString& bags, const QString& time) {
    // Route "A1", bags "3" and time "10-15-00" give "R_A1_3_10-15-00.txt".
    return QStringLiteral("R_") + route + QLatin1Char('_') + bags + QLatin1Char('_') + time + QStringLiteral(".txt");
}

namespace {

// A character a file name shows as it is: printable and of the first 65,536 (no control or format character such
// as a right-to-left mark, nothing the room's code page could never hold, such as an emoji).
bool printableInName(char32_t c) {
    // The 0xFFFF bound is what makes the char16_t casts at the callers lossless.
    return c <= 0xFFFF && QChar::isPrint(c);
}

} // namespace

bool isValidBagFileName(const QString& name) {
    if (name.isEmpty())
        return false;
    // toUcs4 turns a surrogate pair into a single value above 0xFFFF, so it is refused as a whole
    // and never seen as two halves.
    for (const char32_t c : name.toUcs4()) {
        // The cast in the second test runs only after printableInName has passed, which means c is
        // at most 0xFFFF.
        if (!printableInName(c) || QStringLiteral("\\/:*?\"<>|").contains(QChar(char16_t(c))))
            return false;
    }
    return true;
}

QString printableFileNamePart(const QString& text) {
    QString out;
    // Hidden characters are dropped, not replaced. Reserved characters such as / stay, so the
    // warning still shows the user what has to change.
    for (const char32_t c : text.toUcs4()) {
        if (printableInName(c))
            out += QChar(char16_t(c));
    }
    return out;
}

QString badRouteNameMessage(const QString& route) {
    // The route is passed through printableFileNamePart, so a control or direction mark in it
    // cannot garble the message.
    return QStringLiteral("ชื่อ ROUTE \"%1\" ใช้เป็นชื่อไฟล์ใบรับถุงไม่ได้ (ห้ามมี \\ / : * ? \" < > | และอักขระที่พิมพ์ไม่ได้) "
                          "ไม่ได้บันทึกและไม่ได้พิมพ์ใบรับถุง\r\n"
                          "The route name \"%1\" cannot name a bag receipt file (no \\ / : * ? \" < > | and no "
                          "character that does not print); nothing was stored or printed.")
        .arg(printableFileNamePart(route));
}

QString bagReceiptFilePath(const QString& dataFolder, const QDate& day, const QString& route, const QString& bags,
                           const QString& time) {
    return QDir(QDir(dataFolder).filePath(bagDayFolderName(day))).filePath(bagReceiptFileName(route, bags, time));
}

QString bagReceiptFileLine(const BagReceiptFileRecord& receipt, const QTime& written) {
    // Pickup "2024/01/05", written 09:30:05, route "A1", number "12" and picker "P" give
    // ":2024/01/05|09:30:05|A1|12|P|@" followed by CR LF.
    return QLatin1Char(':') + receipt.pickupDate + QLatin1Char('|') + written.toString(QStringLiteral("HH:mm:ss")) +
           QLatin1Char('|') + receipt.routeName + QLatin1Char('|') + receipt.receiveNum + QLatin1Char('|') +
           receipt.pickerName + QStringLiteral("|@") + kCrLf;
}

void writeBagReceiptFile(const QString& dataFolder, const QDateTime& now, const QString& route, const QString& bags,
                         const QString& time, const BagReceiptFileRecord& receipt) {
    const QString name = bagReceiptFileName(route, bags, time);
    const QString dayFolder = QDir(dataFolder).filePath(bagDayFolderName(now.date()));
    const QString path = QDir(dayFolder).filePath(name);
    // The name is checked before any folder is made, so a bad route leaves no empty day folder
    // behind.
    if (!isValidBagFileName(name))
        throw plat::EInOutError(
            cannotCreate(path, QStringLiteral("The filename, directory name, or volume label syntax is incorrect.")));
    // One level only: a missing data folder is an installation fault, reported when the file cannot be made.
    if (!QFileInfo(dayFolder).isDir() && QFileInfo(dataFolder).isDir())
        QDir(dataFolder).mkdir(bagDayFolderName(now.date()));
    // The second check catches both a missing data folder and a mkdir that failed.
    if (!QFileInfo(dayFolder).isDir())
        throw plat::EInOutError(cannotCreate(path, QStringLiteral("The system cannot find the path specified.")));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier file of that name untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw plat::EInOutError(cannotCreate(path, file.errorString()));
    file.write(plat::toCp874(bagReceiptFileLine(receipt, now.time())));
    if (!file.commit())
        throw plat::EInOutError(cannotCreate(path, file.errorString()));
}

bool deleteBagReceiptFile(const QString& dataFolder, const QDate& day, const QString& route, const QString& bags,
                          const QString& time) {
    // A name that cannot be a file was never written; never let it reach outside the day folder.
    if (!isValidBagFileName(bagReceiptFileName(route, bags, time)))
        return false;
    // The file was written into the folder of its write day, so the caller must pass that day
    // here.
    const QString path = bagReceiptFilePath(dataFolder, day, route, bags, time);
    // A missing path, or a folder of that name, yields false without any attempt to remove it.
    if (!QFileInfo(path).isFile())
        return false;
    return QFile::remove(path);
}

BagReceiptFileRecord bagReceiptOf(plat::DataSet* bagReceipts) {
    BagReceiptFileRecord r;
    r.pickupDate = bagReceipts->fieldByName(QStringLiteral("Pickup_date")).asString();
    r.routeName = bagReceipts->fieldByName(QStringLiteral("Route_name")).asString();
    r.receiveNum = bagReceipts->fieldByName(QStringLiteral("Receive_num")).asString();
    r.pickerName = bagReceipts->fieldByName(QStringLiteral("Picker_name")).asString();
    return r;
}

void Bag_Rcv(const QString& route, const QString& bags, const QString& time, const BagReceiptFileRecord& receipt) {
    // A single Clock::now() call supplies both the day folder and the time written into the line,
    // so the two always agree.
    writeBagReceiptFile(plat::PlatformSettings::dataFolder(), plat::Clock::now(), route, bags, time, receipt);
}

QString bagReceiptSlipText(const QDate& receiveDate, const QDate& pickupDate, const QString& route,
                           const QString& bagAmount) {
    const QString blanks5(5, QLatin1Char(' '));
    QStringList lines;
    lines << QString(10, QLatin1Char(' ')) + QStringLiteral("Bag Receive Rrport");
    lines << QStringLiteral("Receive Date") + QString(3, QLatin1Char(' ')) + slipDate(receiveDate);
    lines << QStringLiteral("Pick up Date") + QString(3, QLatin1Char(' ')) + slipDate(pickupDate);
    lines << QStringLiteral("Route Name:       ") + blanks5 + slipField(route);
    lines << QStringLiteral("Bag Amount:       ") + blanks5 + slipField(bagAmount);
    lines << QString() << QString();
    lines << QStringLiteral("Sender    :") + signatureLine() + QStringLiteral("(service instead)");
    lines << QString() << QString();
    lines << QStringLiteral("Receiver  :") + signatureLine();
    // The six trailing blank lines feed the paper past the tear edge of the slip.
    for (int i = 0; i < 6; ++i)
        lines << QString();
    QString text;
    // Every line, blank ones included, gets CR LF, so the text itself ends in CR LF.
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}
