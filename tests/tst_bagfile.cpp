// Bag receipt files and slips: the day folder and file name rules, the record line, code page 874 with CR LF,
// replacing a file, the failures that must not write elsewhere, and the exact slip text.
#include "platform/Codepage.h"
#include "platform/Errors.h"
#include "records/BagReceiptFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails any comparison
// with non-empty expected bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Succeeds only when the file opens and every byte is written; opening write-only truncates, so an
// existing file is replaced, and the parent folder must already exist.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Fills only the four fields the line and slip use; every other field keeps its default, and the
// write time is not part of the record but passed separately.
BagReceiptFileRecord receipt(const QString& pickup, const QString& route, const QString& bags, const QString& picker) {
    BagReceiptFileRecord r;
    r.pickupDate = pickup;
    r.routeName = route;
    r.receiveNum = bags;
    r.pickerName = picker;
    return r;
}

} // namespace

// Each slot is a Qt Test case; a slot ending in _data supplies rows, and the slot of the same name
// without it runs once per row, reading them with QFETCH.
class TstBagFile : public QObject {
    Q_OBJECT
private slots:
    void dayFolderName_data();
    void dayFolderName();
    void fileName_data();
    void fileName();
    void fileLine_data();
    void fileLine();
    void validFileName_data();
    void validFileName();

    void writesCp874WithCrLfInDayFolder();
    void replacesExistingFile();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void deleteRemovesOnlyItsOwnFile();

    void slipText();
};

// The folder name is day, month and year joined by underscores, with no leading zeros: 5 January
// 2024 gives 5_1_2024, not 05_01_2024.
void TstBagFile::dayFolderName_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("single digits") << QDate(2024, 1, 5) << QStringLiteral("5_1_2024");
    QTest::newRow("two digits") << QDate(2024, 12, 31) << QStringLiteral("31_12_2024");
    QTest::newRow("tenth of October") << QDate(2023, 10, 10) << QStringLiteral("10_10_2023");
    QTest::newRow("leap day") << QDate(2024, 2, 29) << QStringLiteral("29_2_2024");
}

void TstBagFile::dayFolderName() {
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    QCOMPARE(bagDayFolderName(day), expected);
}

// The name is "R_", route, "_", bag count, "_", time and ".txt", each part copied as given: R01, 3
// and 09-05-07 give R_R01_3_09-05-07.txt, and an empty count leaves two underscores side by side.
void TstBagFile::fileName_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("bags");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("route R01") << "R01"
                               << "3"
                               << "09-05-07"
                               << "R_R01_3_09-05-07.txt";
    QTest::newRow("two-digit count") << "B005"
                                     << "12"
                                     << "23-59-59"
                                     << "R_B005_12_23-59-59.txt";
    QTest::newRow("thai route") << QStringLiteral("สายเหนือ") << "0"
                                << "00-00-00" << QStringLiteral("R_สายเหนือ_0_00-00-00.txt");
    QTest::newRow("empty count kept empty") << "R01"
                                            << ""
                                            << "09-05-07"
                                            << "R_R01__09-05-07.txt";
}

void TstBagFile::fileName() {
    QFETCH(QString, route);
    QFETCH(QString, bags);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    QCOMPARE(bagReceiptFileName(route, bags, time), expected);
    // The path joins the data folder, the day folder and the file name with forward slashes, so
    // "/data" on 5 January 2024 yields "/data/5_1_2024/" followed by the file name.
    QCOMPARE(bagReceiptFilePath(QStringLiteral("/data"), QDate(2024, 1, 5), route, bags, time),
             QStringLiteral("/data/5_1_2024/") + expected);
}

// The line is a colon, then pickup date, write time as HH:mm:ss, route, count and picker joined by
// bars, then "|@" and CR LF; an empty picker leaves "||" before the at sign.
void TstBagFile::fileLine_data() {
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("bags");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QTime>("written");
    QTest::addColumn<QString>("expected");
    QTest::newRow("receipt") << "2024/01/04"
                             << "R01"
                             << "3" << QStringLiteral("สมปอง") << QTime(9, 5, 8)
                             << QStringLiteral(":2024/01/04|09:05:08|R01|3|สมปอง|@\r\n");
    QTest::newRow("afternoon, default picker") << "2024/12/31"
                                               << "B005"
                                               << "12"
                                               << "-" << QTime(17, 0, 0) << ":2024/12/31|17:00:00|B005|12|-|@\r\n";
    QTest::newRow("empty picker") << "2024/01/04"
                                  << "R01"
                                  << "0"
                                  << "" << QTime(0, 0, 1) << ":2024/01/04|00:00:01|R01|0||@\r\n";
}

void TstBagFile::fileLine() {
    QFETCH(QString, pickup);
    QFETCH(QString, route);
    QFETCH(QString, bags);
    QFETCH(QString, picker);
    QFETCH(QTime, written);
    QFETCH(QString, expected);
    // The time comes from the second argument, not from the record: QTime(9, 5, 8) becomes
    // 09:05:08.
    QCOMPARE(bagReceiptFileLine(receipt(pickup, route, bags, picker), written), expected);
}

// Only the route varies between rows; path separators, the characters Windows forbids in names,
// control characters such as tab and DEL, a right-to-left mark and an emoji each make the name
// invalid, while Thai letters and a space are accepted.
void TstBagFile::validFileName_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "R01" << true;
    QTest::newRow("thai and blanks") << QStringLiteral("สาย 1") << true;
    QTest::newRow("slash") << "R/01" << false;
    QTest::newRow("backslash") << "R\\01" << false;
    QTest::newRow("colon") << "R:01" << false;
    QTest::newRow("star") << "R*" << false;
    QTest::newRow("question mark") << "R?" << false;
    QTest::newRow("quote") << "R\"" << false;
    QTest::newRow("angle brackets") << "<R>" << false;
    QTest::newRow("bar") << "R|1" << false;
    QTest::newRow("tab") << "R\t1" << false;
    QTest::newRow("right-to-left mark") << QStringLiteral("R\u200F1") << false;
    QTest::newRow("emoji") << QStringLiteral("R\U0001F6001") << false;
    QTest::newRow("delete") << QStringLiteral("R\u007F1") << false;
}

void TstBagFile::validFileName() {
    QFETCH(QString, route);
    QFETCH(bool, valid);
    // The check is made on the complete file name, so a route passes only if the name built around
    // it passes.
    QCOMPARE(isValidBagFileName(bagReceiptFileName(route, QStringLiteral("3"), QStringLiteral("09-05-07"))), valid);
}

// The day folder is made on first use; the bytes are code page 874 (one byte per Thai letter), no byte-order
// mark, one record ended by CR LF.
void TstBagFile::writesCp874WithCrLfInDayFolder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The date of this moment picks the day folder 5_1_2024 and its time 09:05:08 goes into the
    // line, while the separate "09-05-07" only names the file.
    const QDateTime now(QDate(2024, 1, 5), QTime(9, 5, 8));
    writeBagReceiptFile(
        dir.path(), now, QStringLiteral("R01"), QStringLiteral("3"), QStringLiteral("09-05-07"),
        receipt(QStringLiteral("2024/01/04"), QStringLiteral("R01"), QStringLiteral("3"), QStringLiteral("สมปอง")));
    const QString path = dir.filePath(QStringLiteral("5_1_2024/R_R01_3_09-05-07.txt"));
    QVERIFY(QFileInfo(path).isFile());
    // The ASCII parts stay byte for byte, the picker's five Thai letters take five single bytes,
    // and nothing precedes the leading colon.
    const QByteArray expected = QByteArray(":2024/01/04|09:05:08|R01|3|") + "\xCA\xC1\xBB\xCD\xA7" + "|@\r\n";
    QCOMPARE(readAll(path), expected);
    // Decoding the same bytes back gives the Unicode line, so the five bytes are the code page 874
    // form of the picker's name.
    QCOMPARE(plat::fromCp874(readAll(path)), QStringLiteral(":2024/01/04|09:05:08|R01|3|สมปอง|@\r\n"));
}

void TstBagFile::replacesExistingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The day folder already exists here, so the write must reuse it rather than fail on creating
    // it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("5_1_2024")));
    const QString path = dir.filePath(QStringLiteral("5_1_2024/R_R01_3_09-05-07.txt"));
    // 200 filler bytes are longer than the new record, so a write that only overwrote the start
    // would leave trailing x bytes and break the exact comparison below.
    QVERIFY(writeFile(path, QByteArray(200, 'x')));
    writeBagReceiptFile(
        dir.path(), QDateTime(QDate(2024, 1, 5), QTime(9, 6, 0)), QStringLiteral("R01"), QStringLiteral("3"),
        QStringLiteral("09-05-07"),
        receipt(QStringLiteral("2024/01/04"), QStringLiteral("R01"), QStringLiteral("3"), QStringLiteral("-")));
    // The whole file equals the single new line, so the old content is gone, and the time 09:06:00
    // comes from the moment passed in.
    QCOMPARE(readAll(path), QByteArray(":2024/01/04|09:06:00|R01|3|-|@\r\n"));
}

// A missing data folder or a route that cannot stand in a file name raises the file error and creates nothing,
// neither the data folder nor anything outside the day folder.
void TstBagFile::failuresWriteNothing_data() {
    QTest::addColumn<bool>("dataFolderExists");
    QTest::addColumn<QString>("route");
    // With no data folder the write must fail instead of creating the folder.
    QTest::newRow("data folder missing") << false << "R01";
    // This route makes the path Data/5_1_2024/R_/../../escaped_3_09-05-07.txt, which resolves to
    // Data/escaped_3_09-05-07.txt, outside the day folder.
    QTest::newRow("slash climbs out") << true << "/../../escaped";
    QTest::newRow("colon") << true << "R:01";
}

void TstBagFile::failuresWriteNothing() {
    QFETCH(bool, dataFolderExists);
    QFETCH(QString, route);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataFolder = dir.filePath(QStringLiteral("Data"));
    if (dataFolderExists) {
        // Creating R_ inside the day folder lets the climbing path resolve on disk, so the write
        // is refused by the route check and not merely by a missing folder.
        QVERIFY(QDir().mkpath(dataFolder + QStringLiteral("/5_1_2024/R_")));
    }
    bool raised = false;
    // Only plat::EInOutError is caught; any other exception leaves the slot and fails the test,
    // and returning normally leaves raised false.
    try {
        writeBagReceiptFile(dataFolder, QDateTime(QDate(2024, 1, 5), QTime(9, 5, 8)), route, QStringLiteral("3"),
                            QStringLiteral("09-05-07"),
                            receipt(QStringLiteral("2024/01/04"), route, QStringLiteral("3"), QStringLiteral("-")));
    } catch (const plat::EInOutError& e) {
        raised = true;
        QVERIFY(e.message().contains(QStringLiteral("Cannot create file")));
    }
    QVERIFY(raised);
    // The data folder must end as it started: still absent in the first row, still present in the
    // others.
    QCOMPARE(QFileInfo::exists(dataFolder), dataFolderExists);
    // Nothing but the folders the test made.
    QStringList files;
    QDir root(dir.path());
    // Only plain files directly in the temporary folder are listed; the folders the test made are
    // left out.
    const QFileInfoList all = root.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : all)
        files << fi.fileName();
    QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(','))));
    if (dataFolderExists) {
        // Neither the data folder nor the day folder may hold a file, which covers the spot the
        // climbing route would have written to.
        QCOMPARE(QDir(dataFolder).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(dataFolder + QStringLiteral("/5_1_2024")).entryList(QDir::Files), QStringList());
    }
}

void TstBagFile::deleteRemovesOnlyItsOwnFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // As in the failure test, R_ exists so that a path climbing out of it would resolve.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("5_1_2024/R_"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("4_1_2024"))));
    const QString today = dir.filePath(QStringLiteral("5_1_2024/R_R01_5_09-05-07.txt"));
    const QString otherDay = dir.filePath(QStringLiteral("4_1_2024/R_R01_5_09-05-07.txt"));
    // This file lies directly in the data folder, where the climbing route below would point.
    const QString outside = dir.filePath(QStringLiteral("victim_5_09-05-07.txt"));
    for (const QString& p : {today, otherDay, outside})
        QVERIFY(writeFile(p, "x"));

    const QDate day(2024, 1, 5);
    // No file R_R01_4_09-05-07.txt exists, so the call returns false and leaves the count 5 file
    // alone.
    QVERIFY(
        !deleteBagReceiptFile(dir.path(), day, QStringLiteral("R01"), QStringLiteral("4"), QStringLiteral("09-05-07")));
    QVERIFY(QFileInfo::exists(today));
    QVERIFY(
        deleteBagReceiptFile(dir.path(), day, QStringLiteral("R01"), QStringLiteral("5"), QStringLiteral("09-05-07")));
    QVERIFY(!QFileInfo::exists(today));
    // Only the folder of the given day is searched, so the same name under 4 January 2024
    // survives.
    QVERIFY(QFileInfo::exists(otherDay));
    // "R_/../../victim_5_09-05-07.txt" would reach the data folder's own files.
    QVERIFY(!deleteBagReceiptFile(dir.path(), day, QStringLiteral("/../../victim"), QStringLiteral("5"),
                                  QStringLiteral("09-05-07")));
    // The refused delete leaves the file in the data folder in place.
    QVERIFY(QFileInfo::exists(outside));
}

void TstBagFile::slipText() {
    const QString twelve(12, QLatin1Char(' ')); // between the colon of a label and its value
    // Dates are dd-MM-yy with the receive date first, so 5 January 2024 prints 05-01-24 and 4
    // January 2024 prints 04-01-24; the bag amount is copied as given, keeping "007", every line
    // ends in CR LF, and six empty lines close the slip.
    const QString expected = QStringLiteral("          Bag Receive Rrport\r\n"
                                            "Receive Date   05-01-24\r\n"
                                            "Pick up Date   04-01-24\r\n") +
                             QStringLiteral("Route Name:") + twelve + QStringLiteral("สายเหนือ\r\n") +
                             QStringLiteral("Bag Amount:") + twelve +
                             QStringLiteral("007\r\n"
                                            "\r\n"
                                            "\r\n"
                                            "Sender    :_ _ _ _ _ _ _ _ _ _ _ _ _ _ _(service instead)\r\n"
                                            "\r\n"
                                            "\r\n"
                                            "Receiver  :_ _ _ _ _ _ _ _ _ _ _ _ _ _ _\r\n"
                                            "\r\n\r\n\r\n\r\n\r\n\r\n");
    // The arguments are receive date, pickup date, route and bag amount, in that order.
    QCOMPARE(bagReceiptSlipText(QDate(2024, 1, 5), QDate(2024, 1, 4), QStringLiteral("สายเหนือ"), QStringLiteral("007")),
             expected);
}

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstBagFile)
#include "tst_bagfile.moc"
