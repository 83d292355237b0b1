// The coin room's books window: what it shows on opening, edit and save with the remaining money computed from
// the stored stock, the exchange row's notes, conversion errors that leave the books untouched, the delayed
// amount column, the new day's carry-over, the reset, the workbook export and its file names.
#include "books/uaccount.h"
#include "core/Edition.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <unzip.h>

namespace {

const QStringList kMoneyFields = {QStringLiteral("C1"),       QStringLiteral("C1_Black"),  QStringLiteral("C2"),
                                  QStringLiteral("C2_Black"), QStringLiteral("C5"),        QStringLiteral("C5_Black"),
                                  QStringLiteral("C10"),      QStringLiteral("C10_Black"), QStringLiteral("Total_BN")};

// Stored records in table order.
QList<QVariantMap> books() {
    QList<QVariantMap> result;
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select * from tbMoney_in_room order by rowid"));
    while (q.next()) {
        QVariantMap m;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), q.value(i));
        result.append(m);
    }
    return result;
}

QVariant stored(int k, const QString& field) {
    return books().value(k).value(field);
}

// Sets fields of record k ("C1" -> 100 ...) straight in the database, as another window would.
void setRecord(Installation& inst, int k, const QVariantMap& fields) {
    for (auto it = fields.begin(); it != fields.end(); ++it)
        inst.exec(QStringLiteral("update tbMoney_in_room set %1 = ? where rowid = (select rowid from tbMoney_in_room "
                                 "order by rowid limit 1 offset %2)")
                      .arg(plat::Database::quoteIdentifier(it.key()))
                      .arg(k),
                  {it.value()});
}

// Gives every money field of rows 1 to 5 a distinct non-zero value.
void fillBooks(Installation& inst) {
    for (int k = 1; k <= 5; ++k) {
        QVariantMap m;
        for (int i = 0; i < kMoneyFields.size(); ++i)
            m.insert(kMoneyFields.at(i), 100 * k + i + 1);
        m.insert(QStringLiteral("Amount"), 7000 + k);
        setRecord(inst, k, m);
    }
}

QString text(Taccount* w, int number) {
    return w->editByNumber(number)->text();
}

QPushButton* button(Taccount* w, const QString& name) {
    return w->findChild<QPushButton*>(name);
}

// Opens the window as the main window does, but without its modal loop so that handlers can be called.
std::unique_ptr<Taccount> openWindow() {
    auto w = std::make_unique<Taccount>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// "Edit9" -> "12,345" style typing, then save.
void typeAndSave(Taccount* w, const QVariantMap& typed) {
    w->Button4Click();
    for (auto it = typed.begin(); it != typed.end(); ++it)
        w->findChild<QLineEdit*>(it.key())->setText(it.value().toString());
    w->Button1Click();
}

QByteArray zipEntry(const QString& zipFile, const char* name) {
    QByteArray out;
    unzFile uf = unzOpen64(QFile::encodeName(zipFile).constData());
    if (!uf)
        return out;
    if (unzLocateFile(uf, name, 0) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK) {
        char buf[4096];
        int n;
        while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(uf);
    }
    unzClose(uf);
    return out;
}

} // namespace

class TestBooks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void convertKeepsDigits_data();
    void convertKeepsDigits();
    void exportNames_data();
    void exportNames();

    void openingShowsStockOnly();
    void editThenSaveWithoutChangesWritesNothing();
    void save_data();
    void save();
    void badEntryStopsSaveBeforeAnyWrite_data();
    void badEntryStopsSaveBeforeAnyWrite();
    void amountColumnOneSecondAfterSave();
    void newDayCarriesNonZeroRemainingCoins();
    void resetClearsMovementsButNotSalesOrNotes();
    void exportWritesWorkbook();
    void exportTwiceInOneSecondReplacesFile();
    void exportIntoUnwritableFolderFails();
    void secondEditionCloseCarriesRemainingCoins();
    void booksActionsWholeOrAbsent_data();
    void booksActionsWholeOrAbsent();
    void openedModallyFromTheMainWindow();
    void leftByEscOrItsExitButton_data();
    void leftByEscOrItsExitButton();
    void lockedEntriesReadAndResetSaysWhatItDoes();
    void tenDigitValuesShowWhole();
    void remainingTotalBeyond32BitsIsRefused();

private:
    std::unique_ptr<Installation> m_inst;
};

void TestBooks::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 8), QTime(16, 0, 0)));
}

void TestBooks::cleanup() {
    ModalDriver::cancelAll();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::Timer::setManualClock(false);
    ovex::installEdition(nullptr);
    m_inst.reset();
}

void TestBooks::convertKeepsDigits_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("separators") << "1,250"
                                << "1250";
    QTest::newRow("minus dropped") << "-70"
                                   << "70";
    QTest::newRow("blanks and letters") << " 1 2a3 "
                                        << "123";
    QTest::newRow("no digit") << "abc"
                              << "";
    QTest::newRow("thai digits are not digits") << QStringLiteral("๑๒3") << "3";
}

void TestBooks::convertKeepsDigits() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(convert(in), out);
}

void TestBooks::exportNames_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("no leading zeros") << QDateTime(QDate(2010, 3, 5), QTime(9, 7, 3)) << "5-3-2010_9-7-3";
    QTest::newRow("two-digit parts") << QDateTime(QDate(2010, 12, 1), QTime(10, 5, 9)) << "1-12-2010_10-5-9";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 8), QTime(0, 0, 0)) << "8-1-2024_0-0-0";
    QTest::newRow("longest") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "31-12-2026_23-59-59";
}

void TestBooks::exportNames() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, stamp);
    QCOMPARE(booksExportStamp(moment), stamp);
    QCOMPARE(booksExportFileName(moment), QDir(plat::PlatformSettings::excelFolder()).filePath(stamp + ".xlsx"));
    QCOMPARE(booksExportSheetName(moment), QStringLiteral("ยอดเหรียญ") + stamp);
    QVERIFY(booksExportSheetName(moment).size() <= 28);
}

void TestBooks::openingShowsStockOnly() {
    fillBooks(*m_inst);
    setRecord(*m_inst, 0, {{"C1", 1100}, {"C1_Black", 30}, {"C10", 250}, {"Total_BN", 5000}, {"Amount", 6350}});
    auto w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("ทำรายการเบิก"));
    QCOMPARE(text(w.get(), 1), QStringLiteral("1100"));
    QCOMPARE(text(w.get(), 2), QStringLiteral("30"));
    QCOMPARE(text(w.get(), 7), QStringLiteral("250"));
    QCOMPARE(text(w.get(), 49), QStringLiteral("5000"));
    QCOMPARE(text(w.get(), 50), QStringLiteral("6350"));
    // Rows 1 to 5 show "0" whatever the records hold; nothing can be typed before edit or new day.
    for (int n = 9; n <= 60; ++n) {
        if (n == 49 || n == 50)
            continue;
        QCOMPARE(text(w.get(), n), QStringLiteral("0"));
    }
    for (int n = 1; n <= 60; ++n)
        QVERIFY2(!w->editByNumber(n)->isEnabled(), qPrintable(QString::number(n)));
    QVERIFY(!button(w.get(), "Button1")->isEnabled());
    QVERIFY(!w->entriesChanged());
    QVERIFY(!w->timer()->enabled());
}

void TestBooks::editThenSaveWithoutChangesWritesNothing() {
    fillBooks(*m_inst);
    const QList<QVariantMap> before = books();
    auto w = openWindow();
    w->Button4Click();
    QVERIFY(button(w.get(), "Button1")->isEnabled());
    QVERIFY(w->editByNumber(9)->isEnabled());
    QVERIFY(w->editByNumber(41)->isEnabled());
    QVERIFY(w->editByNumber(41)->isReadOnly());
    QVERIFY(!w->editByNumber(52)->isEnabled());
    w->Button1Click();
    QCOMPARE(books(), before);
    QVERIFY(!button(w.get(), "Button1")->isEnabled());
    QVERIFY(!w->editByNumber(9)->isEnabled());
    QVERIFY(!w->editByNumber(59)->isEnabled());
    QVERIFY(!w->timer()->enabled());
}

void TestBooks::save_data() {
    QTest::addColumn<QVariantMap>("stock");
    QTest::addColumn<QVariantMap>("typed");
    QTest::addColumn<QVariantMap>("stockAfterOpen"); // a count saved while the window is open
    QTest::addColumn<QVariantMap>("expected");       // "row.field" -> stored value
    QTest::addColumn<QVariantMap>("shown");          // "EditN" -> text after the save

    QTest::newRow("exchange coins become notes")
        << QVariantMap{{"C1", 1000}, {"C2", 2000}, {"C5", 3000}, {"C10", 4000}, {"Total_BN", 5000}}
        << QVariantMap{{"Edit51", "300"},  {"Edit17", "100"}, {"Edit19", "200"}, {"Edit21", "500"},
                       {"Edit23", "1000"}, {"Edit18", "70"},  {"Edit55", "400"}, {"Edit57", "50"}}
        << QVariantMap{}
        << QVariantMap{{"2.Total_BN", 1800}, {"2.C1_Black", 70}, {"5.Total_BN", 5000 + 300 + 1800 - 400 - 50},
                       {"5.C1", 900},        {"5.C2", 1800},     {"5.C5", 2500},
                       {"5.C10", 3000},      {"5.C1_Black", -70}}
        << QVariantMap{{"Edit53", "1800"}, {"Edit59", "6650"}, {"Edit41", "900"}, {"Edit42", "-70"}};

    QTest::newRow("remaining below zero keeps its sign")
        << QVariantMap{{"C5", 20}} << QVariantMap{{"Edit13", "10"}, {"Edit29", "45"}, {"Edit37", "5"}} << QVariantMap{}
        << QVariantMap{{"1.C5", 10}, {"3.C5", 45}, {"4.C5", 5}, {"5.C5", -20}} << QVariantMap{{"Edit45", "-20"}};

    QTest::newRow("typed separators and signs are dropped")
        << QVariantMap{} << QVariantMap{{"Edit9", "1,250"}, {"Edit12", "-30"}, {"Edit58", "abc"}} << QVariantMap{}
        << QVariantMap{{"1.C1", 1250}, {"1.C2_Black", 30}, {"5.C1", 1250}, {"5.C2_Black", 30}}
        << QVariantMap{{"Edit41", "1250"}};

    QTest::newRow("stock as stored at the save")
        << QVariantMap{{"C1", 100}, {"Total_BN", 1000}} << QVariantMap{{"Edit9", "5"}, {"Edit51", "20"}}
        << QVariantMap{{"C1", 152}, {"Total_BN", 1100}}
        << QVariantMap{{"0.C1", 152}, {"0.Total_BN", 1100}, {"5.C1", 157}, {"5.Total_BN", 1120}}
        << QVariantMap{{"Edit41", "157"}, {"Edit59", "1120"}, {"Edit1", "100"}};
}

void TestBooks::save() {
    QFETCH(QVariantMap, stock);
    QFETCH(QVariantMap, typed);
    QFETCH(QVariantMap, stockAfterOpen);
    QFETCH(QVariantMap, expected);
    QFETCH(QVariantMap, shown);

    fillBooks(*m_inst); // old values of the records, all replaced by the save
    setRecord(*m_inst, 0, stock);
    auto w = openWindow();
    w->Button4Click();
    setRecord(*m_inst, 0, stockAfterOpen);
    for (auto it = typed.begin(); it != typed.end(); ++it)
        w->findChild<QLineEdit*>(it.key())->setText(it.value().toString());
    w->Button1Click();

    // Rows 1 to 4 hold what was typed, read from its digits (untouched entries hold "0"), unless named below.
    const QList<QVariantMap> after = books();
    for (int k = 1; k <= 4; ++k)
        for (int col = 0; col < kMoneyFields.size(); ++col) {
            const int number = col < 8 ? 1 + 8 * k + col : 49 + 2 * k;
            const QString typedText = typed.value(QStringLiteral("Edit%1").arg(number), "0").toString();
            const QString key = QStringLiteral("%1.%2").arg(k).arg(kMoneyFields.at(col));
            QCOMPARE(after.at(k).value(kMoneyFields.at(col)).toLongLong(),
                     expected.value(key, convert(typedText).toLongLong()).toLongLong());
        }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('.'));
        QCOMPARE(after.at(parts.at(0).toInt()).value(parts.at(1)).toLongLong(), it.value().toLongLong());
    }
    // The remaining record's amount and money in the room are not written by a save.
    QCOMPARE(after.at(5).value("Amount").toInt(), 7005);
    QCOMPARE(after.at(5).value("Money_in_room").toInt(), 0);
    for (auto it = shown.begin(); it != shown.end(); ++it)
        QCOMPARE(w->findChild<QLineEdit*>(it.key())->text(), it.value().toString());
    QVERIFY(!button(w.get(), "Button1")->isEnabled());
    QVERIFY(!w->editByNumber(17)->isEnabled());
    QVERIFY(w->timer()->enabled());
    QVERIFY(plat::MessageHook::texts().isEmpty());
}

void TestBooks::badEntryStopsSaveBeforeAnyWrite_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty sales entry") << "Edit9"
                                       << "";
    QTest::newRow("no digit in a center entry") << "Edit40"
                                                << "abc";
    QTest::newRow("beyond 32 bits") << "Edit57"
                                    << "3000000000";
    QTest::newRow("separator in an exchange good coin") << "Edit21"
                                                        << "1,000";
    QTest::newRow("letter in an exchange good coin") << "Edit23"
                                                     << "10x";
}

void TestBooks::badEntryStopsSaveBeforeAnyWrite() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    fillBooks(*m_inst);
    const QList<QVariantMap> before = books();
    auto w = openWindow();
    w->Button4Click();
    w->editByNumber(10)->setText("77"); // a valid change elsewhere
    w->findChild<QLineEdit*>(edit)->setText(typed);
    plat::MessageHook::clear();
    w->Button1Click();
    // The conversion error is told by the window, which stays open for the entry to be mended.
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("is not a valid integer value")), qPrintable(errors.first()));
    QVERIFY(button(w.get(), QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(books(), before);
    QVERIFY(!w->timer()->enabled());
}

void TestBooks::amountColumnOneSecondAfterSave() {
    // The count pipeline sets the stock's Amount without the black coins.
    setRecord(*m_inst, 0, {{"C1", 100}, {"C1_Black", 40}, {"Total_BN", 500}, {"Amount", 600}});
    plat::Timer::setManualClock(true);
    auto w = openWindow();
    QCOMPARE(text(w.get(), 50), QStringLiteral("600"));
    typeAndSave(w.get(), {{"Edit9", "10"}, {"Edit10", "3"}, {"Edit51", "20"}});
    plat::Timer::advance(999);
    QCOMPARE(text(w.get(), 50), QStringLiteral("600"));
    QCOMPARE(text(w.get(), 52), QStringLiteral("0"));
    plat::Timer::advance(1);
    QCOMPARE(text(w.get(), 50), QStringLiteral("640"));
    QCOMPARE(text(w.get(), 52), QStringLiteral("33"));
    QCOMPARE(text(w.get(), 60), QStringLiteral("673"));
    QVERIFY(!w->timer()->enabled());
    QCOMPARE(stored(0, "Amount").toInt(), 600); // nothing stored

    // After a reset the amount texts stay as they were.
    w->Button6Click();
    plat::Timer::advance(1200);
    QCOMPARE(text(w.get(), 60), QStringLiteral("673"));
    QCOMPARE(stored(5, "Total_BN").toInt(), 0);
}

void TestBooks::newDayCarriesNonZeroRemainingCoins() {
    fillBooks(*m_inst);
    setRecord(*m_inst, 0,
              {{"C1", 1100},
               {"C1_Black", 5},
               {"C2", 10},
               {"C5", 300},
               {"C10", 40},
               {"Total_BN", 5000},
               {"Amount", 6450},
               {"Money_in_room", 6400}});
    setRecord(*m_inst, 5,
              {{"C1", 0},
               {"C1_Black", 0},
               {"C2", 44},
               {"C2_Black", 0},
               {"C5", -15},
               {"C5_Black", 0},
               {"C10", 0},
               {"C10_Black", 9},
               {"Total_BN", 777},
               {"Amount", 123}});
    const QList<QVariantMap> before = books();
    auto w = openWindow();
    w->Button2Click();

    const QList<QVariantMap> after = books();
    const QVariantMap expectStock{
        {"C1", 1100},           {"C1_Black", 5}, {"C2", 44},       {"C2_Black", 104},  {"C5", -15},
        {"C5_Black", 0},        {"C10", 40},     {"C10_Black", 9}, {"Total_BN", 5000}, {"Amount", 6450},
        {"Money_in_room", 6400}};
    // Stock fields were 0 in an installation except where set above; C2_Black/C5_Black: see fillBooks (row 0
    // untouched).
    for (auto it = expectStock.begin(); it != expectStock.end(); ++it) {
        if (it.key() == "C2_Black")
            continue;
        QCOMPARE(after.at(0).value(it.key()).toInt(), it.value().toInt());
    }
    for (const QString& f : kMoneyFields)
        QCOMPARE(after.at(5).value(f).toInt(), 0);
    QCOMPARE(after.at(5).value("Amount").toInt(), 123);
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(after.at(k), before.at(k));

    QCOMPARE(text(w.get(), 3), QStringLiteral("44"));
    QCOMPARE(text(w.get(), 5), QStringLiteral("-15"));
    QCOMPARE(text(w.get(), 49), QStringLiteral("5000"));
    QVERIFY(button(w.get(), "Button1")->isEnabled());
    for (int n = 9; n <= 48; ++n) {
        QCOMPARE(text(w.get(), n), QStringLiteral("0"));
        QVERIFY(w->editByNumber(n)->isEnabled());
    }
    for (int n = 51; n <= 59; n += 2)
        QVERIFY(w->editByNumber(n)->isEnabled());
    for (int n = 52; n <= 60; n += 2)
        QVERIFY(!w->editByNumber(n)->isEnabled());
}

void TestBooks::resetClearsMovementsButNotSalesOrNotes() {
    fillBooks(*m_inst);
    const QList<QVariantMap> before = books();
    auto w = openWindow();
    const QStringList shownBefore = w->get_money_from_disp();
    w->Button6Click();
    const QList<QVariantMap> after = books();
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(1), before.at(1));
    for (int k = 2; k <= 4; ++k) {
        for (const QString& f : kMoneyFields) {
            if (f == "Total_BN")
                QCOMPARE(after.at(k).value(f), before.at(k).value(f));
            else
                QCOMPARE(after.at(k).value(f).toInt(), 0);
        }
        QCOMPARE(after.at(k).value("Amount"), before.at(k).value("Amount"));
    }
    for (const QString& f : kMoneyFields)
        QCOMPARE(after.at(5).value(f).toInt(), 0);
    QCOMPARE(after.at(5).value("Amount").toInt(), 0);
    QCOMPARE(w->get_money_from_disp(), shownBefore);
}

void TestBooks::exportWritesWorkbook() {
    setRecord(*m_inst, 0, {{"C1", 100}, {"Total_BN", 5000}});
    setRecord(*m_inst, 3, {{"C1", 23}});
    setRecord(*m_inst, 5, {{"C1", -3}, {"Amount", 9}});
    const QString folder = plat::PlatformSettings::excelFolder();
    QDir(folder).removeRecursively(); // the folder is made when missing
    plat::Clock::setNow(QDateTime(QDate(2010, 3, 5), QTime(9, 7, 3)));
    auto w = openWindow();
    const QList<QVariantMap> before = books();
    w->Button5Click();
    QCOMPARE(books(), before);

    const QString file = QDir(folder).filePath("5-3-2010_9-7-3.xlsx");
    QVERIFY(QFile::exists(file));
    const QString workbook = QString::fromUtf8(zipEntry(file, "xl/workbook.xml"));
    QVERIFY2(workbook.contains(QStringLiteral("name=\"ยอดเหรียญ5-3-2010_9-7-3\"")), qPrintable(workbook));
    const QString sheet = QString::fromUtf8(zipEntry(file, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(zipEntry(file, "xl/sharedStrings.xml"));
    // Title row with every field, in field order; six records; a summary row of sums.
    for (const char* f : {"C1", "C10_Black", "Total_BN", "Amount", "Money_in_room", "B1000"})
        QVERIFY2(strings.contains(QStringLiteral(">%1<").arg(QLatin1String(f))), f);
    QVERIFY(sheet.contains("<row r=\"7\""));
    QVERIFY2(sheet.contains("<f>SUM(A2:A7)</f><v>120</v>"), qPrintable(sheet));
    QVERIFY(sheet.contains("<f>SUM(I2:I7)</f><v>5000</v>"));
    QVERIFY(sheet.contains("<f>SUM(J2:J7)</f><v>9</v>"));
    QVERIFY(!sheet.contains("<row r=\"9\""));
    const QString styles = QString::fromUtf8(zipEntry(file, "xl/styles.xml"));
    QVERIFY2(styles.contains("FFFFFF00"), qPrintable(styles));
    // The room is told where the workbook went.
    const QStringList told = plat::MessageHook::texts();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())),
             qPrintable(told.first()));
}

void TestBooks::exportTwiceInOneSecondReplacesFile() {
    plat::Clock::setNow(QDateTime(QDate(2010, 12, 1), QTime(10, 5, 9)));
    auto w = openWindow();
    w->Button5Click();
    setRecord(*m_inst, 1, {{"C5", 55}});
    w->Button5Click();
    const QStringList files = QDir(plat::PlatformSettings::excelFolder()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{"1-12-2010_10-5-9.xlsx"});
    const QString sheet = QString::fromUtf8(
        zipEntry(QDir(plat::PlatformSettings::excelFolder()).filePath(files.first()), "xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("<f>SUM(C2:C7)</f><v>55</v>"));
}

void TestBooks::exportIntoUnwritableFolderFails() {
    // A plain file where the export folder should be: nothing can be written below it.
    const QString folder = plat::PlatformSettings::excelFolder();
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fillBooks(*m_inst);
    const QList<QVariantMap> before = books();
    auto w = openWindow();
    const QStringList shown = w->get_money_from_disp();
    QString error;
    try {
        w->Button5Click();
    } catch (const plat::EInOutError& e) {
        error = e.message();
    }
    QVERIFY2(!error.isEmpty(), "the failed export must raise");
    QVERIFY(QFileInfo(folder).isFile());
    QCOMPARE(books(), before);
    QCOMPARE(w->get_money_from_disp(), shown);
}

// The second edition's close carries the remaining coins of the window's own save into the stock, keeping what
// was counted since; a window looked at and closed leaves the stock as it was.
void TestBooks::secondEditionCloseCarriesRemainingCoins() {
    setRecord(*m_inst, 0, {{"C1", 1100}, {"C5", 300}, {"Total_BN", 800}});
    setRecord(*m_inst, 5, {{"C1", 900}, {"C5", 0}, {"Total_BN", 50}});
    const QList<QVariantMap> before = books();

    auto w = openWindow();
    w->close();
    QCOMPARE(books(), before); // the main edition does not carry on close

    ovex::installEdition(receive::makeEdition());
    auto w2 = openWindow();
    w2->close();
    QCOMPARE(books(), before); // looked at only: the coins counted since the last save stay

    auto w3 = openWindow();
    typeAndSave(w3.get(), {{"Edit9", "100"}}); // 100 baht of one-baht coins sold
    QCOMPARE(stored(5, "C1").toInt(), 1200);
    // A booth counted while the books are open: 7 one-baht coins into the stock.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = C1 + 7 where rowid = (select min(rowid) from "
                                "tbMoney_in_room)"));
    w3->close();
    QCOMPARE(stored(0, "C1").toInt(), 1207);
    QCOMPARE(stored(0, "C5").toInt(), 300);
    QCOMPARE(stored(0, "Total_BN").toInt(), 800);
    QCOMPARE(stored(5, "C1").toInt(), 1200);

    // Closing again without a save moves nothing.
    const QList<QVariantMap> carried = books();
    auto w4 = openWindow();
    w4->close();
    QCOMPARE(books(), carried);
}

// New day, save and reset are each one commit: a write that fails leaves the books as they were and is told;
// pressed again once the disk is back, the action is done once.
void TestBooks::booksActionsWholeOrAbsent_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("told");
    QTest::newRow("new day") << "new day" << QStringLiteral("ยังไม่ได้เริ่มวันใหม่ ยอดเหรียญยังเท่าเดิม");
    QTest::newRow("save") << "save" << QStringLiteral("ไม่ได้บันทึกรายการของวัน ข้อมูลเดิมยังอยู่ครบ");
    QTest::newRow("reset") << "reset" << QStringLiteral("ไม่ได้ล้างรายการ ข้อมูลเดิมยังอยู่ครบ");
}

void TestBooks::booksActionsWholeOrAbsent() {
    QFETCH(QString, action);
    QFETCH(QString, told);
    fillBooks(*m_inst);
    setRecord(*m_inst, 0, {{"C1", 1100}, {"C5", 300}});
    setRecord(*m_inst, 5, {{"C1", 900}, {"C5", 0}});
    const QList<QVariantMap> before = books();
    // The disk fails at the write of the remaining record, the action's last.
    m_inst->exec(QStringLiteral("create trigger disk_fails before update on tbMoney_in_room when old.rowid = (select "
                                "rowid from tbMoney_in_room order by rowid limit 1 offset 5) begin select "
                                "raise(abort, 'disk I/O error'); end"));
    auto w = openWindow();
    auto press = [&] {
        if (action == QLatin1String("new day"))
            w->Button2Click();
        else if (action == QLatin1String("save"))
            typeAndSave(w.get(), {{"Edit9", "55"}, {"Edit25", "10"}});
        else
            w->Button6Click();
    };
    plat::MessageHook::clear();
    press();
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(told + QStringLiteral("\r\nสาเหตุ: เขียนข้อมูลลงดิสก์ไม่ได้")),
             qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(QStringLiteral("disk I/O error")), qPrintable(errors.first()));
    QCOMPARE(books(), before);
    QVERIFY(!w->timer()->enabled());

    m_inst->exec(QStringLiteral("drop trigger disk_fails"));
    plat::MessageHook::clear();
    press();
    QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
    const QList<QVariantMap> after = books();
    if (action == QLatin1String("new day")) {
        QCOMPARE(after.at(0).value("C1").toInt(), 900);
        QCOMPARE(after.at(0).value("C5").toInt(), 300);
        QCOMPARE(after.at(5).value("C1").toInt(), 0);
        QCOMPARE(after.at(5).value("Total_BN").toInt(), 0);
    } else if (action == QLatin1String("save")) {
        QCOMPARE(after.at(1).value("C1").toInt(), 55);
        QCOMPARE(after.at(3).value("C1").toInt(), 10);
        // The remaining money follows from the stock and the rows just stored.
        QCOMPARE(after.at(5).value("C1").toInt(),
                 1100 + 55 - after.at(2).value("C1").toInt() - 10 - after.at(4).value("C1").toInt());
    } else {
        for (int k : {2, 3, 4, 5})
            QCOMPARE(after.at(k).value("C1").toInt(), 0);
        QCOMPARE(after.at(1), before.at(1));
    }
}

void TestBooks::openedModallyFromTheMainWindow() {
    setRecord(*m_inst, 0, {{"C1", 42}});
    bool maximised = false;
    QString first;
    ModalDriver::onNext([&](QWidget* w) {
        maximised = w->windowState() & Qt::WindowMaximized;
        first = static_cast<Taccount*>(w)->editByNumber(1)->text();
        ModalDriver::clickButton(w, "Button4");
        ModalDriver::setText(w, "Edit9", "12345");
        ModalDriver::pressKey(w->findChild<QLineEdit*>("Edit9"), Qt::Key_Return);
        QCOMPARE(static_cast<Taccount*>(w)->editByNumber(9)->text(), QStringLiteral("12,345"));
        ModalDriver::clickButton(w, "Save");
        ModalDriver::closeWindow(w);
    });
    openBooksWindow(nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(maximised);
    QCOMPARE(first, QStringLiteral("42"));
    QCOMPARE(stored(1, "C1").toInt(), 12345);
    QCOMPARE(stored(5, "C1").toInt(), 42 + 12345);
    QVERIFY(ModalDriver::waitFor([] { return account == nullptr; }));
}

// The window is left with Esc or its own exit button, through the same closing steps as its close box (the
// second edition carries the remaining coins into the stock then).
void TestBooks::leftByEscOrItsExitButton_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("exit button") << false;
}

void TestBooks::leftByEscOrItsExitButton() {
    QFETCH(bool, escape);
    setRecord(*m_inst, 0, {{"C1", 1100}});
    setRecord(*m_inst, 5, {{"C1", 900}});
    ovex::installEdition(receive::makeEdition());
    ModalDriver::onNext([&](QWidget* w) {
        typeAndSave(static_cast<Taccount*>(w), {{"Edit9", "100"}}); // a save, which the close carries on
        if (escape) {
            // Esc pressed in one of its buttons: the key goes up to the window (no wait for the focus, which an
            // offscreen window on a busy machine may get late).
            QTest::keyClick(w->findChild<QPushButton*>("Button4"), Qt::Key_Escape);
        } else {
            auto* exit = w->findChild<QPushButton*>("BtnExit");
            QVERIFY(exit && exit->isVisible() && !exit->text().isEmpty());
            // Enter presses the button that has the focus of the active window: made active here at once, since
            // an offscreen window on a busy machine may be activated late or not at all.
            QApplication::setActiveWindow(w);
            exit->setFocus();
            QVERIFY(exit->hasFocus());
            QTest::keyClick(exit, Qt::Key_Return);
        }
    });
    openBooksWindow(nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(ModalDriver::waitFor([] { return account == nullptr; }));
    QCOMPARE(stored(0, "C1").toInt(), 1200);
}

// After a save the entries are locked, and still read as dark text on a light ground; the reset's caption says
// what it does.
void TestBooks::lockedEntriesReadAndResetSaysWhatItDoes() {
    setRecord(*m_inst, 0, {{"C1", 4321}});
    auto w = openWindow();
    typeAndSave(w.get(), {{"Edit11", "5"}});
    QVERIFY(!w->editByNumber(11)->isEnabled());
    for (int n : {1, 11, 51}) {
        QLineEdit* e = w->editByNumber(n);
        const QColor text = e->palette().color(QPalette::Disabled, QPalette::Text);
        const QColor base = e->palette().color(QPalette::Disabled, QPalette::Base);
        QVERIFY2(base.lightness() - text.lightness() >= 150,
                 qPrintable(QStringLiteral("Edit%1: text %2 on %3").arg(n).arg(text.name(), base.name())));
    }
    const QString reset = w->findChild<QPushButton*>("Button6")->text();
    QVERIFY2(reset.contains(QStringLiteral("ล้าง")), qPrintable(reset));
}

// On the room's 1024 by 768 screen every entry shows a 10-digit value whole, and the entry that gets thousands
// separators (Edit9) shows them whole too; typed with the keys, the first digit is still in sight.
void TestBooks::tenDigitValuesShowWhole() {
    auto w = openWindow();
    w->setWindowState(Qt::WindowNoState);
    w->resize(1024, 768);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    // The first character of the text is under the left edge of the box's text area.
    const auto firstInSight = [](QLineEdit* e) {
        const QRect inside = e->contentsRect();
        return e->cursorPositionAt(QPoint(inside.left() + 4, inside.center().y())) == 0;
    };
    for (int number = 1; number <= 60; ++number) {
        QLineEdit* e = w->editByNumber(number);
        for (const QString& value : {QStringLiteral("1234567890"), QStringLiteral("1,234,567,890")}) {
            if (value.contains(QLatin1Char(',')) && number != 9)
                continue;
            e->setText(value);
            e->repaint(); // the box scrolls its text when it paints
            QVERIFY2(firstInSight(e), qPrintable(e->objectName() + QLatin1Char(' ') + value));
        }
        e->setText(QStringLiteral("0"));
    }
    QCOMPARE(w->width(), 1024);

    w->Button4Click();
    QLineEdit* typed = w->editByNumber(9);
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("1234567890"));
    QTest::keyClick(typed, Qt::Key_Return);
    QCOMPARE(typed->text(), QStringLiteral("1,234,567,890"));
    typed->repaint();
    QVERIFY(firstInSight(typed));
}

// A remaining total that does not fit its field is refused with a clear error, not stored cut to 32 bits; nothing
// of the remaining record is written then or by the next action.
void TestBooks::remainingTotalBeyond32BitsIsRefused() {
    fillBooks(*m_inst);
    setRecord(*m_inst, 0, {{QStringLiteral("Total_BN"), 2000000000}});
    const QVariantMap remainingBefore = books().at(5);
    auto w = openWindow();
    w->Button4Click();
    w->editByNumber(51)->setText(QStringLiteral("1500000000")); // the day's sales in notes
    const QVariantMap salesBefore = books().at(1);
    plat::MessageHook::clear();
    w->Button1Click();
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("ค่า 3500000")) &&
                 errors.first().contains(QStringLiteral("does not fit the field Total_BN")),
             qPrintable(errors.first()));
    QCOMPARE(books().at(5), remainingBefore);
    // The save is one commit: the day's rows are not stored without their remaining record.
    QCOMPARE(books().at(1), salesBefore);
    // The next action writes nothing of the refused row.
    w->Button4Click();
    QCOMPARE(books().at(5), remainingBefore);
}

OVEX_APP_TEST_MAIN(TestBooks)

#include "tst_books.moc"
