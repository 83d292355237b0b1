#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "platform/Database.h"

namespace plat {

// One column of a data grid: the field it shows, its title, width in pixels, alignment and colours.
// An invalid colour leaves the grid's own. Written as {field, title, width, alignment, background, ...}.
struct DataColumn {
    DataColumn(const QString& field = QString(), const QString& title = QString(), int width = 64,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, const QColor& background = QColor(),
               const QColor& textColor = QColor(), bool readOnly = false, bool bold = false);
    QString field;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background;
    QColor textColor;
    bool readOnly = false;
    bool bold = false;
    // Characters the column always shows whole (booth IDs); 0 leaves the width to the scaled width alone.
    int wholeChars = 0;
};

// Colours of one cell chosen by the window (the grid's cell-drawing handler): row among the shown rows,
// column among the configured ones. Returns true when it set a colour.
using CellColourFn = std::function<bool(int row, int column, QColor* background, QColor* text)>;

// Item model over a dataset: the rows the dataset's filter lets through (plus the row being appended), the
// configured columns or, when none are given, every field. Editing a cell edits the dataset's row (edit, set)
// and leaves it in edit state: the row is posted when the cursor leaves it, or posted or cancelled by the
// window. A rejected value shows its error in the application's error box and keeps the row's other changes.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setColumns(const QList<DataColumn>& columns);
    // The configured columns, or one per field when none were configured.
    QList<DataColumn> columns() const;
    void setReadOnly(bool readOnly);
    bool readOnly() const;
    void setCellColours(const CellColourFn& fn);
    // Set by default: a cell edit leaves its row in edit state (see above). When cleared, each cell edit is
    // posted at once and a rejected value cancels the row's edit.
    void setHoldRowEdits(bool hold);
    bool holdRowEdits() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private slots:
    void onDataReset();
    void onRowChanged(int row);
    void onStateChanged();

private:
    int fieldOf(int column) const;
    void announceChangedRows();

    QPointer<DataSet> m_dataSet;
    QList<DataColumn> m_columns;
    bool m_readOnly = false;
    int m_rows = 0;
    int m_fields = 0;
    CellColourFn m_cellColours;
    bool m_holdRowEdits = true;
    // Rows whose values changed and whose views are not told yet (-1: none); set: a change was told in this turn
    // of the event loop.
    int m_changedFirst = -1;
    int m_changedLast = -1;
    bool m_changedTold = false;
};

// Data-aware grid: shows a dataset through a DataSetModel and keeps the grid's current row and the dataset's
// cursor in step both ways. Edits of a row are posted when the cursor leaves the row (or by the window).
// Unless read-only: Insert appends a row at the end, Ctrl+Delete deletes the current row after the question
// "Delete record?", Escape (once the cell editor is closed) cancels the row's edits. A wheel notch moves the
// cursor by one row. With tab key navigation switched off, Tab leaves the grid from a cell's editor too (the cell
// keeps what was typed), instead of opening the next cell.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setColumns(const QList<DataColumn>& columns);
    void setReadOnly(bool readOnly);
    bool readOnly() const;
    void setCellColours(const CellColourFn& fn);
    // See DataSetModel::setHoldRowEdits.
    void setHoldRowEdits(bool hold);
    DataSetModel* dataModel() const { return m_model; }
    using QTableView::edit;

    // The column widths are given in pixels for the face they were laid out in (Tahoma); the grid widens them
    // by how much wider its own font's digits run, never narrows them, and gives a column at least the room
    // for its whole characters.
    double widthScale() const;
    int shownWidth(const DataColumn& column) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

protected slots:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private slots:
    void followCursor();

private:
    // Whether the editor is one this grid still has open. Enter in an editor hands its cell over later, once the
    // editor has seen the key; by then a second Enter, or the focus leaving the editor, may have handed it over and
    // closed it already, and there is nothing left to hand over.
    bool holdsEditor(QWidget* editor) const;
    void applyWidths();
    struct FontMeasures {
        bool valid = false;
        double scale = 1.0;
        double widestDigit = 0;
        double capital = 0;
        int margin = 0;
    };
    const FontMeasures& fontMeasures() const;
    mutable FontMeasures m_measures;
    DataSetModel* m_model;
    bool m_syncing = false;
    int m_wheelRest = 0;
    // The cell of each editor opened; an editor the grid no longer shows at its cell is closed.
    QHash<QWidget*, QPersistentModelIndex> m_editors;
};

// A grid cell editor that offers a pick list but keeps any typed text: no completion turns "adm" into "admin".
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(const QStringList& items, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_items;
};

// Date picker: the arrows, the calendar, or a date typed as day, month and year ("05/01/2024", "05012024",
// "5/1/2024"; parts not typed keep the shown values). A typed text that makes no date is refused when the
// picker is left or Enter is pressed: the date shown before the typing comes back. Tab leaves the picker at once.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    explicit DatePicker(const QDate& date, QWidget* parent = nullptr);
    // A date is being typed: the date shown may still change with the next key.
    bool isTyping() const { return m_part >= 0 && m_part <= 2; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Ends the typing: a typed text that made no date gives the date back that was shown before it.
    void finishTyping();

    int m_part = -1; // the part being typed: 0 day, 1 month, 2 year, 3 done; -1 before the first key
    bool m_fromDay = true;
    bool m_typedValid = true;
    QDate m_before;
    QString m_typed[3];
};

// Data-aware edit bound to one field: shows the field of the dataset's current row and, unless read-only,
// writes the text back when editing is finished (edit, set, post).
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setDataField(const QString& field);
    QString dataField() const;
    // Shows the field again (the bound dataset's signals call it).
    void reload();

private slots:
    void writeBack();

private:
    QPointer<DataSet> m_dataSet;
    QString m_field;
    bool m_loading = false;
};

} // namespace plat
