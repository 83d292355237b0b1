#include "shell/UJobLogin.h"

#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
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

TfrmJobLogin* frmJobLogin = nullptr;

namespace {

const QString kFinish = QStringLiteral("finish");
const QString kNotFinish = QStringLiteral("not finish");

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

// A date picker that takes a date typed as day, month and year ("05/01/2024", "05012024", "5/1/2024"), as
// well as the arrows and the calendar. The stock editor checks every key against the section under the cursor
// and drops keys that leave it invalid for a moment (typing "31" over a February day, or typing into a day
// that is not selected), so typed dates often did not take. Here the typed parts are collected and the date
// is set as soon as they make a valid one; parts not typed keep the picker's current values.
class TypedDateEdit : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        // Coming in by keyboard, typing starts with the day; a click starts at the part clicked.
        m_part = -1;
        m_fromDay = event->reason() != Qt::MouseFocusReason;
        QDateEdit::focusInEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_part = -1;
        m_fromDay = false;
        QDateEdit::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const QString key = event->text();
        const bool digit = key.size() == 1 && key.at(0).isDigit();
        const bool separator = key == QLatin1String("/") || key == QLatin1String(".") || key == QLatin1String("-");
        if (!digit && !separator) {
            // Arrows, Home, End, Tab and the rest work as always, and end the typed date.
            m_part = -1;
            m_fromDay = false;
            QDateEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        if (m_part < 0) {
            m_part = m_fromDay ? 0 : qBound(0, currentSectionIndex(), 2);
            for (QString& typed : m_typed)
                typed.clear();
        }
        if (m_part > 2)
            return; // day, month and year are complete: further keys are ignored until the next start
        if (separator) {
            if (!m_typed[m_part].isEmpty() && m_part < 2)
                ++m_part;
        } else {
            m_typed[m_part] += key;
            if (m_typed[m_part].size() == (m_part == 2 ? 4 : 2))
                ++m_part;
        }
        const QDate shown = date();
        const int day = m_typed[0].isEmpty() ? shown.day() : m_typed[0].toInt();
        const int month = m_typed[1].isEmpty() ? shown.month() : m_typed[1].toInt();
        const int year = m_typed[2].size() == 4 ? m_typed[2].toInt() : shown.year();
        const QDate typed(year, month, day);
        const int part = m_part;
        if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate() && typed != shown)
            setDate(typed);
        m_part = part;
        setCurrentSectionIndex(qMin(m_part, 2));
    }

private:
    int m_part = -1; // the part being typed: 0 day, 1 month, 2 year, 3 done; -1 before the first key
    bool m_fromDay = true;
    QString m_typed[3];
};

QDateEdit* datePicker(const QString& name, QWidget* parent) {
    auto* d = new TypedDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TfrmJobLogin::TfrmJobLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmJobLogin"));
    setWindowTitle(QStringLiteral("JobLogin"));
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
    grid->addWidget(new QLabel(QStringLiteral("วันที่ Service"), this), 2, 0);
    grid->addWidget(Edt_PICK_Date, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("วันที่รับถุง"), this), 3, 0);
    grid->addWidget(Edt_Recive_Date, 3, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addStretch(1);

    OkBtn = new QPushButton(QIcon(buttonGlyph(true)), QStringLiteral("ปฎิบัติงาน"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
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

    TbBag = new plat::Table(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"), this);
    TbBag->open();

    connect(Edt_OPT_ID, &DropDownComboBox::dropDown, this, &TfrmJobLogin::Edt_OPT_IDDropDown);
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
    if (event->spontaneous())
        return;
    FormShow();
}

void TfrmJobLogin::FormShow() {
    // Only an accepted OK may leave a started job for the caller.
    if (frmMain)
        frmMain->FJobStarted = false;
    set_today();
    delete_first_finished();
    Edt_OPT_ID->setFocus();
}

void TfrmJobLogin::set_today() {
    const QDate today = plat::Clock::today();
    Edt_PICK_Date->setDate(today);
    Edt_Recive_Date->setDate(today);
}

void TfrmJobLogin::delete_first_finished() {
    // Other cursors post to the same table; see what is there now.
    TbBag->refresh();
    if (TbBag->locate(QStringLiteral("Status"), {kFinish}, plat::loCaseInsensitive))
        TbBag->deleteRecord();
}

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
    Edt_OPT_ID->setCurrentIndex(-1);
    Edt_OPT_ID->setEditText(typed);
}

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
    ovex::edition().jobStartOkClicked(*this);
    const QString service = plat::dateText(Edt_PICK_Date->date());
    const QString received = plat::dateText(Edt_Recive_Date->date());
    const QString id = Edt_OPT_ID->currentText();
    const QString name = Edt_Name->text();

    DmQ740->FOperatorID = id;
    DmQ740->FOperatorName = name;
    DmQ740->FPickupDate = service;
    DmQ740->FReceiveDate = received;
    DmQ740->FJobPickupDate = service;
    DmQ740->FJobReceiveDate = received;

    frmMain->FServiceDate = service;
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: ") + name);
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: ") + id);
    frmMain->disp_receive_date->setCaption(ovex::edition().servicePrefix() + service);

    plat::Table* bag = DmQ740->TbBag;
    bag->setFiltered(false);
    // Receipts are written through other cursors too (the bag receipt window, the count pipeline).
    bag->refresh();
    bag->setFilterConditions({{QStringLiteral("Pickup_date"), service},
                              {QStringLiteral("status"), kNotFinish},
                              {QStringLiteral("Receive_date"), received}});
    bag->setFiltered(true);
    if (!bag->isEmpty()) {
        frmMain->FBagReceived = QStringLiteral("0");
        frmMain->FBagCounted = QStringLiteral("0");
        DmQ740->FNewTextFile = true;
        frmMain->FJobStarted = true;
        close();
        return;
    }
    plat::ShowWarning(QStringLiteral("ระบุวันที่ Service ให้ถูกต้อง\r\nหรือ "
                                     "ตรวจสอบว่าได้ทำรายการรับถุงเงินเข้าถูกต้องหรือไม่"),
                      this);
    bag->setFiltered(false);
    frmMain->show_list();
}

void TfrmJobLogin::CancelBtnClick() {
    if (frmMain)
        frmMain->FJobStarted = false;
    close();
    DmQ740->TbBag->setFiltered(false);
    if (frmMain)
        frmMain->show_list();
}

void TfrmJobLogin::done(int result) {
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmJobLogin::FormClose() {
    delete_first_finished();
    if (frmJobLogin == this)
        frmJobLogin = nullptr;
}
