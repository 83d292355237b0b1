/*
 * Binds widgets to a DataSet. DataSetModel presents it as a Qt table model: it caches only the row
 * and field counts and reads each cell's value from the dataset when asked, turning the dataset's
 * signals into resets, single-row inserts and batched dataChanged ranges. DBGrid shows that model
 * and keeps the view's current cell and the dataset's cursor in step both ways, with m_syncing
 * marking moves it makes itself; it also maps Insert, Ctrl+Delete, Escape and the wheel onto
 * dataset calls. DBEdit binds a line edit to one field, reloading on the dataset's signals and
 * writing back with edit and post when editing finishes. DatePicker gathers typed day, month and
 * year digits itself, and PickListDelegate edits cells with an editable combo box; failed dataset
 * calls are cancelled and shown with ShowError.
 */
#include "platform/DataControls.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

namespace plat {

namespace {

// Invalid or null values show as empty text, a boolean as True or False instead of QVariant's
// lower-case text, and anything else through QVariant::toString.
QString displayText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

} // namespace

DataColumn::DataColumn(const QString& field, const QString& title, int width, Qt::Alignment alignment,
                       const QColor& background, const QColor& textColor, bool readOnly, bool bold)
    : field(field), title(title), width(width), alignment(alignment), background(background), textColor(textColor),
      readOnly(readOnly), bold(bold) {}

// ---------------------------------------------------------------------------------------------------------------
// DataSetModel

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// The old dataset's signals are dropped first, so none of them reaches this model after the
// switch. rowCount and columnCount answer from m_rows and m_fields, so both are refreshed inside
// the reset; a closed or absent dataset gives 0 and 0. afterClose is handled as a reset for the
// same reason.
void DataSetModel::setDataSet(DataSet* dataSet) {
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    beginResetModel();
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::dataReset, this, &DataSetModel::onDataReset);
        connect(m_dataSet, &DataSet::afterClose, this, &DataSetModel::onDataReset);
        connect(m_dataSet, &DataSet::rowChanged, this, &DataSetModel::onRowChanged);
        connect(m_dataSet, &DataSet::stateChanged, this, &DataSetModel::onStateChanged);
    }
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->visibleRowCount() : 0;
    m_fields = m_dataSet && m_dataSet->active() ? m_dataSet->fieldCount() : 0;
    endResetModel();
}

DataSet* DataSetModel::dataSet() const {
    return m_dataSet;
}

// An empty list means one column per dataset field, in field order (see columns()).
void DataSetModel::setColumns(const QList<DataColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// Returns the set columns, or, when none are set, one column per field titled by its name; with no
// dataset the empty list.
QList<DataColumn> DataSetModel::columns() const {
    if (!m_columns.isEmpty() || !m_dataSet)
        return m_columns;
    QList<DataColumn> all;
    for (const QString& name : m_dataSet->fieldNames()) {
        DataColumn c;
        c.field = name;
        c.title = name;
        all.append(c);
    }
    return all;
}

void DataSetModel::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
}

bool DataSetModel::readOnly() const {
    return m_readOnly;
}

// Tells the views that every shown cell has changed, so they repaint with the new colours; with no
// rows there is nothing to tell.
void DataSetModel::setCellColours(const CellColourFn& fn) {
    m_cellColours = fn;
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, qMax(0, columnCount() - 1)));
}

void DataSetModel::setHoldRowEdits(bool hold) {
    m_holdRowEdits = hold;
}

bool DataSetModel::holdRowEdits() const {
    return m_holdRowEdits;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? m_fields : int(m_columns.size());
}

// Maps a view column to a dataset field: without set columns the column number is the field index,
// and with them the field is looked up by its name. A closed dataset or an out-of-range column
// gives -1.
int DataSetModel::fieldOf(int column) const {
    if (!m_dataSet || !m_dataSet->active())
        return -1;
    if (m_columns.isEmpty())
        return column < m_dataSet->fieldCount() ? column : -1;
    if (column < 0 || column >= m_columns.size())
        return -1;
    return m_dataSet->fieldIndex(m_columns.at(column).field);
}

// Values are read from the dataset each time a view asks, so a repainted cell shows the dataset's
// current value even before dataChanged reaches the view.
QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_dataSet || index.row() >= m_rows)
        return QVariant();
    const DataColumn* col = m_columns.isEmpty() ? nullptr : &m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayText(m_dataSet->value(index.row(), fieldOf(index.column())));
    case Qt::TextAlignmentRole:
        return col ? QVariant(int(col->alignment)) : QVariant();
    case Qt::BackgroundRole:
    // The colour callback wins for a role only when it returns true and sets a valid colour for
    // that role; otherwise the column's own colour applies, else the view's default. Example: a
    // callback that returns true and sets only the background leaves the text in the column's
    // textColor.
    case Qt::ForegroundRole: {
        QColor background, text;
        if (m_cellColours && m_cellColours(index.row(), index.column(), &background, &text)) {
            const QColor& chosen = role == Qt::BackgroundRole ? background : text;
            if (chosen.isValid())
                return chosen;
        }
        if (col) {
            const QColor& own = role == Qt::BackgroundRole ? col->background : col->textColor;
            if (own.isValid())
                return own;
        }
        return QVariant();
    }
    case Qt::FontRole:
        if (col && col->bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// Vertical headers are left to the base class. Out-of-range sections get an empty title through
// value() instead of an assert.
QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        if (!m_columns.isEmpty())
            return m_columns.value(section).title;
        return m_dataSet && m_dataSet->active() ? m_dataSet->fieldNames().value(section) : QString();
    }
    if (role == Qt::TextAlignmentRole && !m_columns.isEmpty())
        return int(m_columns.value(section).alignment);
    return QVariant();
}

// A cell is editable only when the model is not read-only, its column is not marked read-only and
// it maps to an existing field.
Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const bool columnReadOnly = !m_columns.isEmpty() && m_columns.at(index.column()).readOnly;
    if (!m_readOnly && !columnReadOnly && fieldOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes through the dataset's own cursor. The cursor moves to the edited row first, and because
// record numbers are 1-based, view row 3 becomes setRecNo(4). The dataset is then put in edit and
// the field is set from the text. The row is posted at once unless row edits are held.
bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !m_dataSet || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int field = fieldOf(index.column());
    DataSet* ds = m_dataSet;
    try {
        // The row being appended is the current one while inserting, so the cursor is not moved
        // off it.
        const bool appending = ds->state() == DataSetState::Insert && index.row() == ds->currentRow();
        if (!appending && index.row() != ds->currentRow())
            ds->setRecNo(index.row() + 1);
        ds->edit();
        ds->field(field).setAsString(value.toString());
        if (!m_holdRowEdits)
            ds->post();
        return true;
    } catch (const Exception& e) {
        if (!m_holdRowEdits)
            ds->cancel();
        ShowError(e.message(), nullptr);
        return false;
    }
}

// Rereads both cached counts inside a model reset, which DBGrid answers by sizing its columns
// again and following the cursor.
void DataSetModel::onDataReset() {
    m_changedFirst = m_changedLast = -1; // a reset tells the views of every row
    beginResetModel();
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->visibleRowCount() : 0;
    m_fields = m_dataSet && m_dataSet->active() ? m_dataSet->fieldCount() : 0;
    endResetModel();
}

void DataSetModel::onRowChanged(int row) {
    // A changed row count means rows came or went, which a single-row update cannot describe, so
    // the whole model is reset.
    if (!m_dataSet || m_dataSet->visibleRowCount() != m_rows) {
        onDataReset();
        return;
    }
    if (row < 0 || row >= m_rows || columnCount() <= 0)
        return;
    // A row is written a field at a time (a count sets thirty). The first change is told at once; the views hear
    // of those that follow in the same turn of the event loop once, when control is back there (before any input
    // is taken). A cell painted before then shows the new values too: they are read from the dataset.
    if (m_changedTold) {
        // Example: after the first told change, changes to rows 7, 3 and 5 leave first 3 and last
        // 7, announced later as one range 3..7.
        m_changedFirst = m_changedFirst < 0 ? row : qMin(m_changedFirst, row);
        m_changedLast = qMax(m_changedLast, row);
        return;
    }
    m_changedTold = true;
    QMetaObject::invokeMethod(this, &DataSetModel::announceChangedRows, Qt::QueuedConnection);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// last is clipped to the current row count, as rows may have gone since the change was noted. With
// no further changes first is -1 and nothing is sent. Clearing m_changedTold lets the next change
// be told at once again.
void DataSetModel::announceChangedRows() {
    const int first = m_changedFirst;
    const int last = qMin(m_changedLast, m_rows - 1);
    m_changedFirst = m_changedLast = -1;
    m_changedTold = false;
    if (first >= 0 && first <= last && columnCount() > 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// A state change matters here only when it alters the visible row count; an equal count leaves the
// views untouched.
void DataSetModel::onStateChanged() {
    const int rows = m_dataSet && m_dataSet->active() ? m_dataSet->visibleRowCount() : 0;
    if (rows == m_rows)
        return;
    const bool appending = m_dataSet && m_dataSet->active() && m_dataSet->state() == DataSetState::Insert;
    // Example: with 10 rows shown, an insert whose current row is 10 and which makes 11 visible
    // rows is told as row 10 inserted. Any other change of count, or a changed field count, resets
    // the model.
    if (appending && rows == m_rows + 1 && m_dataSet->currentRow() == m_rows && m_fields == m_dataSet->fieldCount()) {
        // The row being appended shows below the others: one row more, not every row taken afresh.
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        m_rows = rows;
        endInsertRows();
        return;
    }
    onDataReset();
}

// ---------------------------------------------------------------------------------------------------------------
// DBGrid

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this)) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    // The row header shows no mark of the current row. Left to follow it, each move of the cursor after rows
    // were added would have the header add up the heights of all rows above, which grows with the day's rows.
    disconnect(selectionModel(), &QItemSelectionModel::currentChanged, verticalHeader(), nullptr);
    // A reset drops the view's current index and may change the columns, so widths are applied
    // again and the current cell is put back on the cursor's row.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        followCursor();
    });
    // Sets the model flag and the edit triggers together, so both agree from the start.
    setReadOnly(false);
}

// Only the grid's own connections to the old dataset are removed here; the model drops its own in
// its setDataSet.
void DBGrid::setDataSet(DataSet* dataSet) {
    if (DataSet* old = m_model->dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSet(dataSet);
    if (dataSet) {
        connect(dataSet, &DataSet::afterScroll, this, &DBGrid::followCursor);
        connect(dataSet, &DataSet::dataReset, this, &DBGrid::followCursor);
    }
    followCursor();
}

DataSet* DBGrid::dataSet() const {
    return m_model->dataSet();
}

void DBGrid::setColumns(const QList<DataColumn>& columns) {
    m_model->setColumns(columns);
    applyWidths();
}

// A read-only grid opens no editors; an editable one opens them on double click, the edit key, or
// any key that types into the cell.
void DBGrid::setReadOnly(bool readOnly) {
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

bool DBGrid::readOnly() const {
    return m_model->readOnly();
}

void DBGrid::setCellColours(const CellColourFn& fn) {
    m_model->setCellColours(fn);
}

void DBGrid::setHoldRowEdits(bool hold) {
    m_model->setHoldRowEdits(hold);
}

// The font's measures the widths need, taken once per font: a grid lays its columns out again on every change of
// its rows, and measuring text is the costly part of that.
const DBGrid::FontMeasures& DBGrid::fontMeasures() const {
    if (m_measures.valid)
        return m_measures;
    FontMeasures m;
    // Tahoma's digits are 1114 units of its 2048 to the em.
    constexpr double kLayoutDigitEm = 1114.0 / 2048.0;
    const int pixels = QFontInfo(font()).pixelSize();
    const QFontMetricsF metrics(font());
    if (pixels > 0) {
        const double digits = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
        // scale is how much wider this font's average digit is than the layout digit at the same
        // pixel size, never below 1. Example: a 16-pixel font whose digits average 10 pixels gives
        // 10 / (1114/2048 × 16) ≈ 1.15, so a column laid out at 100 pixels gets 115. A font with
        // no pixel size keeps the structure's default scale.
        m.scale = qMax(1.0, digits / (kLayoutDigitEm * pixels));
    }
    for (char c = '0'; c <= '9'; ++c)
        m.widestDigit = qMax(m.widestDigit, metrics.horizontalAdvance(QLatin1Char(c)));
    m.capital = metrics.horizontalAdvance(QLatin1Char('B'));
    // The style's horizontal focus-frame margin plus one pixel is the text margin counted on each
    // side of a cell.
    m.margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    m.valid = true;
    m_measures = m;
    return m_measures;
}

double DBGrid::widthScale() const {
    return fontMeasures().scale;
}

// Example: width 80 at scale 1.15 gives 92. With wholeChars 6, a capital 9 wide, a widest digit 8
// and a margin 3, the text needs 9 + 5 × 8 = 49 and the column 49 + 6 + 1 = 56, so 92 stays.
int DBGrid::shownWidth(const DataColumn& column) const {
    const FontMeasures& m = fontMeasures();
    int width = int(std::lround(column.width * m.scale));
    if (column.wholeChars > 0) {
        // IDs are a capital and digits: room for a capital and the rest as the widest digit, the cell's text
        // margins on both sides and the grid line.
        const double text = m.capital + (column.wholeChars - 1) * m.widestDigit;
        width = qMax(width, int(std::ceil(text)) + 2 * m.margin + 1);
    }
    return width;
}

// Stops at the model's column count, which for default columns follows the fields of the open
// dataset.
void DBGrid::applyWidths() {
    const QList<DataColumn> columns = m_model->columns();
    for (int i = 0; i < columns.size() && i < m_model->columnCount(); ++i)
        setColumnWidth(i, shownWidth(columns.at(i)));
}

// A new font or style makes the cached measures stale, so they are dropped and every width is
// computed again.
void DBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_measures.valid = false;
        applyWidths();
    }
}

// Puts the view's current cell on the dataset's current row, keeping the current column. m_syncing
// marks the move as the grid's own, so currentChanged does not send it back to the dataset.
void DBGrid::followCursor() {
    DataSet* ds = m_model->dataSet();
    if (m_syncing || !ds || !ds->active())
        return;
    const int row = ds->currentRow();
    // A cursor row the model does not show yet is skipped; the next reset or scroll signal brings
    // the grid there.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = currentIndex();
    // The cursor is moved (and the grid told) many times in one action without leaving its row: a grid already
    // there with its one cell selected is left as it is, as selecting it again would change nothing.
    if (ds->state() == DataSetState::Browse && current.isValid() && current.row() == row &&
        selectionMode() == QAbstractItemView::SingleSelection &&
        selectionBehavior() == QAbstractItemView::SelectItems && selectionModel()->isSelected(current))
        return;
    const int column = current.isValid() ? current.column() : 0;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, qMax(0, column)));
    m_syncing = false;
}

// A cell chosen in the view moves the dataset's cursor. No move is made when the change came from
// followCursor or the row is already current.
void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    DataSet* ds = m_model->dataSet();
    if (m_syncing || !current.isValid() || !ds || !ds->active() || current.row() == ds->currentRow())
        return;
    m_syncing = true;
    try {
        // A view row at or past the record count is not moved to.
        if (current.row() < ds->recordCount())
            ds->setRecNo(current.row() + 1);
    } catch (const Exception& e) {
        // A failed move cancels the dataset's pending edit, so the cursor is not left on a
        // half-written row.
        ds->cancel();
        ShowError(e.message(), this);
    }
    m_syncing = false;
    // Posting the row left behind may have moved the rows (and reset the view's current cell); show where the
    // cursor really is.
    if (ds->currentRow() != currentIndex().row())
        followCursor();
}

// Dataset keys act only while no cell editor is open, so an open editor gets Insert, Delete and
// Escape itself. Insert appends, Ctrl+Delete deletes after a yes, and Escape cancels a pending
// edit or insert; other keys go to the table view.
void DBGrid::keyPressEvent(QKeyEvent* event) {
    DataSet* ds = m_model->dataSet();
    if (ds && ds->active() && state() != QAbstractItemView::EditingState) {
        try {
            if (!readOnly() && event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
                ds->append();
                return;
            }
            if (!readOnly() && event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
                // The key is consumed even when the dataset is empty or the answer is no.
                if (!ds->isEmpty() && AskYesNo(QStringLiteral("Delete record?"), this))
                    ds->deleteRecord();
                return;
            }
            if (event->key() == Qt::Key_Escape &&
                (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)) {
                ds->cancel();
                return;
            }
        } catch (const Exception& e) {
            ShowError(e.message(), this);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Records each editor the view opens together with its cell, so commitData and closeEditor can
// tell live editors from closed ones. The persistent index follows the cell when rows move.
bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && index.isValid()) {
        if (QWidget* editor = indexWidget(index)) {
            // Editors closed since are forgotten first.
            for (auto it = m_editors.begin(); it != m_editors.end();)
                it = holdsEditor(it.key()) ? std::next(it) : m_editors.erase(it);
            m_editors.insert(editor, QPersistentModelIndex(index));
        }
    }
    return editing;
}

// An editor is live only while its recorded cell is still valid and the view still holds that same
// widget there.
bool DBGrid::holdsEditor(QWidget* editor) const {
    const auto it = m_editors.constFind(editor);
    // Compared as pointers only: a closed editor may be gone already.
    return it != m_editors.constEnd() && it->isValid() && indexWidget(*it) == editor;
}

// A commit from an editor the grid no longer holds is ignored, so a stale editor cannot write
// through the model.
void DBGrid::commitData(QWidget* editor) {
    if (!holdsEditor(editor))
        return;
    QTableView::commitData(editor);
}

// Without tab-key navigation, Tab out of an editor closes it with no hint and moves the focus to
// the next or previous widget, not to the next cell.
void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (!holdsEditor(editor))
        return;
    // Removed before closing, so a second close of the same editor returns early.
    m_editors.remove(editor);
    const bool tabOut = !tabKeyNavigation() && (hint == QAbstractItemDelegate::EditNextItem ||
                                                hint == QAbstractItemDelegate::EditPreviousItem);
    if (!tabOut) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

// With an open dataset the wheel moves the record cursor instead of scrolling. Deltas are summed,
// each 120 counts as one record, and the rest waits for more. Example: deltas 60, 60, 130 move 0,
// then 1 (rest 0), then 1 (rest 10). A turn away from the user gives a positive delta and moves
// back.
void DBGrid::wheelEvent(QWheelEvent* event) {
    DataSet* ds = m_model->dataSet();
    if (!ds || !ds->active()) {
        QTableView::wheelEvent(event);
        return;
    }
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / 120;
    m_wheelRest -= notches * 120;
    event->accept();
    if (notches == 0)
        return;
    try {
        ds->moveBy(-notches);
    } catch (const Exception& e) {
        ShowError(e.message(), this);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PickListDelegate

PickListDelegate::PickListDelegate(const QStringList& items, QObject* parent)
    : QStyledItemDelegate(parent), m_items(items) {}

// The combo box offers the items, but any text may be typed. Typed text is never added to the
// list, and no completer fills it in.
QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(m_items);
    box->setCompleter(nullptr);
    return box;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
}

// Stores the text typed or picked, whether or not it is one of the items.
void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

// ---------------------------------------------------------------------------------------------------------------
// DatePicker

DatePicker::DatePicker(QWidget* parent) : DatePicker(QDate::currentDate(), parent) {}

DatePicker::DatePicker(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
}

void DatePicker::focusInEvent(QFocusEvent* event) {
    // Coming in by keyboard, typing starts with the day; a click starts at the part clicked.
    m_part = -1;
    m_fromDay = event->reason() != Qt::MouseFocusReason;
    QDateEdit::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    // A calendar popping up is no leaving.
    if (event->reason() != Qt::PopupFocusReason)
        finishTyping();
    QDateEdit::focusOutEvent(event);
}

// A click ends any typed entry, restoring the date if that entry was invalid, and the next typing
// starts at the part clicked.
void DatePicker::mousePressEvent(QMouseEvent* event) {
    finishTyping();
    m_fromDay = false;
    QDateEdit::mousePressEvent(event);
}

bool DatePicker::focusNextPrevChild(bool next) {
    // Tab goes to the next control, not to the next part of the date.
    finishTyping();
    return QWidget::focusNextPrevChild(next);
}

// When a typed entry is open and its parts never made a valid date, beeps and puts back the date
// from before the typing; in every case the entry is closed.
void DatePicker::finishTyping() {
    if (m_part >= 0 && !m_typedValid) {
        QApplication::beep();
        setDate(m_before);
    }
    m_part = -1;
    m_typedValid = true;
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const QString key = event->text();
    // Only ASCII digits count; other keys, digits of other scripts included, go to the stock
    // editor.
    const bool digit = key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128;
    const bool separator = key == QLatin1String("/") || key == QLatin1String(".") || key == QLatin1String("-");
    if (!digit && !separator) {
        // Arrows, Home, End, Enter and the rest work as always, and end the typed date.
        finishTyping();
        m_fromDay = false;
        QDateEdit::keyPressEvent(event);
        return;
    }
    // The stock editor checks every key against the part under the cursor and drops keys that leave it invalid
    // for a moment (typing "31" over a February day), or takes a year of "0001". The typed parts are collected
    // instead, and the date is set as soon as they make a valid one.
    event->accept();
    if (m_part < 0) {
        // A keyboard entry starts at the day; otherwise it starts at the section under the cursor,
        // clamped to 0 day, 1 month, 2 year as the display format orders them.
        m_part = m_fromDay ? 0 : qBound(0, currentSectionIndex(), 2);
        m_before = date();
        m_typedValid = true;
        for (QString& typed : m_typed)
            typed.clear();
    }
    if (m_part > 2)
        return; // day, month and year are complete: further keys are ignored until the next start
    if (separator) {
        // A separator after some digits moves to the next part, so typing 1/2 gives day 1 and then
        // month 2. A separator on an empty part, or in the year, does nothing.
        if (!m_typed[m_part].isEmpty() && m_part < 2)
            ++m_part;
    } else {
        m_typed[m_part] += key;
        // Two digits complete a day or month and four a year, and the entry moves on by itself:
        // typing 3 then 1 gives day 31 and goes to the month.
        if (m_typed[m_part].size() == (m_part == 2 ? 4 : 2))
            ++m_part;
    }
    const QDate shown = date();
    // Parts not typed yet keep the shown date's value. So 31 typed over an April date is tested as
    // 31 April, which is invalid, and the shown date stays until a month is typed.
    const int day = m_typed[0].isEmpty() ? shown.day() : m_typed[0].toInt();
    const int month = m_typed[1].isEmpty() ? shown.month() : m_typed[1].toInt();
    // A year is taken with four digits only; fewer are no year yet.
    const bool yearTyped = !m_typed[2].isEmpty();
    const int year = yearTyped ? m_typed[2].toInt() : shown.year();
    const QDate typed(year, month, day);
    // A year shorter than four digits is never valid, so the shown date holds until all four
    // digits are in. A day or month typed as 0 is rejected.
    m_typedValid = typed.isValid() && typed >= minimumDate() && typed <= maximumDate() &&
                   (!yearTyped || m_typed[2].size() == 4) && (m_typed[0].isEmpty() || day > 0) &&
                   (m_typed[1].isEmpty() || month > 0);
    const int part = m_part;
    if (m_typedValid && typed != shown)
        setDate(typed);
    m_part = part;
    // The cursor shows the part to type next; once all three parts are full it stays on the year.
    setCurrentSectionIndex(qMin(m_part, 2));
}

// ---------------------------------------------------------------------------------------------------------------
// DBEdit

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    // The text is written to the field when editing finishes (Enter or leaving the edit), not on
    // each keystroke.
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::writeBack);
}

// Cursor moves, resets, row changes and state changes all reload the text, so the edit follows the
// current row's field.
void DBEdit::setDataSet(DataSet* dataSet) {
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::afterScroll, this, &DBEdit::reload);
        connect(m_dataSet, &DataSet::dataReset, this, &DBEdit::reload);
        connect(m_dataSet, &DataSet::rowChanged, this, &DBEdit::reload);
        connect(m_dataSet, &DataSet::stateChanged, this, &DBEdit::reload);
    }
    reload();
}

DataSet* DBEdit::dataSet() const {
    return m_dataSet;
}

void DBEdit::setDataField(const QString& field) {
    m_field = field;
    reload();
}

QString DBEdit::dataField() const {
    return m_field;
}

// m_loading keeps writeBack out while the text is replaced. A closed dataset or an unknown field
// shows empty text. The text is set only when it differs, so an unchanged edit keeps its cursor
// and selection.
void DBEdit::reload() {
    m_loading = true;
    QString text;
    if (m_dataSet && m_dataSet->active()) {
        const int i = m_dataSet->fieldIndex(m_field);
        if (i >= 0)
            text = m_dataSet->field(i).asString();
    }
    if (text != this->text())
        setText(text);
    setModified(false);
    m_loading = false;
}

// Unchanged text writes nothing, so leaving the edit without typing does not put the dataset in
// edit.
void DBEdit::writeBack() {
    if (m_loading || isReadOnly() || !m_dataSet || !m_dataSet->active())
        return;
    const int i = m_dataSet->fieldIndex(m_field);
    if (i < 0 || m_dataSet->field(i).asString() == text())
        return;
    const QString value = text();
    try {
        m_dataSet->edit();
        m_dataSet->field(i).setAsString(value);
        m_dataSet->post();
    } catch (const Exception& e) {
        // A failed edit or post is cancelled and shown, and the edit is reloaded, so it shows the
        // stored value again.
        m_dataSet->cancel();
        ShowError(e.message(), this);
        reload();
    }
}

} // namespace plat
