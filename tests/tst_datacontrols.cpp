/*
 * Exercises the platform's data-aware Qt widgets and models (DataSetModel, DBGrid, DBEdit,
 * DatePicker) against a real SQLite file, along with the keyboard behaviour expected from plain Qt
 * buttons, edits and date editors. Before each test, init builds a fresh temporary database
 * holding a four-row TbBagRcv table and opens it through a Table dataset. Cleanup tears these down
 * in reverse order. Tests either drive the dataset (edit, post, filter, locate) and check the
 * model's rows, signals and the grid's cursor, or send simulated keys and mouse events to the
 * widgets and read back what reached the database through countRows. MessageHook records message
 * texts and supplies queued yes/no answers, so error and confirmation boxes do not block a test.
 */
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFontDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace plat;

namespace {

// Runs the SQL on the main connection and returns the first column of the first row as an int. It
// returns -1 if the query fails or yields no row, so asking for the Receive_num of a route that
// does not exist gives -1 rather than 0. Despite the name, it is used both for count(*) and for
// reading a single stored value.
int countRows(const QString& sql) {
    QSqlQuery q(Database::connection(kMainAlias));
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Display text of the grid's top-left cell, as the model hands it to the view.
QString cell0(QTableView* grid) {
    return grid->model()->index(0, 0).data().toString();
}

// Display text of one cell. An index outside the model is invalid, so its data is an empty
// QVariant and the result is an empty string.
QString cell(QAbstractItemModel* m, int row, int column) {
    return m->index(row, column).data().toString();
}

} // namespace

// QtTest calls init before and cleanup after every private slot, data-driven rows included, so
// each test starts from the same four stored rows and an empty message log.
class TstDataControls : public QObject {
    Q_OBJECT

private:
    // Owns the directory holding the SQLite file. It is deleted only after Database::closeAll, so
    // no connection still holds the file when the directory is removed.
    QTemporaryDir* m_dir = nullptr;
    // The dataset most tests drive, opened in init. It is deleted in cleanup before the
    // connections are closed.
    Table* m_bags = nullptr;

    // Three grid columns: field name, header text, base width in pixels, alignment, then optional
    // colours and two flags. The tests expect the Status column, the one with both trailing flags
    // set, to be drawn bold and to refuse editing. The widths 45, 40 and 55 are the base values
    // that the width tests scale by font.
    const QList<DataColumn> m_columns = {
        {QStringLiteral("Route_name"), QStringLiteral("ROUTE"), 45, Qt::AlignCenter, QColor(Qt::yellow)},
        {QStringLiteral("Receive_num"), QStringLiteral("ยอดรับ"), 40, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Status"), QStringLiteral("สถานะ"), 55, Qt::AlignCenter, QColor(), QColor(), true, true},
    };

private slots:
    // Record numbers follow insert order, so R01 to R04 are records 1 to 4 and model rows 0 to 3.
    // setRecNo(3) therefore points at R03.
    void init() {
        m_dir = new QTemporaryDir;
        Database::registerAlias(kMainAlias, m_dir->filePath(QStringLiteral("main.sqlite")));
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE TbBagRcv (Route_name TEXT, Receive_num INTEGER, "
                                                  "Status TEXT, Bag_equ BOOLEAN)"));
        // Three rows are "not finish" and only R02 is "finish", so the tests' Status filter leaves
        // 3 rows: R01, R03 and R04. R02 is also the only row with Bag_equ set.
        const QList<QVariantList> rows = {{"R01", 3, "not finish", 0},
                                          {"R02", 2, "finish", 1},
                                          {"R03", 5, "not finish", 0},
                                          {"R04", 1, "not finish", 0}};
        for (const QVariantList& r : rows)
            Database::exec(kMainAlias, QStringLiteral("INSERT INTO TbBagRcv VALUES (?,?,?,?)"), r);
        m_bags = new Table(kMainAlias, QStringLiteral("TbBagRcv.DB"));
        m_bags->open();
        // The hook is installed and then cleared, so the texts a test checks come only from that
        // test.
        MessageHook::install();
        MessageHook::clear();
    }
    // Undoes init in reverse: the hook first, then the dataset, then the connections, and the
    // directory last.
    void cleanup() {
        MessageHook::uninstall();
        delete m_bags;
        Database::closeAll();
        delete m_dir;
    }

    void modelShowsColumnsAndFollowsDataSet() {
        DataSetModel model;
        model.setDataSet(m_bags);
        // Without configured columns: every field.
        QCOMPARE(model.columnCount(), 4);
        // With no columns configured, the header falls back to the field name.
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Bag_equ"));
        // Row 1 is R02, whose Bag_equ was stored as 1; the model shows it as "True".
        QCOMPARE(cell(&model, 1, 3), QStringLiteral("True"));

        // Configuring columns narrows the model to those three fields, in the given order, with
        // the configured headers.
        model.setColumns(m_columns);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ยอดรับ"));
        // Row 2, column 1 is R03's Receive_num, stored as 5.
        QCOMPARE(cell(&model, 2, 1), QStringLiteral("5"));
        // Alignment and background come from the first column's definition.
        QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        // Status is bold and read-only, while Route_name stays editable.
        QVERIFY(model.index(0, 2).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

        // The filter's rows only; a row posted out of the filter leaves the model.
        m_bags->setFilterText(QStringLiteral("Status='not finish'"));
        // The model is not touched here; it picks up the filter from the dataset itself.
        m_bags->setFiltered(true);
        // Of the three rows left (R01, R03, R04), row 1 is R03.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(cell(&model, 1, 0), QStringLiteral("R03"));
        // Turning the filter on left the cursor on the first visible record, R01, so this edit and
        // the next one change R01 at model row 0.
        m_bags->edit();
        m_bags->fieldByName(QStringLiteral("Receive_num")).setAsInteger(9);
        m_bags->post();
        QCOMPARE(cell(&model, 0, 1), QStringLiteral("9"));
        m_bags->edit();
        m_bags->fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("finish"));
        // Posting "finish" moves R01 out of the filter. The model drops it, and R03 becomes row 0
        // of the 2 rows left.
        m_bags->post();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(cell(&model, 0, 0), QStringLiteral("R03"));

        // Cell colours chosen by the window win over the column's.
        model.setCellColours([](int row, int, QColor* background, QColor*) {
            if (row != 1)
                return false;
            *background = Qt::green;
            return true;
        });
        QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    }

    // A row written a field at a time: the views hear of the first change at once and of the rest once control
    // is back in the event loop; a change in a later turn is told at once again.
    void modelTellsViewsOfEveryFieldSet() {
        DataSetModel model;
        model.setDataSet(m_bags);
        model.setColumns(m_columns);
        // Records every dataChanged the model emits so that toldRows can read them.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The rows told, each across every column (-1 for a range that is not).
        auto toldRows = [&]() -> QList<int> {
            QList<int> rows;
            for (const QList<QVariant>& args : changed) {
                const auto first = args.at(0).value<QModelIndex>();
                const auto last = args.at(1).value<QModelIndex>();
                if (first.column() != 0 || last.column() != model.columnCount() - 1)
                    rows.append(-1);
                for (int row = first.row(); row <= last.row(); ++row)
                    rows.append(row);
            }
            changed.clear();
            return rows;
        };
        // Record 3 is R03, which is model row 2.
        m_bags->setRecNo(3);
        m_bags->edit();
        m_bags->fieldByName(QStringLiteral("Receive_num")).setAsInteger(8);
        // The first field set in this turn is reported at once, as one full-width range on row 2.
        QCOMPARE(toldRows(), QList<int>{2});
        // A second field set in the same turn: the cell already reads the new value, but the
        // notice is held until the event loop runs.
        m_bags->fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("finish"));
        QCOMPARE(cell(&model, 2, 2), QStringLiteral("finish")); // read from the row at once
        // Waits for the deferred notice, which again covers only row 2.
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(toldRows(), QList<int>{2});
        // Running the loop once more brings no further signal, so the deferred changes were told
        // once.
        QCoreApplication::processEvents();
        QVERIFY(changed.isEmpty());

        // A set in a later turn is reported immediately again.
        m_bags->fieldByName(QStringLiteral("Receive_num")).setAsInteger(9);
        QCOMPARE(toldRows(), QList<int>{2});
        m_bags->post();
        QCOMPARE(cell(&model, 2, 1), QStringLiteral("9"));
        // Posting writes the last value to the database.
        QCOMPARE(countRows(QStringLiteral("SELECT Receive_num FROM TbBagRcv WHERE Route_name='R03'")), 9);
    }

    void cellEditWritesThroughOrShowsError() {
        DataSetModel model;
        model.setDataSet(m_bags);
        model.setColumns(m_columns);
        // With held edits turned off, each setData moves the cursor to the row, posts the value
        // and returns to Browse.
        model.setHoldRowEdits(false); // each cell posted at once
        // Row 2 is R03, so afterwards the cursor is on record 3 and the database holds 7.
        QVERIFY(model.setData(model.index(2, 1), QStringLiteral("7")));
        QCOMPARE(m_bags->recNo(), 3);
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(countRows(QStringLiteral("SELECT Receive_num FROM TbBagRcv WHERE Route_name='R03'")), 7);

        // Text that does not convert to an integer makes setData return false and show the
        // conversion message. The edit is dropped, so the dataset is back in Browse and both the
        // cell and the stored value stay 3.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("seven")));
        QCOMPARE(MessageHook::texts(), QStringList({QStringLiteral("'seven' is not a valid integer value")}));
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(cell(&model, 0, 1), QStringLiteral("3"));
        QCOMPARE(countRows(QStringLiteral("SELECT Receive_num FROM TbBagRcv WHERE Route_name='R01'")), 3);

        // A read-only model refuses the write and stores nothing.
        model.setReadOnly(true);
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("X")));
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='X'")), 0);
    }

    void gridAndCursorMoveTogether() {
        DBGrid grid;
        grid.setColumns(m_columns);
        grid.setDataSet(m_bags);
        grid.show();
        // The grid sizes column 0 through shownWidth, and the result is never narrower than the
        // configured 45 pixels.
        QCOMPARE(grid.columnWidth(0), grid.shownWidth(m_columns.at(0)));
        QVERIFY(grid.columnWidth(0) >= 45);
        QCOMPARE(grid.currentIndex().row(), 0);
        // Moving the grid to row 2 moves the dataset to record 3. The next checks go the other
        // way: locate and last move the grid's current row.
        grid.setCurrentIndex(grid.model()->index(2, 1));
        QCOMPARE(m_bags->recNo(), 3);
        QVERIFY(m_bags->locate(QStringLiteral("Route_name"), {QStringLiteral("R02")}));
        QCOMPARE(grid.currentIndex().row(), 1);
        m_bags->last();
        QCOMPARE(grid.currentIndex().row(), 3);
        // Filtering on rewinds the dataset, and the grid with it.
        m_bags->setFilterText(QStringLiteral("Status='not finish'"));
        // Turning the filter on rewinds to the first visible record, so the grid goes back to row
        // 0.
        m_bags->setFiltered(true);
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.currentIndex().row(), 0);

        // One wheel notch moves one row.
        m_bags->first();
        // An angle delta of -120 is one notch of a standard wheel, turned toward the user. The
        // grid takes it as a move to the next record rather than a scroll.
        QWheelEvent down(QPointF(10, 10), grid.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &down);
        QCOMPARE(m_bags->recNo(), 2);
        QCOMPARE(grid.currentIndex().row(), 1);
    }

    void gridInsertAndDelete() {
        DBGrid grid;
        grid.setColumns(m_columns);
        grid.setDataSet(m_bags);
        // Each cell is posted as soon as it is set, so inserts and edits reach the database at
        // once.
        grid.setHoldRowEdits(false); // each cell posted at once
        grid.show();
        grid.setFocus();

        // Insert appends a row at the end; editing a cell posts it.
        QTest::keyClick(&grid, Qt::Key_Insert);
        QCOMPARE(m_bags->state(), DataSetState::Insert);
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(grid.currentIndex().row(), 4);
        // Setting a cell on the new row posts it. The row stays in place as row 4, now stored as
        // R09.
        QVERIFY(grid.model()->setData(grid.model()->index(4, 0), QStringLiteral("R09")));
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R09'")), 1);
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(cell(grid.model(), 4, 0), QStringLiteral("R09"));
        // Escape drops a new row that was not posted.
        QTest::keyClick(&grid, Qt::Key_Insert);
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(grid.model()->rowCount(), 5);

        // Ctrl+Delete asks first; No keeps the row.
        grid.setCurrentIndex(grid.model()->index(1, 0));
        // The queued answer replies No to the confirmation, so the row stays and 5 rows remain in
        // the table.
        MessageHook::queueAnswer(false);
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(MessageHook::texts(), QStringList({QStringLiteral("Delete record?")}));
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv")), 5);
        MessageHook::queueAnswer(true);
        // This time Yes deletes the current row, R02. The cursor moves to the row that follows it,
        // R03.
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R02'")), 0);
        QCOMPARE(grid.model()->rowCount(), 4);
        QCOMPARE(cell(grid.model(), grid.currentIndex().row(), 0), QStringLiteral("R03"));

        // A read-only grid neither appends nor deletes.
        grid.setReadOnly(true);
        MessageHook::clear();
        QTest::keyClick(&grid, Qt::Key_Insert);
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QVERIFY(MessageHook::texts().isEmpty());
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv")), 4);
    }

    // A row appended at the end joins the grid as one more row, shown with what was stored (the column left to
    // the database shows its default); one the filter does not let through leaves the grid again.
    void gridAppendAddsOneRow_data() {
        // status is the value posted for the appended row; rows is the expected row count
        // afterwards; shown says whether the filter lets the row through.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("shown");
        QTest::newRow("let through") << QStringLiteral("not finish") << 4 << true;
        QTest::newRow("filtered out") << QStringLiteral("finish") << 3 << false;
    }
    // Uses its own table, Dues, whose Receive_num has a default of 7. It checks that the grid
    // shows what was stored, not what was typed.
    void gridAppendAddsOneRow() {
        QFETCH(QString, status);
        QFETCH(int, rows);
        QFETCH(bool, shown);
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Dues (Route_name TEXT, Receive_num INTEGER DEFAULT 7, "
                                                  "Status TEXT)"));
        for (const char* r : {"R01", "R02", "R03"})
            Database::exec(kMainAlias, QStringLiteral("INSERT INTO Dues VALUES (?, 1, 'not finish')"), {r});
        Table dues(kMainAlias, QStringLiteral("Dues"));
        // The filter is set before open, so the dataset opens showing only the three "not finish"
        // rows.
        dues.setFilterText(QStringLiteral("Status='not finish'"));
        dues.setFiltered(true);
        dues.open();
        DBGrid grid;
        grid.setColumns(m_columns);
        grid.setDataSet(&dues);
        grid.show();
        // Spies on the model, to tell an in-place row insert apart from a full reset.
        QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);

        // Append shows the new row immediately, as row 3, with the cursor on it.
        dues.append();
        QCOMPARE(grid.model()->rowCount(), 4);
        QCOMPARE(grid.currentIndex().row(), 3);
        dues.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R09"));
        dues.fieldByName(QStringLiteral("Status")).setAsString(status);
        dues.post();

        QCOMPARE(grid.model()->rowCount(), rows);
        // In both cases the model announced exactly one inserted row, the one from append.
        QCOMPARE(inserted.count(), 1);
        if (shown) {
            // The row was kept without a model reset. Receive_num was never set, so the 7 shown is
            // the database default read back after the post.
            QCOMPARE(resets.count(), 0);
            QCOMPARE(cell(grid.model(), 3, 0), QStringLiteral("R09"));
            QCOMPARE(cell(grid.model(), 3, 1), QStringLiteral("7"));
            QCOMPARE(grid.currentIndex().row(), 3);
        } else {
            // The filtered-out row left the grid, so R03 is the last row again.
            QCOMPARE(cell(grid.model(), 2, 0), QStringLiteral("R03"));
        }
        // The next append goes below whatever the grid shows now.
        dues.append();
        dues.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R10"));
        dues.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("not finish"));
        dues.post();
        QCOMPARE(grid.model()->rowCount(), rows + 1);
        QCOMPARE(cell(grid.model(), rows, 0), QStringLiteral("R10"));
        QCOMPARE(dues.recordCount(), rows + 1);
    }

    // Typed edits stay with the row until the cursor leaves it; Escape (in the editor, then in the grid)
    // undoes them and shows the stored value again.
    void gridPostsRowWhenCursorLeavesIt() {
        DBGrid grid;
        grid.setColumns(m_columns);
        grid.setDataSet(m_bags);
        grid.show();
        grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        QAbstractItemModel* model = grid.model();
        // Selects the cell, then types the first character into the grid, which opens the cell's
        // editor. It waits for the editor to take focus and types the rest into it.
        auto typeInto = [&](int row, int column, const QString& text) {
            grid.setCurrentIndex(model->index(row, column));
            QTest::keyClicks(&grid, text.left(1)); // the first key opens the cell's editor
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != &grid);
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        };
        // Reads the stored Receive_num for a route; a route not in the table gives -1.
        auto storedNum = [](const QString& route) {
            return countRows(QStringLiteral("SELECT Receive_num FROM TbBagRcv WHERE Route_name='%1'").arg(route));
        };

        // Two cells of one row: nothing stored while the cursor stays; Down posts the row.
        typeInto(0, 1, QStringLiteral("97"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        typeInto(0, 0, QStringLiteral("R11"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        QCOMPARE(m_bags->state(), DataSetState::Edit);
        QCOMPARE(cell(model, 0, 1), QStringLiteral("97"));
        QCOMPARE(storedNum(QStringLiteral("R01")), 3);
        // Leaving the row with Down posts both fields at once. The row is stored under its new
        // name R11 with 97, and the cursor is on record 2.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(m_bags->recNo(), 2);
        QCOMPARE(storedNum(QStringLiteral("R11")), 97);

        // A typed value handed to the row, then Escape: the row's edit is cancelled, the old value shows.
        typeInto(1, 1, QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        QCOMPARE(cell(model, 1, 1), QStringLiteral("7"));
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(cell(model, 1, 1), QStringLiteral("2"));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(storedNum(QStringLiteral("R02")), 2);

        // Escape inside the editor drops the typed text before it reaches the row.
        typeInto(2, 1, QStringLiteral("55"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(cell(model, 2, 1), QStringLiteral("5"));

        // A new row: typed, then left with Up, is stored; typed, then Escape, is dropped.
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        // The new row 4 keeps its typed value only in memory until Up leaves the row; then R09 is
        // stored.
        typeInto(4, 0, QStringLiteral("R09"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R09'")), 0);
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R09'")), 1);
        // A second new row, now row 5, is discarded by Escape without being stored. Dropping it
        // shows no message.
        QTest::keyClick(&grid, Qt::Key_Insert);
        typeInto(5, 0, QStringLiteral("R10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == &grid); // the editor is closed
        QCOMPARE(model->rowCount(), 6);
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R10'")), 0);
        QVERIFY(MessageHook::texts().isEmpty());
    }

    // ---- Column widths ----

    // The widths are for Tahoma: a font with wider digits widens every column by as much, a narrower one keeps
    // them, and a column set to hold seven characters shows a booth ID whole in any font.
    void gridWidthsFollowTheFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::newRow("Loma 15 px") << "Loma" << 15;
        QTest::newRow("Loma 12 px") << "Loma" << 12;
        QTest::newRow("Norasi 15 px") << "Norasi" << 15;
    }
    void gridWidthsFollowTheFont() {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        // The data rows name specific font families; a machine without one of them skips that row.
        if (!QFontDatabase::families().contains(family))
            QSKIP("font not installed");
        // Gives R01 a seven-character ID and rereads the dataset, so cell (0, 0) holds the text
        // whose width is checked.
        Database::exec(kMainAlias, QStringLiteral("UPDATE TbBagRcv SET Route_name='B001234' WHERE Route_name='R01'"));
        m_bags->refresh();
        QList<DataColumn> columns = m_columns;
        // Column 0 is sized to hold seven characters whole, not by its pixel width.
        columns[0].wholeChars = 7;
        DBGrid grid;
        grid.setColumns(columns);
        QFont font(family);
        font.setPixelSize(pixels);
        grid.setFont(font);
        grid.setDataSet(m_bags);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        const QFontMetricsF metrics(grid.font());
        // A reference digit width derived from the pixel size, e.g. 15 px gives 15 * 1114 / 2048 ≈
        // 8.16 px. scale is the font's average digit advance over that reference, floored at 1. If
        // the ten digits measure 90 px, 9.0 / 8.16 ≈ 1.10, so the 40 px column expects about 44
        // px. Digits narrower than the reference give a scale of 1, and the widths stay as
        // configured.
        const double tahomaDigit = pixels * 1114.0 / 2048.0;
        const double scale = qMax(1.0, metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10 / tahomaDigit);
        // Starts at 1 because column 0 is sized by wholeChars, not by scale. Each other width must
        // be at least the configured width and within 1 pixel of width * scale, to allow for
        // rounding.
        for (int i = 1; i < columns.size(); ++i) {
            QVERIFY(grid.columnWidth(i) >= columns.at(i).width);
            QVERIFY(qAbs(grid.columnWidth(i) - columns.at(i).width * scale) <= 1);
        }
        // The cell must fit the whole ID after removing the focus-frame margin plus one pixel on
        // each side. The failure text reports the cell width and the text width.
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        const QRect cell = grid.visualRect(grid.model()->index(0, 0));
        QCOMPARE(cell0(&grid), QStringLiteral("B001234"));
        QVERIFY2(cell.width() - 2 * margin >= metrics.horizontalAdvance(QStringLiteral("B001234")),
                 qPrintable(QStringLiteral("%1 px for %2")
                                .arg(cell.width())
                                .arg(metrics.horizontalAdvance(QStringLiteral("B001234")))));
    }

    // ---- Keyboard ----

    // Enter presses the focused push or tool button; from an edit it reaches the dialog's default button.
    void enterPressesButtons_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("focused button") << "save" << int(Qt::Key_Return) << "save";
        QTest::newRow("keypad Enter") << "save" << int(Qt::Key_Enter) << "save";
        QTest::newRow("focused tool button") << "tool" << int(Qt::Key_Return) << "tool";
        QTest::newRow("focused button, not the default") << "other" << int(Qt::Key_Return) << "other";
        QTest::newRow("edit: the default button") << "edit" << int(Qt::Key_Return) << "default";
    }
    void enterPressesButtons() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("edit"));
        layout->addWidget(edit);
        QStringList clicks;
        // Auto-default is turned off on every push button, so only the button marked default below
        // acts as the dialog's default. The button a key press clicks can then be told apart from
        // the default.
        for (const char* name : {"save", "other", "default"}) {
            auto* b = new QPushButton(QString::fromLatin1(name), &dialog);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            layout->addWidget(b);
            // name points to a string literal, so the pointer is still valid whenever the lambda
            // runs.
            connect(b, &QPushButton::clicked, &dialog, [&clicks, name] { clicks << QString::fromLatin1(name); });
        }
        dialog.findChild<QPushButton*>(QStringLiteral("default"))->setDefault(true);
        auto* tool = new QToolButton(&dialog);
        tool->setObjectName(QStringLiteral("tool"));
        // The tool button gets StrongFocus so that it can hold the focus like the push buttons.
        tool->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(tool);
        connect(tool, &QToolButton::clicked, &dialog, [&clicks] { clicks << QStringLiteral("tool"); });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* target = dialog.findChild<QWidget*>(focus);
        target->setFocus();
        QVERIFY(target->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The joined list must be exactly the one expected name; a second click would add a comma
        // and another name.
        QCOMPARE(clicks.join(QLatin1Char(',')), pressed);
        // Space still presses a button.
        if (focus == QLatin1String("save")) {
            QTest::keyClick(target, Qt::Key_Space);
            QCOMPARE(clicks, (QStringList{QStringLiteral("save"), QStringLiteral("save")}));
        }
    }

    // An edit entered by Tab or by the program selects its text, so that typing replaces it; a click places the
    // cursor.
    void editSelectsTextOnFocus_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("combo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Tab") << "tab" << false << "2";
        QTest::newRow("program") << "program" << false << "2";
        QTest::newRow("click at the end") << "click" << false << "02";
        QTest::newRow("drop-down list, Tab") << "tab" << true << "2";
        QTest::newRow("drop-down list, program") << "program" << true << "2";
    }
    void editSelectsTextOnFocus() {
        QFETCH(QString, how);
        QFETCH(bool, combo);
        QFETCH(QString, expected);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The edit placed before the target is focused first, so one Tab moves onto the target.
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        QLineEdit* edit = nullptr;
        QWidget* target = nullptr;
        if (combo) {
            auto* box = new QComboBox(&window);
            box->setEditable(true);
            // Both targets start with the text "0". Typing "2" gives "2" when entering the edit
            // selected its text, and "02" when the cursor simply sits at the end.
            box->setEditText(QStringLiteral("0"));
            edit = box->lineEdit();
            // For the editable combo box, focus goes to the box while the text is read from its
            // inner line edit.
            target = box;
        } else {
            edit = new QLineEdit(QStringLiteral("0"), &window);
            target = edit;
        }
        layout->addWidget(target);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        if (how == QLatin1String("tab"))
            QTest::keyClick(before, Qt::Key_Tab);
        else if (how == QLatin1String("program"))
            target->setFocus();
        else
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QVERIFY(target->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QCOMPARE(edit->text(), expected);
    }

    // One Tab leaves a date picker, the platform's or any other date editor, and Shift+Tab goes back.
    void datePickerLeftWithOneTab_data() {
        QTest::addColumn<bool>("platformPicker");
        QTest::addColumn<bool>("forward");
        QTest::newRow("picker, Tab") << true << true;
        QTest::newRow("picker, Shift+Tab") << true << false;
        QTest::newRow("other date editor, Tab") << false << true;
        QTest::newRow("other date editor, Shift+Tab") << false << false;
    }
    void datePickerLeftWithOneTab() {
        QFETCH(bool, platformPicker);
        QFETCH(bool, forward);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QLineEdit(&window);
        QDateEdit* picker =
            platformPicker ? new DatePicker(QDate(2024, 3, 10), &window) : new QDateEdit(QDate(2024, 3, 10), &window);
        auto* last = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(picker);
        layout->addWidget(last);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        picker->setFocus();
        QTest::keyClick(picker, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), forward ? last : first);
        QCOMPARE(picker->date(), QDate(2024, 3, 10));
    }

    // A date typed into the picker: taken when it is one, refused (the date before kept) when it is none. After a
    // refused text the next date typed is taken.
    void datePickerTypedDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        // Refused rows expect this starting date to remain. "15" keeps the month and year shown
        // and sets only the day, giving 15 March 2024. "05012024" is read as day, month, year: 5
        // January 2024.
        const QDate before(2024, 3, 10);
        QTest::newRow("dd/mm/yyyy") << "05/01/2024" << QDate(2024, 1, 5);
        QTest::newRow("d/m/yyyy") << "5/1/2024" << QDate(2024, 1, 5);
        QTest::newRow("digits only") << "05012024" << QDate(2024, 1, 5);
        QTest::newRow("day only") << "15" << QDate(2024, 3, 15);
        QTest::newRow("31 February") << "31/02/2024" << before;
        QTest::newRow("all zeros") << "00/00/0000" << before;
        QTest::newRow("year 1") << "05/01/0001" << before;
        QTest::newRow("short year") << "1/1/1" << before;
        QTest::newRow("month 13") << "01/13/2024" << before;
    }
    void datePickerTypedDate() {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* picker = new DatePicker(QDate(2024, 3, 10), &window);
        auto* next = new QLineEdit(&window);
        layout->addWidget(picker);
        layout->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        picker->setFocus();
        QTest::keyClicks(picker, typed);
        // Tab must both leave the picker and apply the typed text. A refused text keeps 10 March
        // 2024, and no year below 1900 is accepted.
        QTest::keyClick(picker, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(picker->date(), expected);
        QVERIFY(picker->date().year() >= 1900);

        // A valid date typed after a refused one is taken when Return is pressed, so the refused
        // text leaves nothing behind.
        picker->setFocus();
        QTest::keyClicks(picker, QStringLiteral("07/03/2025"));
        QTest::keyClick(picker, Qt::Key_Return);
        QCOMPARE(picker->date(), QDate(2025, 3, 7));
    }

    void editShowsAndWritesField() {
        DBEdit edit;
        edit.setDataSet(m_bags);
        // The field is named in lower case but still finds Route_name, as the text check below
        // shows.
        edit.setDataField(QStringLiteral("route_name"));
        QCOMPARE(edit.text(), QStringLiteral("R01"));
        m_bags->next();
        QCOMPARE(edit.text(), QStringLiteral("R02"));

        // Finishing the edit writes the text into the current record (R02) and posts it. The
        // dataset is back in Browse, and R22 is stored.
        edit.setText(QStringLiteral("R22"));
        emit edit.editingFinished();
        QCOMPARE(m_bags->state(), DataSetState::Browse);
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R22'")), 1);

        DBEdit number;
        number.setDataSet(m_bags);
        number.setDataField(QStringLiteral("Receive_num"));
        // The same record's Receive_num is 2. Text that is not an integer shows the conversion
        // message, puts the field's value back into the edit and leaves the dataset in Browse.
        number.setText(QStringLiteral("x"));
        emit number.editingFinished();
        QCOMPARE(MessageHook::texts(), QStringList({QStringLiteral("'x' is not a valid integer value")}));
        QCOMPARE(number.text(), QStringLiteral("2"));
        QCOMPARE(m_bags->state(), DataSetState::Browse);

        // A read-only edit does not write its text to the field when editing finishes.
        edit.setReadOnly(true);
        edit.setText(QStringLiteral("R99"));
        emit edit.editingFinished();
        QCOMPARE(countRows(QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R99'")), 0);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so its meta-object code comes from the
// generated moc file included after it. QtTest needs that code to find and run the private slots.
OVEX_APP_TEST_MAIN(TstDataControls)
#include "tst_datacontrols.moc"
