/*
 * Provides edit windows for the small one-column reference tables. TReferenceGridForm owns the
 * grid and its dataset, and can make Enter walk the columns. TReferenceList adds the Add, Save,
 * Cancel, Delete and Exit buttons. FModifyMode is nonzero while an addition is held for Save or
 * Cancel, and a beforePost hook refuses blank entries however a row gets posted. The name lists
 * map each NameList to its table, column and caption, and keep at most one window per list in a
 * QPointer, which is shown modally.
 */
#include "records/ReferenceList.h"

#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>

namespace {
const QString kDeleteQuestion = QStringLiteral("ต้องการลบข้อมูลหรือไม่ ");

QString blankEntryMessage(const QString& column) {
    // Both %1 places are filled by the single arg, so the column title appears in the Thai text
    // and in the English text.
    return QStringLiteral("ช่อง \"%1\" เว้นว่างไม่ได้ รายการนี้ยังไม่ได้บันทึก โปรดพิมพ์ข้อมูล หรือกด Esc เพื่อยกเลิก\r\n"
                          "\"%1\" cannot be empty: this entry was not saved. Type it, or press Esc to take it back.")
        .arg(column);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TReferenceGridForm

TReferenceGridForm::TReferenceGridForm(QWidget* parent) : QDialog(parent) {
    // Each window is deleted when it closes, which nulls its QPointer in openNameListWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The filter sees Enter and Esc on the grid before the grid itself acts on them.
    DBGrid1->installEventFilter(this);
}

TReferenceGridForm::~TReferenceGridForm() = default;

void TReferenceGridForm::setDataSet(plat::DataSet* dataSet, const QList<plat::DataColumn>& columns) {
    m_dataSet = dataSet;
    // Reparenting makes the window own the dataset, so the dataset is freed with the window.
    m_dataSet->setParent(this);
    m_dataSet->open();
    DBGrid1->setDataSet(m_dataSet);
    DBGrid1->setColumns(columns);
}

void TReferenceGridForm::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        plat::handleException();
    }
}

void TReferenceGridForm::DBGrid1KeyPress() {
    const int columns = DBGrid1->model()->columnCount();
    if (columns <= 0)
        return;
    // The column index wraps: with three columns it runs 0, 1, 2, 0; with one column it stays 0.
    FColumn = FColumn + 1 >= columns ? 0 : FColumn + 1;
    const int row = m_dataSet ? m_dataSet->currentRow() : -1;
    DBGrid1->setFocus();
    // With no dataset, or no current row, the focus still moves but no cell is selected.
    if (row >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, FColumn));
}

bool TReferenceGridForm::eventFilter(QObject* watched, QEvent* event) {
    // An Enter that an open cell editor leaves alone comes here too: moving the focus hands the cell over.
    if (watched == DBGrid1 && m_enterWalks && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { DBGrid1KeyPress(); });
            // Returning true consumes the Enter, so the grid does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// TReferenceList

TReferenceList::TReferenceList(const QString& caption, plat::DataSet* dataSet, const QList<plat::DataColumn>& columns,
                               const Options& options, QWidget* parent)
    : TReferenceGridForm(parent), m_options(options) {
    setWindowTitle(caption);
    resize(420, 380);
    setEnterWalksColumns(options.enterWalksColumns);

    auto makeButton = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // With autoDefault off, no button becomes the dialog's default, so Enter in the window
        // does not press Add or Exit.
        b->setAutoDefault(false);
        return b;
    };
    AddBtn = makeButton(QStringLiteral("AddBtn"), QStringLiteral("เพิ่มข้อมูล"));
    SaveBtn = makeButton(QStringLiteral("SaveBtn"), QStringLiteral("บันทึก"));
    CancelBtn = makeButton(QStringLiteral("CancelBtn"), QStringLiteral("ยกเลิก"));
    DelBtn = makeButton(QStringLiteral("DelBtn"), QStringLiteral("ลบข้อมูล"));
    ExitBtn = makeButton(QStringLiteral("ExitBtn"), QStringLiteral("Exit"));
    // Save and Cancel are enabled only while an addition or change is pending.
    SaveBtn->setEnabled(false);
    CancelBtn->setEnabled(false);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddBtn, SaveBtn, CancelBtn, DelBtn, ExitBtn})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);

    setDataSet(dataSet, columns);
    // Rows can be changed in place from the start; a changed row is posted when the cursor leaves it or the
    // window is left.
    DBGrid1->setReadOnly(false);
    // Tab goes on to the buttons: walking the rows would post a change made by mistake on the way.
    DBGrid1->setTabKeyNavigation(false);

    // However a row comes to be posted (Save, the cursor leaving it, the window left), an entry left empty or
    // blank is refused and the row stays as typed.
    dataSet->setBeforePost([dataSet, columns] {
        // A value of only blanks trims to empty. The throw stops the post, so the row stays in
        // edit or insert as typed.
        for (const plat::DataColumn& c : columns)
            if (dataSet->fieldByName(c.field).asString().trimmed().isEmpty())
                throw plat::Exception(blankEntryMessage(c.title));
    });
}

bool TReferenceList::takeBack() {
    plat::DataSet* ds = dataSet();
    // This yields false only when nothing is held and the dataset is browsing, so Esc then falls
    // through to the base handlers.
    if (FModifyMode == 0 && ds->state() != plat::DataSetState::Edit && ds->state() != plat::DataSetState::Insert)
        return false;
    CancelBtnClick();
    return true;
}

bool TReferenceList::eventFilter(QObject* watched, QEvent* event) {
    // Esc is taken here, before the grid gets it, whenever there is something to take back.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && takeBack())
        return true;
    return TReferenceGridForm::eventFilter(watched, event);
}

void TReferenceList::keyPressEvent(QKeyEvent* event) {
    // Esc anywhere in the window takes back what is not yet stored; with nothing to take back it leaves.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && takeBack())
        return;
    TReferenceGridForm::keyPressEvent(event);
}

void TReferenceList::showEvent(QShowEvent* event) {
    TReferenceGridForm::showEvent(event);
    // Shows requested by the program are not spontaneous, while a re-show by the window system is.
    // So only a fresh opening resets the Enter walk.
    if (!event->spontaneous())
        FormShow();
}

void TReferenceList::FormShow() {
    FColumn = 0;
}

void TReferenceList::enterPending(int mode) {
    FModifyMode = mode;
    // A pending addition or change is held until Save or Cancel decides on it.
    DBGrid1->setHoldRowEdits(true);
    // The grid must be editable for the row being added to be typed into.
    DBGrid1->setReadOnly(false);
    AddBtn->setEnabled(false);
    SaveBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    DBGrid1->setFocus();
}

void TReferenceList::leavePending(bool gridReadOnly) {
    FModifyMode = 0;
    AddBtn->setEnabled(true);
    SaveBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    DBGrid1->setReadOnly(gridReadOnly);
}

void TReferenceList::postPending() {
    plat::DataSet* ds = dataSet();
    // Posting runs the beforePost hook. If it throws, the flush and refresh are skipped, and so is
    // SaveBtnClick's leavePending, which leaves Save and Cancel enabled with the row as typed.
    ds->post();
    ds->flushBuffers();
    ds->refresh();
}

void TReferenceList::AddBtnClick() {
    guarded([this] {
        // The hold is set before append, so the new row is held as soon as it appears.
        enterPending(1);
        dataSet()->append();
    });
}

void TReferenceList::SaveBtnClick() {
    guarded([this] {
        // With saveOnlyWhenAdding set and no addition held (FModifyMode 0), Save posts nothing and
        // only leaves the pending state.
        if (!m_options.saveOnlyWhenAdding || FModifyMode == 1)
            postPending();
        leavePending(true);
    });
}

void TReferenceList::CancelBtnClick() {
    guarded([this] {
        // The mode is read before leavePending resets it to 0.
        const bool holding = FModifyMode != 0;
        leavePending(false);
        // When nothing is held and the dataset is browsing, there is nothing to cancel.
        if (holding || dataSet()->state() != plat::DataSetState::Browse)
            dataSet()->cancel();
    });
}

void TReferenceList::DelBtnClick() {
    guarded([this] {
        // Declining the question deletes nothing.
        if (m_options.askBeforeDelete && !plat::AskYesNo(kDeleteQuestion, this))
            return;
        dataSet()->deleteRecord();
    });
}

void TReferenceList::ExitBtnClick() {
    guarded([this] {
        // A row changed in place and not yet left is kept.
        if (FModifyMode == 0 && dataSet()->state() != plat::DataSetState::Browse)
            dataSet()->post();
        // Closing deletes the window, because WA_DeleteOnClose is set.
        close();
    });
}

// ---------------------------------------------------------------------------------------------------------------
// The name lists

namespace {

struct NameListRow {
    NameList list;
    QString formName;
    QString caption;
    QString table;
    plat::DataColumn column;
    bool enterWalksColumns;
};

const NameListRow& nameListRow(NameList list) {
    // The table is built once, on the first call. A value that is not in it raises
    // plat::Exception.
    static const QList<NameListRow> rows = {
        {NameList::Pickers,
         QStringLiteral("frmPicker_name"),
         QStringLiteral("เจ้าหน้าที่เก็บตู้"),
         QStringLiteral("Tbpicker_name"),
         {QStringLiteral("Picker_name"), QStringLiteral("ชื่อ"), 200},
         true},
        {NameList::RouteNames,
         QStringLiteral("frmRouth"),
         QStringLiteral("RouthName"),
         QStringLiteral("TbRouteName"),
         {QStringLiteral("RouthName"), QStringLiteral("Routh"), 200},
         false},
        {NameList::BoothTypes,
         QStringLiteral("frmBoothType"),
         QStringLiteral("ประเภทตู้"),
         QStringLiteral("TbBoothType"),
         {QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 200},
         false},
        {NameList::Branches,
         QStringLiteral("frmBrance_name"),
         QStringLiteral("สาขา"),
         QStringLiteral("Brance_list"),
         {QStringLiteral("Brance_name"), QStringLiteral("สาขา"), 200},
         true},
        {NameList::Departments,
         QStringLiteral("frmDep_name"),
         QStringLiteral("แผนก"),
         QStringLiteral("Dep_list"),
         {QStringLiteral("Dep_name"), QStringLiteral("แผนก"), 200},
         true},
        {NameList::Requesters,
         QStringLiteral("frmReceive_name"),
         QStringLiteral("ผู้ขอเบิก"),
         QStringLiteral("receive_name"),
         {QStringLiteral("Name"), QStringLiteral("ชื่อ"), 200},
         true},
    };
    for (const NameListRow& row : rows)
        if (row.list == list)
            return row;
    throw plat::Exception(QStringLiteral("No such list: %1").arg(int(list)));
}

QPointer<TReferenceList>& openNameListWindow(NameList list) {
    // There is one slot per list, indexed by the enum's value. at() throws std::out_of_range for
    // any value beyond Requesters.
    static std::array<QPointer<TReferenceList>, int(NameList::Requesters) + 1> windows;
    return windows.at(size_t(list));
}

} // namespace

TReferenceList* makeNameList(NameList list, QWidget* parent) {
    const NameListRow& row = nameListRow(list);
    // A live query: the grid edits the table's rows.
    auto* query = new plat::Query(plat::kMainAlias, QStringLiteral("select * from %1").arg(row.table));
    query->setRequestLive(true);
    TReferenceList::Options options;
    options.enterWalksColumns = row.enterWalksColumns;
    // Each window edits a single column, the one given in the list's row.
    auto* window = new TReferenceList(row.caption, query, {row.column}, options, parent);
    window->setObjectName(row.formName);
    return window;
}

void openNameList(NameList list, QWidget* parent) {
    QPointer<TReferenceList>& window = openNameListWindow(list);
    // After a window closes, its QPointer is null, so the list is built anew; a window still alive
    // is reused.
    if (!window)
        window = makeNameList(list, parent);
    window->exec();
}

TReferenceList* nameListWindow(NameList list) {
    // Returns null when the list's window is not open.
    return openNameListWindow(list);
}
