#include "records/uModifyPassword.h"

#include "core/Passwords.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

TfrmPassword* frmPassword = nullptr;

namespace {

// Columns of the grid, in order.
enum { kUserColumn = 0, kPasswordColumn = 1, kLevelColumn = 2 };

// Stands in the pending row for a password typed too short. It never reaches the table: the check before every
// post refuses the row with the message.
const QString kTooShortMark = QString(QChar(0x01)) + QStringLiteral("too short");

QString noPasswordMessage() {
    return QStringLiteral("The user has no password. Type a password of at least %1 characters.")
        .arg(ovex::kMinPasswordLength);
}

// Shows the mask instead of the stored text and takes a new password through a masked editor that starts
// empty. Leaving the editor empty changes nothing.
class PasswordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant&, const QLocale&) const override { return passwordMask(); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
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

// The level as typed, with "admin" and "user" offered.
class LevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems({QStringLiteral("admin"), QStringLiteral("user")});
        // No completion: a completer would turn "Admin" or "adm" into "admin"; the cell keeps what was typed.
        box->setCompleter(nullptr);
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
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
    DBGrid1->setItemDelegateForColumn(kPasswordColumn, new PasswordDelegate(DBGrid1));
    DBGrid1->setItemDelegateForColumn(kLevelColumn, new LevelDelegate(DBGrid1));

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

void TfrmPassword::AddBtnClick() {
    guarded([this] {
        enterPending(1);
        dataSet()->append();
    });
}

void TfrmPassword::RzBitBtn1Click() {
    guarded([this] {
        enterPending(2);
        dataSet()->edit();
    });
}

void TfrmPassword::SaveBtnClick() {
    guarded([this] {
        if (FModifyMode == 1 || FModifyMode == 2)
            postPending();
        leavePending(true);
    });
}

void openUserListWindow(QWidget* parent) {
    if (!frmPassword)
        frmPassword = new TfrmPassword(parent);
    frmPassword->exec();
}
