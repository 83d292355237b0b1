#include "records/ReferenceList.h"

#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kDeleteQuestion = QStringLiteral("ต้องการลบข้อมูลหรือไม่ ");
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TReferenceGridForm

TReferenceGridForm::TReferenceGridForm(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->installEventFilter(this);
}

TReferenceGridForm::~TReferenceGridForm() = default;

void TReferenceGridForm::setDataSet(plat::DataSet* dataSet, const QList<plat::DataColumn>& columns) {
    m_dataSet = dataSet;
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
    FColumn = FColumn + 1 >= columns ? 0 : FColumn + 1;
    const int row = m_dataSet ? m_dataSet->currentRow() : -1;
    DBGrid1->setFocus();
    if (row >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, FColumn));
}

bool TReferenceGridForm::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed into an open cell editor go to the editor, not here.
    if (watched == DBGrid1 && m_enterWalks && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { DBGrid1KeyPress(); });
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
        b->setAutoDefault(false);
        return b;
    };
    AddBtn = makeButton(QStringLiteral("AddBtn"), QStringLiteral("เพิ่มข้อมูล"));
    SaveBtn = makeButton(QStringLiteral("SaveBtn"), QStringLiteral("บันทึก"));
    CancelBtn = makeButton(QStringLiteral("CancelBtn"), QStringLiteral("ยกเลิก"));
    DelBtn = makeButton(QStringLiteral("DelBtn"), QStringLiteral("ลบข้อมูล"));
    ExitBtn = makeButton(QStringLiteral("ExitBtn"), QStringLiteral("Exit"));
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
}

void TReferenceList::showEvent(QShowEvent* event) {
    TReferenceGridForm::showEvent(event);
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
    ds->post();
    ds->flushBuffers();
    ds->refresh();
}

void TReferenceList::AddBtnClick() {
    guarded([this] {
        enterPending(1);
        dataSet()->append();
    });
}

void TReferenceList::SaveBtnClick() {
    guarded([this] {
        if (!m_options.saveOnlyWhenAdding || FModifyMode == 1)
            postPending();
        leavePending(true);
    });
}

void TReferenceList::CancelBtnClick() {
    guarded([this] {
        const bool holding = FModifyMode != 0;
        leavePending(false);
        if (holding || dataSet()->state() != plat::DataSetState::Browse)
            dataSet()->cancel();
    });
}

void TReferenceList::DelBtnClick() {
    guarded([this] {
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
        close();
    });
}

plat::DataSet* referenceQuery(const QString& sql) {
    auto* q = new plat::Query(plat::kMainAlias, sql);
    q->setRequestLive(true);
    return q;
}
