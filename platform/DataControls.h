#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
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

    QPointer<DataSet> m_dataSet;
    QList<DataColumn> m_columns;
    bool m_readOnly = false;
    int m_rows = 0;
    int m_fields = 0;
    CellColourFn m_cellColours;
    bool m_holdRowEdits = true;
};

// Data-aware grid: shows a dataset through a DataSetModel and keeps the grid's current row and the dataset's
// cursor in step both ways. Edits of a row are posted when the cursor leaves the row (or by the window).
// Unless read-only: Insert appends a row at the end, Ctrl+Delete deletes the current row after the question
// "Delete record?", Escape (once the cell editor is closed) cancels the row's edits. A wheel notch moves the
// cursor by one row.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private slots:
    void followCursor();

private:
    void applyWidths();

    DataSetModel* m_model;
    bool m_syncing = false;
    int m_wheelRest = 0;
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
