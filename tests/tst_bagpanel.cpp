// The bag panel of the main window (edit, save with a new receipt file, refused save, cancel, delete, shading)
// and the gates of the tool bar and count grid commands (admin sign-in, booth ID, receipt cursor after a bag
// receipt).
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DropDownComboBox.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/Timer.h"
#include "records/BagReceiptFile.h"
#include "records/uBagRcv.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Matches the clock fixed in init() at 10:20:30, written with hyphens as in file names.
const QString kNow = QStringLiteral("10-20-30"); // the moment the tests run at, as PICK_Time holds it
// The warning expected when a save is refused because the typed bag count is below the count
// already made; it contains a CR LF and is compared exactly.
const QString kRefused = QStringLiteral("ไม่สามารถปรับปรุงข้อมูลรับถุงที่มีค่าน้อยกว่าจำนวนถุงที่นับไป\r\nแล้ว");
// Expected when a signed-in user whose level is "user" runs an admin command.
const QString kAdminOnly = QStringLiteral("อนุญาติให้เฉพาะสิทธิ์ admin");
// Expected when the sign-in is given a wrong password; it is then the only warning.
const QString kWrongPassword = QStringLiteral("รหัสผ่านไม่ถูกต้อง");
// Expected when hand entry is started with an empty booth ID.
const QString kNoBoothId = QStringLiteral("กรุณาใส่ ID ตู้ก่อน");

// Resolves against the data folder of the installation, so it must run after init() has created
// it.
QString dayFolder(const QDate& day) {
    return QDir(plat::PlatformSettings::dataFolder()).filePath(bagDayFolderName(day));
}

// Follows the same path rule the receipt writer uses, rooted in the installation's data folder.
QString receiptFile(const QDate& day, const QString& route, const QString& bags, const QString& time) {
    return bagReceiptFilePath(plat::PlatformSettings::dataFolder(), day, route, bags, time);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are made first because a day folder usually does not exist before the test
    // writes into it; the mkpath result is not checked, and a failure shows up in the open
    // instead.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // Empty when the file cannot be opened, so a removed file compares equal to an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored receipt of a route, read afresh from the database.
QVariantMap storedReceipt(const QString& route) {
    // Reads the table directly rather than the window's dataset, so it shows only what was
    // committed and not edits still pending in the grid.
    plat::Query q(plat::kMainAlias, QStringLiteral("select * from TbBagRcv where Route_name = :route"));
    q.setParam(QStringLiteral("route"), route);
    q.open();
    QVariantMap row;
    // An empty map means no receipt has that route, which the delete and cancel tests use to prove
    // a row absent.
    if (q.isEmpty())
        return row;
    for (const QString& name : q.fieldNames())
        row.insert(name, q.fieldByName(name).value());
    return row;
}

// Counts all rows of the table regardless of any filter set on the window's dataset.
int storedReceiptCount() {
    plat::Query q(plat::kMainAlias, QStringLiteral("select * from TbBagRcv"));
    q.open();
    return q.recordCount();
}

// Keeps the text of every recorded warning in the order recorded; other kinds of message are left
// out.
QStringList warnings() {
    QStringList texts;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Warning)
            texts << m.text;
    return texts;
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

} // namespace

// init() and cleanup() run around every test row, so each row gets a fresh installation, clock and
// message record.
class TstBagPanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveEditedBagCount_data();
    void saveEditedBagCount();
    void cancelDropsEveryChange();
    void savedReceiptLeavingTheFilterIsTheOneStamped();
    void deleteRemovesCurrentReceipt_data();
    void deleteRemovesCurrentReceipt();
    void deleteOnEmptyListKeepsGridUsable();
    void enterInCellEditorCommitsOnce();
    void shading_data();
    void shading();

    void adminCommands_data();
    void adminCommands();
    void handEntryNeedsBoothId_data();
    void handEntryNeedsBoothId();
    void bagReceiptShowsNewReceipt_data();
    void bagReceiptShowsNewReceipt();

private:
    // Tests add their rows to the installation before calling this, since the main window and data
    // module are made here; clearing the messages afterwards keeps start-up messages out of the
    // checks.
    void start();
    // Finds the column by field name ignoring case and pairs it with the dataset's current row; an
    // unknown field gives an invalid index, which typeInBagGrid rejects.
    QModelIndex bagCell(const QString& field) const;
    void typeInBagGrid(const QString& field, const QString& text);
    bool browsing() const;

    std::unique_ptr<Installation> m_inst;
    // One "sheet" entry per report preview, so its size shows how many previews were asked for.
    QList<QString> m_previews;
};

void TstBagPanel::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    // Fixes the clock at 5 January 2024 10:20:30, which gives the day folder 5_1_2024 and the time
    // kNow.
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
    m_previews.clear();
    // Previews are recorded instead of shown, so no report window blocks the test.
    plat::setPreviewHook([this](const plat::ReportDocument&) { m_previews << QStringLiteral("sheet"); });
}

void TstBagPanel::cleanup() {
    // Pending modal handlers are dropped first so nothing left over from a failed row acts in the
    // next one.
    ModalDriver::cancelAll();
    endJobState();
    m_inst.reset();
    plat::clearPreviewHook();
    plat::Clock::reset();
    // Timers go back to real time, since some tests switch to a manual clock.
    plat::Timer::setManualClock(false);
    plat::MessageHook::uninstall();
}

void TstBagPanel::start() {
    makeMainWindowAndDataModule();
    plat::MessageHook::clear();
}

QModelIndex TstBagPanel::bagCell(const QString& field) const {
    plat::DataSetModel* model = frmMain->DBGrid1->dataModel();
    const QList<plat::DataColumn> columns = model->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return model->index(DmQ740->TbBag->currentRow(), c);
    return QModelIndex();
}

// What typing a value into a cell of the bag list does.
void TstBagPanel::typeInBagGrid(const QString& field, const QString& text) {
    const QModelIndex cell = bagCell(field);
    QVERIFY(cell.isValid());
    // Sets the value through the grid's model as an editor commit would; the change stays pending
    // in the dataset until Save.
    QVERIFY(frmMain->DBGrid1->dataModel()->setData(cell, text, Qt::EditRole));
}

bool TstBagPanel::browsing() const {
    // Browsing means the grid is read-only, Edit (RzBitBtn1) enabled and Save (RzBitBtn2)
    // disabled, the opposite of the editing state checked after Edit is clicked.
    return frmMain->DBGrid1->readOnly() && frmMain->RzBitBtn1->isEnabled() && !frmMain->RzBitBtn2->isEnabled();
}

// ---- Bag panel ----

// A receipt of R01 received today at 09:05:07 with 5 bags; its file lies in today's day folder. The bag count is
// edited in the grid and saved.
void TstBagPanel::saveEditedBagCount_data() {
    // In these rows a save is refused when the typed count is below the counted one (3 against 4)
    // and the receipt finishes when they are equal (4 against 4); 6 against 1 and 5 against 0 are
    // saved but stay unfinished.
    QTest::addColumn<int>("counted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("5 to 6, 1 counted") << 1 << "6" << true << false;
    QTest::newRow("5 to 4, 4 counted") << 4 << "4" << true << true;
    QTest::newRow("5 to 3, 4 counted") << 4 << "3" << false << false;
    QTest::newRow("5 unchanged, none counted") << 0 << "5" << true << false;
}

void TstBagPanel::saveEditedBagCount() {
    QFETCH(int, counted);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    QFETCH(bool, finishes);
    const QDate today(2024, 1, 5);
    // Arguments are route, pickup date, receive date, received bags and counted bags; the stored
    // PICK_Time is 09-05-07, as the refused branch shows.
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5,
                          counted);
    const QString oldFile = receiptFile(today, QStringLiteral("R01"), QStringLiteral("5"), QStringLiteral("09-05-07"));
    // The old file holds the line in code page 874, so the refused branch can compare it byte for
    // byte.
    const QByteArray oldContent = plat::toCp874(QStringLiteral(":2024/01/04|09:05:07|R01|5|สมปอง|@\r\n"));
    QVERIFY(writeFile(oldFile, oldContent));
    start();

    frmMain->RzBitBtn1->click();
    QVERIFY(!frmMain->DBGrid1->readOnly());
    QVERIFY(!frmMain->RzBitBtn1->isEnabled());
    QVERIFY(frmMain->RzBitBtn2->isEnabled());
    // Edit keeps the count from before editing as a string, here 5.
    QCOMPARE(frmMain->FOldReceiveNum, QStringLiteral("5"));
    typeInBagGrid(QStringLiteral("Receive_num"), typed);
    // Nothing reaches the disk before the save.
    QCOMPARE(storedReceipt(QStringLiteral("R01")).value(QStringLiteral("Receive_num")).toInt(), 5);
    // With the manual clock Timer2 fires only when the test advances time, so the completion check
    // can be watched step by step.
    plat::Timer::setManualClock(true);
    frmMain->RzBitBtn2->click();

    QVERIFY(browsing());
    const QVariantMap stored = storedReceipt(QStringLiteral("R01"));
    const QString newFile = receiptFile(today, QStringLiteral("R01"), typed, kNow);
    // A refused save leaves the database, the dataset value, the old file and its bytes unchanged,
    // writes no new file and starts no timer.
    if (!saved) {
        QCOMPARE(warnings(), QStringList{kRefused});
        QCOMPARE(stored.value(QStringLiteral("Receive_num")).toInt(), 5);
        QCOMPARE(stored.value(QStringLiteral("PICK_Time")).toString(), QStringLiteral("09-05-07"));
        QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).asInteger(), 5);
        QCOMPARE(readAll(oldFile), oldContent);
        QVERIFY(!QFileInfo::exists(newFile));
        QVERIFY(!frmMain->Timer2->enabled());
        return;
    }
    QCOMPARE(warnings(), QStringList());
    QCOMPARE(errors(), QStringList());
    // A successful save stores the typed count and restamps PICK_Time with the clock time
    // 10-20-30.
    QCOMPARE(stored.value(QStringLiteral("Receive_num")).toString(), typed);
    QCOMPARE(stored.value(QStringLiteral("PICK_Time")).toString(), kNow);
    // The day folder holds only the new file, so the file named by the old count and time is gone;
    // even the unchanged count 5 gets a new name, R_R01_5_10-20-30.txt, from the new time.
    QCOMPARE(QDir(dayFolder(today)).entryList(QDir::Files), QStringList{QFileInfo(newFile).fileName()});
    // The new line carries the clock time 10:20:30 and the typed count, while the pickup date
    // stays 2024/01/04.
    QCOMPARE(plat::fromCp874(readAll(newFile)),
             QStringLiteral(":2024/01/04|10:20:30|R01|") + typed + QStringLiteral("|สมปอง|@\r\n"));
    QVERIFY(frmMain->Timer2->enabled());

    // 1000 ms later the completion check runs on the saved receipt.
    plat::Timer::advance(999);
    QVERIFY(frmMain->Timer2->enabled());
    QCOMPARE(m_previews.size(), 0);
    plat::Timer::advance(1);
    QVERIFY(!frmMain->Timer2->enabled());
    // Status becomes "finish" only in the row where typed and counted are equal, and only then is
    // one report previewed.
    QCOMPARE(storedReceipt(QStringLiteral("R01")).value(QStringLiteral("Status")).toString(),
             finishes ? QStringLiteral("finish") : QStringLiteral("not finish"));
    QCOMPARE(m_previews.size(), finishes ? 1 : 0);
}

void TstBagPanel::cancelDropsEveryChange() {
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 1);
    start();
    frmMain->RzBitBtn1->click();
    typeInBagGrid(QStringLiteral("Receive_num"), QStringLiteral("9"));
    typeInBagGrid(QStringLiteral("Route_name"), QStringLiteral("R99"));
    // A count that is no whole number is refused by the cell; the other changes stay pending.
    QVERIFY(!frmMain->DBGrid1->dataModel()->setData(bagCell(QStringLiteral("Count_num")), QStringLiteral("abc"),
                                                    Qt::EditRole));
    // The refused cell records exactly one error message.
    QCOMPARE(errors().size(), 1);
    // The route change is visible in the dataset before Cancel, so the checks after Cancel prove
    // it was undone.
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R99"));
    // Cancel (RzBitBtn3) reverts both pending fields, returns to browsing and stores nothing, so
    // no row R99 appears.
    frmMain->RzBitBtn3->click();

    QVERIFY(browsing());
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).asInteger(), 5);
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R01"));
    QCOMPARE(storedReceipt(QStringLiteral("R01")).value(QStringLiteral("Receive_num")).toInt(), 5);
    QVERIFY(storedReceipt(QStringLiteral("R99")).isEmpty());
    QVERIFY(!frmMain->Timer2->enabled());
}

// The list shows the open receipts only; the receipt edited is set to finished by hand and so leaves the list
// when saved. The new time and the file belong to it, not to the receipt the cursor lands on.
void TstBagPanel::savedReceiptLeavingTheFilterIsTheOneStamped() {
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 2);
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 3, 0);
    start();
    // Filters the dataset to open receipts; R01 is current before editing.
    DmQ740->TbBag->setFilterText(QStringLiteral("status='not finish'"));
    DmQ740->TbBag->setFiltered(true);
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R01"));

    frmMain->RzBitBtn1->click();
    typeInBagGrid(QStringLiteral("Receive_num"), QStringLiteral("2"));
    // Marking R01 finished makes it fall out of the filter on save, so the cursor moves to R02
    // while the save is still under way.
    typeInBagGrid(QStringLiteral("Status"), QStringLiteral("finish"));
    frmMain->RzBitBtn2->click();
    // Stopping Timer2 keeps the completion check from running during the checks.
    frmMain->Timer2->stop();

    // R01 gets the new time and R02 keeps 09-05-07, so the stamp went to the saved receipt, not to
    // the one the cursor landed on.
    QCOMPARE(storedReceipt(QStringLiteral("R01")).value(QStringLiteral("PICK_Time")).toString(), kNow);
    QCOMPARE(storedReceipt(QStringLiteral("R02")).value(QStringLiteral("PICK_Time")).toString(),
             QStringLiteral("09-05-07"));
    const QDate today(2024, 1, 5);
    // The only file is named for R01 with the saved count 2 and time 10-20-30; no file is made for
    // R02.
    QCOMPARE(QDir(dayFolder(today)).entryList(QDir::Files), QStringList{QStringLiteral("R_R01_2_10-20-30.txt")});
    QCOMPARE(plat::fromCp874(readAll(receiptFile(today, QStringLiteral("R01"), QStringLiteral("2"), kNow))),
             QStringLiteral(":2024/01/04|10:20:30|R01|2|สมปอง|@\r\n"));
}

// Delete takes the current receipt at once, without a question, also while it is being edited; its file stays
// and the buttons keep their state. A save pressed after deleting the receipt being edited has nothing to save.
void TstBagPanel::deleteRemovesCurrentReceipt_data() {
    QTest::addColumn<bool>("whileEditing");
    QTest::newRow("browsing") << false;
    QTest::newRow("while editing") << true;
}

void TstBagPanel::deleteRemovesCurrentReceipt() {
    QFETCH(bool, whileEditing);
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 1);
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 3, 0);
    const QDate today(2024, 1, 5);
    const QString file = receiptFile(today, QStringLiteral("R01"), QStringLiteral("5"), QStringLiteral("09-05-07"));
    // The file of R01 exists beforehand so the test can show that deleting the receipt keeps it.
    QVERIFY(writeFile(file, "x"));
    start();
    if (whileEditing) {
        frmMain->RzBitBtn1->click();
        // The pending count 7 goes away with the deleted row.
        typeInBagGrid(QStringLiteral("Receive_num"), QStringLiteral("7"));
    }

    // Delete (RzBitBtn4) records no message, so no question or warning is shown.
    frmMain->RzBitBtn4->click();
    QCOMPARE(plat::MessageHook::messages().size(), 0);
    QVERIFY(storedReceipt(QStringLiteral("R01")).isEmpty());
    // One row remains, R02, and the cursor stands on it.
    QCOMPARE(storedReceiptCount(), 1);
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R02"));
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(frmMain->DBGrid1->isEnabled());
    // The buttons keep the state they had before Delete: browsing stays browsing and editing stays
    // editing.
    QCOMPARE(frmMain->RzBitBtn1->isEnabled(), !whileEditing);
    QCOMPARE(frmMain->RzBitBtn2->isEnabled(), whileEditing);

    if (whileEditing) {
        // Saving after the edited row is gone returns to browsing without restamping R02, writing
        // a file or starting Timer2.
        frmMain->RzBitBtn2->click();
        QVERIFY(browsing());
        QCOMPARE(storedReceipt(QStringLiteral("R02")).value(QStringLiteral("PICK_Time")).toString(),
                 QStringLiteral("09-05-07"));
        QCOMPARE(QDir(dayFolder(today)).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
        QVERIFY(!frmMain->Timer2->enabled());
    }
}

void TstBagPanel::deleteOnEmptyListKeepsGridUsable() {
    start();
    // The list is empty because start() ran without any receipts added.
    QVERIFY(DmQ740->TbBag->isEmpty());
    // The engine's error reaches the application's error box, as it does for a click from the event loop.
    try {
        frmMain->RzBitBtn4->click();
    } catch (...) {
        // handleException turns the caught exception into the application's error message, which
        // the hook records.
        plat::handleException();
    }
    // Exactly one error, and the grid stays enabled so the window remains usable.
    QCOMPARE(errors().size(), 1);
    QVERIFY(frmMain->DBGrid1->isEnabled());
}

// A bag count typed with real keys and Enter pressed twice (the second before the first was handled) is handed
// to the receipt once, without the grid being asked for an editor it no longer holds, and Save stores it.
void TstBagPanel::enterInCellEditorCommitsOnce() {
    // Any Qt warning whose text matches this fails the test, which catches the grid being asked
    // for an editor it no longer holds.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 1);
    start();
    // The window must be shown, exposed and active so that key clicks reach the focused widget as
    // real typing would.
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    QApplication::setActiveWindow(frmMain);
    frmMain->RzBitBtn1->click();
    frmMain->DBGrid1->setFocus();
    frmMain->DBGrid1->setCurrentIndex(bagCell(QStringLiteral("Receive_num")));
    QTRY_VERIFY(frmMain->DBGrid1->hasFocus());
    // The first key goes to the grid on the Receive_num cell; the following keys go to whatever
    // then has focus, which is the open cell editor.
    QTest::keyClick(frmMain->DBGrid1, Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The second Return is sent at once, before the first has been handled.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // QTRY_ keeps the event loop running until the dataset holds 7, and the next check waits until
    // no line edit has focus, meaning the editor has closed.
    QTRY_COMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).asString(), QStringLiteral("7"));
    QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Lets events still queued run before Save is clicked.
    QTest::qWait(0);
    frmMain->RzBitBtn2->click();
    // The committed 7 reaches the table, so the double Return lost nothing.
    QCOMPARE(storedReceipt(QStringLiteral("R01")).value(QStringLiteral("Receive_num")).toInt(), 7);
    QVERIFY(browsing());
}

// A row is shaded aqua, 0/255/255, in every column when its counted bags are above zero; zero or
// no value leaves the background unset.
void TstBagPanel::shading_data() {
    QTest::addColumn<QVariant>("countNum");
    QTest::addColumn<bool>("aqua");
    QTest::newRow("none counted") << QVariant(0) << false;
    QTest::newRow("one counted") << QVariant(1) << true;
    QTest::newRow("all counted") << QVariant(5) << true;
    QTest::newRow("no value") << QVariant() << false;
}

void TstBagPanel::shading() {
    QFETCH(QVariant, countNum);
    QFETCH(bool, aqua);
    // R00 has count 0 and is row 0 in the checks below, so row 0 is always unshaded and row 1,
    // R01, is the row under test.
    m_inst->addBagReceipt(QStringLiteral("R00"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 0);
    QVariantMap row{{QStringLiteral("Route_name"), QStringLiteral("R01")},
                    {QStringLiteral("Pickup_date"), QStringLiteral("2024/01/04")},
                    {QStringLiteral("Receive_num"), 5},
                    {QStringLiteral("Status"), QStringLiteral("not finish")}};
    // The count is left out of the row for "no value", so the column is null rather than zero.
    if (countNum.isValid())
        row.insert(QStringLiteral("Count_num"), countNum);
    // The row is inserted directly rather than through addBagReceipt so the count can be omitted.
    m_inst->insertRow(QStringLiteral("TbBagRcv"), row);
    start();

    plat::DataSetModel* model = frmMain->DBGrid1->dataModel();
    QCOMPARE(model->rowCount(), 2);
    for (int c = 0; c < model->columnCount(); ++c) {
        QVERIFY(!model->data(model->index(0, c), Qt::BackgroundRole).isValid());
        const QVariant bg = model->data(model->index(1, c), Qt::BackgroundRole);
        if (aqua)
            QCOMPARE(bg.value<QColor>(), QColor(0, 255, 255));
        else
            QVERIFY(!bg.isValid());
    }
    // Painting a row whose count is null raises no error.
    QCOMPARE(errors(), QStringList());
}

// ---- Tool bar and count grid commands ----

// Each admin command signs in afresh. A user of level "user" gets the admin warning; a wrong password only the
// sign-in's own warning; an administrator passes. The start-up admin gates of the menus stay as they were.
void TstBagPanel::adminCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expectedWarnings");
    QTest::addColumn<bool>("loginOk");
    QTest::addColumn<bool>("isAdmin");
    // Two commands times three sign-ins give six rows, each named by command and case.
    for (const QString& command : {QStringLiteral("count grid"), QStringLiteral("payouts")}) {
        const QByteArray c = command.toUtf8();
        QTest::newRow(c + ", user level") << command << "somchai"
                                          << "user-pass" << QStringList{kAdminOnly} << true << false;
        // A wrong password clears FLoginOK but leaves FIsAdmin true, the value set before the
        // command runs.
        QTest::newRow(c + ", wrong password") << command << "admin"
                                              << "guess" << QStringList{kWrongPassword} << false << true;
        QTest::newRow(c + ", admin") << command << "admin"
                                     << "admin-pass" << QStringList() << true << true;
    }
}

void TstBagPanel::adminCommands() {
    QFETCH(QString, command);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, expectedWarnings);
    QFETCH(bool, loginOk);
    QFETCH(bool, isAdmin);
    // A user-level account is added so the first row's sign-in succeeds without admin rights.
    m_inst->addUser(QStringLiteral("somchai"), QStringLiteral("user-pass"), QStringLiteral("user"));
    start();
    // Signed in at start-up as a user: the admin menus are closed for the whole run.
    frmMain->FLoginOK = true;
    frmMain->FIsAdmin = true; // a failed sign-in leaves the level of the last good one
    // These start-up gates must be unchanged after the command, whatever the sign-in gives.
    frmMain->Menu_Password->setEnabled(false);
    frmMain->menu_admin->menuAction()->setVisible(false);

    // The first modal window is the sign-in dialog; the handler fills its user and password fields
    // by object name and presses OK.
    ModalDriver::onNext([user, password](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtUser"), user);
        ModalDriver::setText(w, QStringLiteral("EdtPassword"), password);
        ModalDriver::clickButton(w, QStringLiteral("BtnOK"));
    });
    // An administrator gets the command's window; it is closed at once.
    const bool opens = loginOk && expectedWarnings.isEmpty();
    QString opened;
    if (opens)
        ModalDriver::onNext([&opened](QWidget* w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            ModalDriver::closeWindow(w);
        });
    // Payouts run from SpeedButton3; the count grid command runs from a double-click on DbgBooth,
    // with an invalid index since no cell is needed.
    if (command == QLatin1String("payouts"))
        frmMain->SpeedButton3->click();
    else
        emit frmMain->DbgBooth->doubleClicked(QModelIndex());
    // Every queued handler ran and none reported a failure.
    QCOMPARE(ModalDriver::pending(), 0);
    QCOMPARE(ModalDriver::failures(), QStringList());

    QCOMPARE(warnings(), expectedWarnings);
    // An administrator opens TfrmSpend for payouts and TfrmBag_Edit for the count grid; every
    // other row opens nothing.
    QCOMPARE(opened, !opens                                ? QString()
                     : command == QLatin1String("payouts") ? QStringLiteral("TfrmSpend")
                                                           : QStringLiteral("TfrmBag_Edit"));
    QCOMPARE(frmMain->FLoginOK, loginOk);
    QCOMPARE(frmMain->FIsAdmin, isAdmin);
    QVERIFY(!frmMain->Menu_Password->isEnabled());
    QVERIFY(!frmMain->menu_admin->menuAction()->isVisible());
}

void TstBagPanel::handEntryNeedsBoothId_data() {
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<bool>("warned");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("booth given") << "B00123" << false;
}

void TstBagPanel::handEntryNeedsBoothId() {
    QFETCH(QString, boothId);
    QFETCH(bool, warned);
    start();
    // Timer1 is stopped so it does not act on the booth field while the test sets it.
    frmMain->Timer1->stop();
    const QSignalBlocker quiet(frmMain->Edt_BoothID); // no booth lookup: only the command's own gate is looked at
    frmMain->Edt_BoothID->setText(boothId);
    QString opened;
    // A non-empty booth ID lets the command open its window, which the handler names and closes.
    if (!warned)
        ModalDriver::onNext([&opened](QWidget* w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            ModalDriver::closeWindow(w);
        });
    // SpeedButton4 starts hand entry, which checks the booth ID first.
    frmMain->SpeedButton4->click();
    QCOMPARE(ModalDriver::pending(), 0);
    // An empty ID gives only the booth warning and no window; "B00123" opens TfrmInsert_coin_BN.
    QCOMPARE(warnings(), warned ? QStringList{kNoBoothId} : QStringList());
    QCOMPARE(opened, warned ? QString() : QStringLiteral("TfrmInsert_coin_BN"));
}

// Each row: whether the job has count rows and the route the bag list is filtered on before (empty: none). A
// receipt of R05 stored in the bag receipt window: the list then stands on it, listing every receipt when its
// filter would hide it.
void TstBagPanel::bagReceiptShowsNewReceipt_data() {
    QTest::addColumn<bool>("withCounts");
    QTest::addColumn<QString>("listFilter");
    QTest::addColumn<QStringList>("listed");
    const QStringList all{"R01", "R02", "R03", "R04", "R05"};
    // A filter on R02 would hide the new R05 receipt, so the list drops it and shows all five
    // routes.
    QTest::newRow("job running, list of another route") << true << "R02" << all;
    QTest::newRow("job running, every receipt listed") << true << "" << all;
    QTest::newRow("no count rows") << false << "R02" << all;
    // With a filter on R05 the filter is kept and lists the older R05 receipt and the new one.
    QTest::newRow("list of the new receipt's route") << true << "R05" << QStringList{"R05", "R05"};
}

void TstBagPanel::bagReceiptShowsNewReceipt() {
    QFETCH(bool, withCounts);
    QFETCH(QString, listFilter);
    QFETCH(QStringList, listed);
    // Four receipts, each with 5 bags received and 1 counted.
    for (const char* route : {"R01", "R02", "R03", "R04"})
        m_inst->addBagReceipt(QLatin1String(route), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 5, 1);
    // Only the last row stores an earlier R05 receipt, from 3 January 2024 with 5 bags, so it can
    // be told apart from the new one by its count.
    if (listFilter == QLatin1String("R05"))
        m_inst->addBagReceipt(QStringLiteral("R05"), QStringLiteral("2024/01/03"), QStringLiteral("2024/01/04"), 5);
    // One count row for route R02 at booth B001 gives the job count rows.
    if (withCounts)
        m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B001"), QStringLiteral("R02"),
                                                   QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05")));
    start();
    // The cursor starts on the third record so the test can show that it moves to the new receipt.
    frmMain->TbBag->setRecNo(3);
    if (!listFilter.isEmpty()) {
        // Filters the list on the route given in the row.
        DmQ740->TbBag->setFilterConditions({{QStringLiteral("Route_name"), listFilter}});
        DmQ740->TbBag->setFiltered(true);
    }

    // The handler fills the bag receipt window with pickup date 4 January 2024, route R05 and 3
    // bags, stores it by calling its save handler directly and closes the window.
    ModalDriver::onNext([](QWidget* w) {
        auto* win = qobject_cast<TfrmBag_Rcv*>(w);
        QVERIFY(win);
        win->DateTimePicker2->setDate(QDate(2024, 1, 4));
        win->edt_route_name->setEditText(QStringLiteral("R05"));
        win->edt_bag_amount->setText(QStringLiteral("3"));
        win->RzBitBtn1Click();
        ModalDriver::closeWindow(w);
    });
    frmMain->SpeedButton5->click();
    QCOMPARE(ModalDriver::pending(), 0);
    QCOMPARE(ModalDriver::failures(), QStringList());
    // The listed routes show whether the filter was kept or dropped, as the rows set out.
    QCOMPARE(listedReceiptRoutes(), listed);
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R05"));
    // The count 3 shows the cursor is on the new R05 receipt, not the older one with 5 bags in the
    // last row.
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).asInteger(), 3);
}

OVEX_APP_TEST_MAIN(TstBagPanel)
#include "tst_bagpanel.moc"
