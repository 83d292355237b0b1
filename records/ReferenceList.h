#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

#include "platform/DataControls.h"

class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace plat {
class DataSet;
} // namespace plat

// A window over one small reference table: the grid DBGrid1 over the dataset, and the Enter key that walks the
// columns of the current row. Created on demand, freed when it closes.
class TReferenceGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TReferenceGridForm(QWidget* parent = nullptr);
    ~TReferenceGridForm() override;

    plat::DBGrid* DBGrid1 = nullptr;
    plat::DataSet* dataSet() const { return m_dataSet; }

    // The column the Enter key moved to last (0 is the first column).
    int enterColumn() const { return FColumn; }
    // Enter in the grid: the next column of the current row, back to the first after the last one.
    void DBGrid1KeyPress();

protected:
    // Opens the dataset and shows it in the grid with the given columns.
    void setDataSet(plat::DataSet* dataSet, const QList<plat::DataColumn>& columns);
    // Whether Enter in the grid walks the columns (windows without it leave the key to the grid).
    void setEnterWalksColumns(bool on) { m_enterWalks = on; }
    // Runs a handler; an error shows in the application's error box and the handler stops there.
    void guarded(const std::function<void()>& action);

    bool eventFilter(QObject* watched, QEvent* event) override;

    int FColumn = 0;

private:
    plat::DataSet* m_dataSet = nullptr;
    bool m_enterWalks = false;
};

// The common shape of the reference lists: add, save, cancel, delete and leave. No entry is stored empty or
// blank. Tab leaves the grid for the buttons, and Esc takes back an addition or a change not yet stored (Cancel)
// before it leaves the window.
class TReferenceList : public TReferenceGridForm {
    Q_OBJECT
public:
    // How a member differs from the common shape.
    struct Options {
        bool enterWalksColumns = true;  // Enter moves along the columns; showing the window starts at the first
        bool askBeforeDelete = true;    // the question before a delete
        bool saveOnlyWhenAdding = true; // Save posts only an addition (FModifyMode 1); otherwise whatever is pending
    };

    TReferenceList(const QString& caption, plat::DataSet* dataSet, const QList<plat::DataColumn>& columns,
                   const Options& options, QWidget* parent = nullptr);

    QPushButton* AddBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    // 1 while an added row waits to be saved (2 in windows that also edit a row), otherwise 0.
    int modifyMode() const { return FModifyMode; }

    virtual void AddBtnClick();
    virtual void SaveBtnClick();
    virtual void CancelBtnClick();
    virtual void DelBtnClick();
    void ExitBtnClick();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Cancels an addition or a change not yet stored; false when there is none.
    bool takeBack();
    // Puts the buttons and the grid into the pending state (Add off, Save and Cancel on, the grid editable).
    void enterPending(int mode);
    // Back to idle: Add on, Save and Cancel off; the grid read-only unless told otherwise.
    void leavePending(bool gridReadOnly);
    // Posts what is pending, writes it through and re-reads the table.
    void postPending();

    int FModifyMode = 0;
    Options m_options;
};

// The lists of one name column in the common shape, which differ only in their table, caption and column.
enum class NameList { Pickers, RouteNames, BoothTypes, Branches, Departments, Requesters };

// A new window over the list (object name after the list's form, e.g. "frmPicker_name").
TReferenceList* makeNameList(NameList list, QWidget* parent = nullptr);
// Opens the list modally and returns when it is closed; the window frees itself then.
void openNameList(NameList list, QWidget* parent);
// The list's window opened by openNameList while it exists; nullptr otherwise.
TReferenceList* nameListWindow(NameList list);
