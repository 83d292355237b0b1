/*
 * Edits the rows of TbMapeBoothType (BoothType, MapeName, BoothCode) in a grid supplied by the
 * base form. Each toolbar button runs one dataset action through guarded, and Add or Edit first
 * enables the grid, which is otherwise disabled. Changes stay held in the row until Save posts,
 * flushes and refreshes them or Cancel drops them. One window is kept in frmMapeBoothType and
 * reused modally.
 */
#include "records/uMapeBoothType.h"

#include "platform/Database.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMapeBoothType* frmMapeBoothType = nullptr;

TfrmMapeBoothType::TfrmMapeBoothType(QWidget* parent) : TReferenceGridForm(parent) {
    setObjectName(QStringLiteral("frmMapeBoothType"));
    setWindowTitle(QStringLiteral("Mape ประเภทตู้"));
    resize(520, 400);
    // Enter moves to the next column rather than to the next row.
    setEnterWalksColumns(true);

    auto makeButton = [this](const QString& name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    AddBtn = makeButton(QStringLiteral("AddBtn"), QStringLiteral("เพิ่มรายการ"));
    EditBtn = makeButton(QStringLiteral("EditBtn"), QStringLiteral("แก้ไขรายการ"));
    DeleteBtn = makeButton(QStringLiteral("DeleteBtn"), QStringLiteral("ลบรายการ"));
    SaveBtn = makeButton(QStringLiteral("SaveBtn"), QStringLiteral("บันทึก"));
    CanCelBtn = makeButton(QStringLiteral("CanCelBtn"), QStringLiteral("ยกเลิก"));
    // The close button carries only the standard close icon, with no text.
    CloseBtn = makeButton(QStringLiteral("CloseBtn"), QString());
    CloseBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    connect(AddBtn, &QToolButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(SaveBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CanCelBtn, &QToolButton::clicked, this, [this] { CanCelBtnClick(); });
    connect(CloseBtn, &QToolButton::clicked, this, [this] { CloseBtnClick(); });

    auto* buttons = new QHBoxLayout;
    for (QToolButton* b : {AddBtn, EditBtn, DeleteBtn, SaveBtn, CanCelBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1);

    // The table is created here and handed to the form together with three 150-pixel columns.
    setDataSet(new plat::Table(plat::kMainAlias, QStringLiteral("TbMapeBoothType.DB")),
               {{QStringLiteral("BoothType"), QStringLiteral("BoothType"), 150},
                {QStringLiteral("MapeName"), QStringLiteral("MapeName"), 150},
                {QStringLiteral("BoothCode"), QStringLiteral("BoothCode"), 150}});
    // Changes wait in the row for Save or Cancel.
    DBGrid1->setHoldRowEdits(true);
    // The grid is writable but disabled, so nothing can be typed until Add or Edit enables it.
    DBGrid1->setReadOnly(false);
    DBGrid1->setEnabled(false);
    // Sets FColumn to 0 so that Enter's walk across columns starts from the first column.
    FormCreate();
}

TfrmMapeBoothType::~TfrmMapeBoothType() {
    // The pointer is cleared only when it names this window, so a later open builds a new one.
    if (frmMapeBoothType == this)
        frmMapeBoothType = nullptr;
}

void TfrmMapeBoothType::FormCreate() {
    FColumn = 0;
}

void TfrmMapeBoothType::AddBtnClick() {
    // The grid is enabled and focused before the append, so the new row can be typed into at once.
    guarded([this] {
        DBGrid1->setEnabled(true);
        DBGrid1->setFocus();
        dataSet()->append();
    });
}

void TfrmMapeBoothType::EditBtnClick() {
    guarded([this] {
        DBGrid1->setEnabled(true);
        DBGrid1->setFocus();
        dataSet()->edit();
    });
}

void TfrmMapeBoothType::DeleteBtnClick() {
    guarded([this] { dataSet()->deleteRecord(); });
}

void TfrmMapeBoothType::SaveBtnClick() {
    guarded([this] {
        dataSet()->post();
        // After the post, buffers are flushed and the table refreshed, so the grid shows the rows
        // as they are stored.
        dataSet()->flushBuffers();
        dataSet()->refresh();
    });
}

void TfrmMapeBoothType::CanCelBtnClick() {
    guarded([this] { dataSet()->cancel(); });
}

void TfrmMapeBoothType::CloseBtnClick() {
    close();
}

void openMapeBoothTypeWindow(QWidget* parent) {
    // The window is built only when none exists; otherwise the same window, with its table, is
    // shown again modally.
    if (!frmMapeBoothType)
        frmMapeBoothType = new TfrmMapeBoothType(parent);
    frmMapeBoothType->exec();
}
