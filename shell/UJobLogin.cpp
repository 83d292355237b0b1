/*
 * Builds and drives the job-start dialog, where the operator picks an ID, sees the matching name,
 * and sets the service and bag-receive dates before a job begins. When the program shows the
 * dialog, it clears the main window's FJobStarted, sets both dates to today and deletes the first
 * finished bag receipt through the dialog's own TbBag cursor. Closing runs FormClose once through
 * done(), and FormClose deletes again unless a job was started. OK passes the entered values to
 * the data module, fills the main window's captions and starts the job only when open receipts
 * match both dates. A failed deletion sets m_writeFailed, after which further deletions and OK do
 * nothing.
 */
#include "shell/UJobLogin.h"

#include "core/Edition.h"
#include "core/Rollback.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/EditionWindows.h"
#include "shell/uMain.h"

#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Cleared by the destructor and by FormClose only while it still points at that dialog, so a
// pointer to another dialog is left alone.
TfrmJobLogin* frmJobLogin = nullptr;

namespace {

// Status texts of TbBagRcv rows: kFinish is located with any letter case for deletion, and
// kNotFinish filters the open receipts that allow a job to start.
const QString kFinish = QStringLiteral("finish");
const QString kNotFinish = QStringLiteral("not finish");

// Draws an 18x18 icon on a transparent pixmap: a green tick for true and a red cross for false,
// both with 3.2-pixel round-capped strokes.
QPixmap buttonGlyph(bool ok) {
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (ok) {
        p.setPen(QPen(QColor(0, 150, 0), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(3, 9.5), QPointF(7.5, 14));
        p.drawLine(QPointF(7.5, 14), QPointF(15, 4));
    } else {
        p.setPen(QPen(QColor(200, 0, 0), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
    }
    return pm;
}

QLabel* headerLabel(const QString& text, int pixelSize, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

// Made as plat::DatePicker but handed back as a QDateEdit, which is the type the dialog's fields
// use.
QDateEdit* datePicker(const QString& name, QWidget* parent) {
    auto* d = new plat::DatePicker(parent);
    d->setObjectName(name);
    return d;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TfrmJobLogin::TfrmJobLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmJobLogin"));
    setWindowTitle(QStringLiteral("JobLogin"));
    // Closing deletes the dialog, and the destructor then clears frmJobLogin.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(487, 324);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(10);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("JobHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#JobHeader { background: #1f4e8c; }"));
    header->setFixedHeight(70);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(16, 6, 16, 6);
    hh->addWidget(headerLabel(QStringLiteral("Coin Management"), 22, header));
    hh->addStretch(1);
    hh->addWidget(headerLabel(QStringLiteral("Q740"), 28, header));
    v->addWidget(header);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(24, 4, 24, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    Edt_OPT_ID = new DropDownComboBox(this);
    Edt_OPT_ID->setObjectName(QStringLiteral("Edt_OPT_ID"));
    // Editable, so an ID can be typed. NoInsert keeps typed IDs out of the list, which only
    // Edt_OPT_IDDropDown fills.
    Edt_OPT_ID->setEditable(true);
    Edt_OPT_ID->setInsertPolicy(QComboBox::NoInsert);
    Edt_Name = new QLineEdit(this);
    Edt_Name->setObjectName(QStringLiteral("Edt_Name"));
    Edt_PICK_Date = datePicker(QStringLiteral("Edt_PICK_Date"), this);
    Edt_Recive_Date = datePicker(QStringLiteral("Edt_Recive_Date"), this);
    grid->addWidget(new QLabel(QStringLiteral("ID"), this), 0, 0);
    grid->addWidget(Edt_OPT_ID, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ชื่อ"), this), 1, 0);
    grid->addWidget(Edt_Name, 1, 1);
    // The editions order the two date rows differently; the service date comes first in the tab order in both.
    const ovex::JobStartForm form = ovex::edition().jobStartForm();
    // With serviceDateAbove true the service date takes row 2 and the receive date row 3; with
    // false they swap, while the tab order set below stays the same.
    const int serviceRow = form.serviceDateAbove ? 2 : 3;
    const int receiveRow = form.serviceDateAbove ? 3 : 2;
    grid->addWidget(new QLabel(QStringLiteral("วันที่ Service"), this), serviceRow, 0);
    grid->addWidget(Edt_PICK_Date, serviceRow, 1);
    grid->addWidget(new QLabel(QStringLiteral("วันที่รับถุง"), this), receiveRow, 0);
    grid->addWidget(Edt_Recive_Date, receiveRow, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addStretch(1);

    OkBtn = new QPushButton(QIcon(buttonGlyph(true)), QStringLiteral("ปฎิบัติงาน"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // Neither button is auto-default, so pressing Enter in an edit does not press OK or Cancel.
    OkBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QIcon(buttonGlyph(false)), QStringLiteral("ยกเลิก"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    for (QPushButton* b : {OkBtn, CancelBtn})
        b->setMinimumSize(110, 32);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);

    setTabOrder(Edt_OPT_ID, Edt_Name);
    setTabOrder(Edt_Name, Edt_PICK_Date);
    setTabOrder(Edt_PICK_Date, Edt_Recive_Date);
    setTabOrder(Edt_Recive_Date, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    if (form.centredOnDesktop)
        plat::placeWindow(this, QSize());

    // Opened here, before the first show, because FormShow's deletion already needs it; the parent
    // frees it with the dialog.
    TbBag = new plat::Table(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"), this);
    TbBag->open();

    connect(Edt_OPT_ID, &DropDownComboBox::dropDown, this, &TfrmJobLogin::Edt_OPT_IDDropDown);
    // Each change to the typed text runs a fresh name lookup.
    connect(Edt_OPT_ID, &QComboBox::editTextChanged, this, &TfrmJobLogin::Edt_OPT_IDChange);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmJobLogin::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmJobLogin::CancelBtnClick);
}

TfrmJobLogin::~TfrmJobLogin() {
    if (frmJobLogin == this)
        frmJobLogin = nullptr;
}

void TfrmJobLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events that come from the window system are skipped, so the reset and the deletion run
    // only when the program shows the dialog.
    if (event->spontaneous())
        return;
    FormShow();
}

void TfrmJobLogin::FormShow() {
    // Only an accepted OK may leave a started job for the caller.
    if (frmMain)
        frmMain->FJobStarted = false;
    set_today();
    // After a failed deletion the dialog is closing, so focus is not moved.
    if (!delete_first_finished())
        return;
    Edt_OPT_ID->setFocus();
}

void TfrmJobLogin::set_today() {
    const QDate today = plat::Clock::today();
    Edt_PICK_Date->setDate(today);
    Edt_Recive_Date->setDate(today);
}

// Each call deletes at most one row. For example, with two finished receipts, showing the dialog
// deletes one and closing it deletes the other.
bool TfrmJobLogin::delete_first_finished() {
    // Once a deletion has failed, nothing more is written from this dialog.
    if (m_writeFailed)
        return false;
    try {
        // Other cursors post to the same table; see what is there now.
        TbBag->refresh();
        // locate leaves the cursor on the first match, and deleteRecord removes that current row.
        if (TbBag->locate(QStringLiteral("Status"), {kFinish}, plat::loCaseInsensitive))
            TbBag->deleteRecord();
        return true;
    } catch (...) {
        // The deletion commits on its own and was rolled back: the receipt stays, and no job starts after it.
        m_writeFailed = true;
        if (frmMain)
            frmMain->FJobStarted = false;
        ovex::rereadAfterRollback({TbBag});
        ovex::tellWriteFailure(ovex::WriteAction::JobStart, QString(), this);
        // Closed from the dialog's own loop: a failure while the dialog is being shown comes before that loop runs.
        if (!m_closed)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
}

// The query is shared with Edt_OPT_IDChange, which leaves a parameterised SQL on it. That is why
// it is closed, given new SQL and has its parameters cleared before it is reopened for the full ID
// list.
void TfrmJobLogin::Edt_OPT_IDDropDown() {
    plat::Query* q = DmQ740->QrOperatorList;
    q->close();
    q->setSql(QStringLiteral("Select * from TbOperatorList"));
    q->clearParams();
    q->open();
    q->refresh();
    QStringList ids;
    q->first();
    while (!q->eof()) {
        ids.append(q->fieldByName(QStringLiteral("ID")).asString());
        q->next();
    }
    // Filling the list neither changes what is typed nor counts as a change of the operator.
    const QSignalBlocker block(Edt_OPT_ID);
    const QString typed = Edt_OPT_ID->currentText();
    Edt_OPT_ID->clear();
    Edt_OPT_ID->addItems(ids);
    // No item is selected and the typed text is put back. For example, a typed "12" stays as text
    // even when "12" is in the list.
    Edt_OPT_ID->setCurrentIndex(-1);
    Edt_OPT_ID->setEditText(typed);
}

// Runs for every change to the typed text. When no operator has that ID, Edt_Name keeps whatever
// it showed before.
void TfrmJobLogin::Edt_OPT_IDChange() {
    plat::Query* q = DmQ740->QrOperatorList;
    q->close();
    q->setSql(QStringLiteral("select * from TbOperatorList where ID = :id"));
    q->clearParams();
    q->setParam(QStringLiteral("id"), Edt_OPT_ID->currentText());
    q->open();
    q->first();
    if (!q->isEmpty())
        Edt_Name->setText(q->fieldByName(QStringLiteral("OperatorName")).asString());
}

void TfrmJobLogin::OkBtnClick() {
    ovex::editionWindows().jobStartOkClicked(*this);
    // The edition's hook runs first; if a deletion has failed by now, nothing is started.
    if (m_writeFailed)
        return; // told; the dialog closes without a job
    // Dates are turned into text by plat::dateText, and the same strings are used as the receipt
    // filter values below.
    const QString service = plat::dateText(Edt_PICK_Date->date());
    const QString received = plat::dateText(Edt_Recive_Date->date());
    const QString id = Edt_OPT_ID->currentText();
    const QString name = Edt_Name->text();

    DmQ740->startJob(id, name, service, received);

    frmMain->FServiceDate = service;
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: ") + name);
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: ") + id);
    frmMain->disp_receive_date->setCaption(ovex::edition().servicePrefix() + service);

    // The job's open receipts, read afresh through a cursor of the dialog's own: the bag list stays as it is.
    plat::Table receipts(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"));
    receipts.open();
    // Limits the rows to those with this service date, the status "not finish" and this receive
    // date.
    receipts.setFilterConditions({{QStringLiteral("Pickup_date"), service},
                                  {QStringLiteral("status"), kNotFinish},
                                  {QStringLiteral("Receive_date"), received}});
    receipts.setFiltered(true);
    // FJobStarted is set before close(), so FormClose skips its deletion for the accepted job.
    if (!receipts.isEmpty()) {
        frmMain->FBagReceived = QStringLiteral("0");
        frmMain->FBagCounted = QStringLiteral("0");
        DmQ740->startNewTextFile();
        frmMain->FJobStarted = true;
        close();
        return;
    }
    // No matching receipts: the warning is shown, the list is shown, and the dialog stays open for
    // corrected dates with FJobStarted still false.
    plat::ShowWarning(QStringLiteral("ระบุวันที่ Service ให้ถูกต้อง\r\nหรือ "
                                     "ตรวจสอบว่าได้ทำรายการรับถุงเงินเข้าถูกต้องหรือไม่"),
                      this);
    frmMain->show_list();
}

void TfrmJobLogin::CancelBtnClick() {
    // Cleared first so that FormClose, run by close(), deletes a finished receipt.
    if (frmMain)
        frmMain->FJobStarted = false;
    close();
    if (frmMain)
        frmMain->show_list();
}

void TfrmJobLogin::done(int result) {
    // m_closed makes FormClose run only once, even if done() is reached again.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmJobLogin::FormClose() {
    // An accepted job deletes this receipt in the commit that starts it (TfrmMain::storeStartedJob).
    if (!frmMain || !frmMain->FJobStarted)
        delete_first_finished();
    if (frmJobLogin == this)
        frmJobLogin = nullptr;
}
