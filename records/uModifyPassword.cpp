#include "records/uModifyPassword.h"

#include "core/Passwords.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <functional>

TfrmPassword* frmPassword = nullptr;

namespace {

// Columns of the grid, in order.
enum { kUserColumn = 0, kPasswordColumn = 1, kLevelColumn = 2 };

// Stands in the pending row for a password typed too short. It never reaches the table: the check before every
// post refuses the row with the message.
const QString kTooShortMark = QString(QChar(0x01)) + QStringLiteral("too short");

QString noPasswordMessage() {
    return QStringLiteral("ผู้ใช้นี้ยังไม่มีรหัสผ่าน โปรดใส่รหัสผ่านอย่างน้อย %1 ตัวอักษร\r\n"
                          "The user has no password. Type a password of at least %1 characters.")
        .arg(ovex::kMinPasswordLength);
}

// The rows that may be typed into: while a row is pending, that row only.
using RowCheck = std::function<bool(int row)>;

// Keeps the grid's cursor on the pending row: every way of moving it (keys, mouse, the editor's Tab, the
// grid following its dataset) comes through here, and a move to another row is not made.
class PendingRowSelection : public QItemSelectionModel {
public:
    PendingRowSelection(QAbstractItemModel* model, RowCheck mayEnter, QObject* parent)
        : QItemSelectionModel(model, parent), m_mayEnter(std::move(mayEnter)) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (index.isValid() && !m_mayEnter(index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    // A click elsewhere selects nothing there either, so no other row looks chosen.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        for (const QModelIndex& index : selection.indexes())
            if (!m_mayEnter(index.row()))
                return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    RowCheck m_mayEnter;
};

// A cell editor only on a row that may be typed into.
class RowEditorDelegate : public QStyledItemDelegate {
public:
    RowEditorDelegate(RowCheck mayEdit, QObject* parent) : QStyledItemDelegate(parent), m_mayEdit(std::move(mayEdit)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!m_mayEdit(index.row()))
            return nullptr;
        return makeEditor(parent, option, index);
    }

protected:
    virtual QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    RowCheck m_mayEdit;
};

// Shows the mask instead of the stored text and takes a new password through a masked editor that starts
// empty. Leaving the editor empty changes nothing.
class PasswordDelegate : public RowEditorDelegate {
public:
    using RowEditorDelegate::RowEditorDelegate;

    QString displayText(const QVariant&, const QLocale&) const override { return passwordMask(); }

    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex&) const override { static_cast<QLineEdit*>(editor)->clear(); }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString typed = static_cast<QLineEdit*>(editor)->text();
        if (!typed.isEmpty() && !ovex::passwordLongEnough(typed)) {
            model->setData(index, kTooShortMark, Qt::EditRole);
            return;
        }
        const QString stored = storedPasswordFor(typed);
        if (!stored.isEmpty())
            model->setData(index, stored, Qt::EditRole);
    }
};

// The level as typed, with "admin" and "user" offered, on the pending row only.
class LevelDelegate : public plat::PickListDelegate {
public:
    LevelDelegate(RowCheck mayEdit, QObject* parent)
        : plat::PickListDelegate({QStringLiteral("admin"), QStringLiteral("user")}, parent),
          m_mayEdit(std::move(mayEdit)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!m_mayEdit(index.row()))
            return nullptr;
        return plat::PickListDelegate::createEditor(parent, option, index);
    }

private:
    RowCheck m_mayEdit;
};

plat::DataSet* userQuery() {
    auto* q = new plat::Query(plat::kMainAlias, QStringLiteral("select * from Tbpassword"));
    q->setRequestLive(true);
    return q;
}

} // namespace

QString passwordMask() {
    return QStringLiteral("********");
}

QString storedPasswordFor(const QString& typed) {
    if (typed.isEmpty())
        return QString();
    const QString stored = ovex::protectPassword(typed);
    // Never fall back to keeping the password as typed.
    if (stored.isEmpty())
        throw plat::Exception(QStringLiteral("The password could not be protected."));
    return stored;
}

TfrmPassword::TfrmPassword(QWidget* parent)
    : TReferenceList(QStringLiteral("Password"), userQuery(),
                     {{QStringLiteral("Username"), QStringLiteral("ชื่อ"), 160},
                      {QStringLiteral("Upassword"), QStringLiteral("รหัสผ่าน"), 120},
                      {QStringLiteral("ULevel"), QStringLiteral("กำหนดสิทธิ์"), 100}},
                     Options(), parent) {
    setObjectName(QStringLiteral("frmPassword"));
    resize(480, 380);
    // Only the pending row takes the cursor and typing while a row is pending.
    const RowCheck mayEnter = [this](int row) {
        const int pending = pendingRow();
        return pending < 0 || row == pending;
    };
    const RowCheck mayEdit = [this](int row) { return row == pendingRow(); };
    QItemSelectionModel* oldSelection = DBGrid1->selectionModel();
    DBGrid1->setSelectionModel(new PendingRowSelection(DBGrid1->model(), mayEnter, DBGrid1));
    delete oldSelection;
    DBGrid1->setItemDelegateForColumn(kUserColumn, new RowEditorDelegate(mayEdit, DBGrid1));
    DBGrid1->setItemDelegateForColumn(kPasswordColumn, new PasswordDelegate(mayEdit, DBGrid1));
    DBGrid1->setItemDelegateForColumn(kLevelColumn, new LevelDelegate(mayEdit, DBGrid1));
    DBGrid1->viewport()->installEventFilter(this);

    RzBitBtn1 = new QPushButton(QStringLiteral("แก้ไข"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setAutoDefault(false);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    // Beside the Add button.
    if (auto* row = AddBtn->parentWidget()->findChild<QHBoxLayout*>())
        row->insertWidget(row->indexOf(AddBtn) + 1, RzBitBtn1);

    DBGrid1->setReadOnly(true);
    SaveBtn->setEnabled(true);

    // However a row comes to be posted (Save, moving to another row, a change made in place), one without a
    // password, or with one typed too short, is refused and stays being edited.
    plat::DataSet* users = dataSet();
    users->setBeforePost([users] {
        const QString password = users->fieldByName(QStringLiteral("Upassword")).asString();
        if (password == kTooShortMark)
            throw plat::Exception(ovex::passwordTooShortMessage());
        if (password.isEmpty())
            throw plat::Exception(noPasswordMessage());
    });
}

TfrmPassword::~TfrmPassword() {
    if (frmPassword == this)
        frmPassword = nullptr;
}

int TfrmPassword::pendingRow() const {
    plat::DataSet* ds = dataSet();
    if (FModifyMode == 0 || !ds ||
        (ds->state() != plat::DataSetState::Insert && ds->state() != plat::DataSetState::Edit))
        return -1;
    return ds->currentRow();
}

void TfrmPassword::settleButtons() {
    // Deleting would drop the pending row and leave the window adding into whatever row comes next.
    DelBtn->setEnabled(FModifyMode == 0);
}

void TfrmPassword::focusPassword() {
    const int row = pendingRow();
    if (row < 0)
        return;
    DBGrid1->setFocus();
    DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, kPasswordColumn));
    FColumn = kPasswordColumn; // Enter walks on from here
}

void TfrmPassword::AddBtnClick() {
    guarded([this] {
        enterPending(1);
        settleButtons();
        dataSet()->append();
    });
}

void TfrmPassword::RzBitBtn1Click() {
    guarded([this] {
        enterPending(2);
        settleButtons();
        dataSet()->edit();
    });
}

void TfrmPassword::SaveBtnClick() {
    guarded([this] {
        if (FModifyMode == 1 || FModifyMode == 2) {
            try {
                postPending();
            } catch (...) {
                // The row stays as typed, for its password to be put right or the row cancelled.
                plat::handleException();
                focusPassword();
                return;
            }
        }
        leavePending(true);
        settleButtons();
    });
}

void TfrmPassword::CancelBtnClick() {
    TReferenceList::CancelBtnClick();
    // Typing reaches a row through Add or Edit only.
    DBGrid1->setReadOnly(true);
    settleButtons();
}

bool TfrmPassword::eventFilter(QObject* watched, QEvent* event) {
    if (pendingRow() >= 0) {
        // The wheel would move the cursor off the pending row, posting or dropping it.
        if (watched == DBGrid1->viewport() && event->type() == QEvent::Wheel)
            return true;
        if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Escape drops the pending row as Cancel does, and the window leaves adding or editing with it.
            if (key->key() == Qt::Key_Escape) {
                CancelBtnClick();
                return true;
            }
            // The grid's own append and delete keys stay out of a pending row.
            if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete)
                return true;
        }
    }
    return TReferenceList::eventFilter(watched, event);
}

void openUserListWindow(QWidget* parent) {
    if (!frmPassword)
        frmPassword = new TfrmPassword(parent);
    frmPassword->exec();
}
