#include "shell/uInsert_BN.h"

#include "core/CountLimits.h"
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "shell/uMain.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

TInsert_BN* Insert_BN = nullptr;

namespace {

const QColor kCream(255, 251, 240);

QLineEdit* noteEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(90);
    return edit;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

} // namespace

TInsert_BN::TInsert_BN(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Insert_BN"));
    setWindowTitle(QStringLiteral("จำนวนธนบัตร(ฉบับ)"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCream);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    Label13 = new QLabel(this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label14 = new QLabel(this);
    Label14->setObjectName(QStringLiteral("Label14"));
    QFont strong = Label13->font();
    strong.setBold(true);
    Label13->setFont(strong);
    Label14->setFont(strong);
    grid->addWidget(caption(QStringLiteral("Route Name"), this), 0, 0);
    grid->addWidget(Label13, 0, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("หมายเลขถุง"), this), 1, 0);
    grid->addWidget(Label14, 1, 1, 1, 2);

    EdtBN20 = noteEdit(QStringLiteral("EdtBN20"), this);
    EdtBN50 = noteEdit(QStringLiteral("EdtBN50"), this);
    EdtBN100 = noteEdit(QStringLiteral("EdtBN100"), this);
    EdtBN500 = noteEdit(QStringLiteral("EdtBN500"), this);
    EdtBN1000 = noteEdit(QStringLiteral("EdtBN1000"), this);
    const QList<QPair<QString, QLineEdit*>> rows = {{QStringLiteral("20 บาท"), EdtBN20},
                                                    {QStringLiteral("50 บาท"), EdtBN50},
                                                    {QStringLiteral("100 บาท"), EdtBN100},
                                                    {QStringLiteral("500 บาท"), EdtBN500},
                                                    {QStringLiteral("1000 บาท"), EdtBN1000}};
    int row = 2;
    for (const auto& r : rows) {
        grid->addWidget(caption(r.first, this), row, 0);
        grid->addWidget(r.second, row, 1);
        grid->addWidget(caption(QStringLiteral("ฉบับ"), this), row, 2);
        r.second->installEventFilter(this);
        ++row;
    }

    Btnsave = new QPushButton(QStringLiteral("ตกลง"), this);
    Btnsave->setObjectName(QStringLiteral("Btnsave"));
    Btnsave->setMinimumWidth(90);
    grid->addWidget(Btnsave, row, 1);
    connect(Btnsave, &QPushButton::clicked, this, [this] {
        // The conversion error of a typed count is shown here and the dialog stays open.
        try {
            BtnsaveClick();
        } catch (...) {
            plat::handleException();
        }
    });

    setTabOrder(EdtBN20, EdtBN50);
    setTabOrder(EdtBN50, EdtBN100);
    setTabOrder(EdtBN100, EdtBN500);
    setTabOrder(EdtBN500, EdtBN1000);
    setTabOrder(EdtBN1000, Btnsave);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

TInsert_BN::~TInsert_BN() {
    if (Insert_BN == this)
        Insert_BN = nullptr;
}

void TInsert_BN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // The count pipeline keeps one dialog and shows it for every count.
        Insert_BN = this;
        FormShow();
    }
}

void TInsert_BN::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && Insert_BN == this)
        Insert_BN = nullptr;
}

namespace {

// The edit's whole text is selected, so that what is typed replaces the count it shows.
void focusCount(QWidget* widget) {
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
}

// What setText() leaves: the text with no history, nothing selected, the cursor at its end. Setting an edit that
// is already so costs a count a good deal of redrawing for nothing.
void showCount(QLineEdit* edit, const QString& text) {
    if (edit->text() == text && !edit->isModified() && !edit->isUndoAvailable() && !edit->isRedoAvailable() &&
        !edit->hasSelectedText() && edit->cursorPosition() == text.size())
        return;
    edit->setText(text);
}

} // namespace

void TInsert_BN::prepare() {
    ensurePolished();
    create();
    // The size was fixed after the constructor's layout: laid out again at the fixed size, as showing would.
    layout()->invalidate();
    layout()->activate();
    // A label of fixed size does not lay its window out again when its text changes.
    m_routeLabelSize = Label13->size();
    m_boothLabelSize = Label14->size();
    Label13->setFixedSize(m_routeLabelSize);
    Label14->setFixedSize(m_boothLabelSize);
}

void TInsert_BN::showLabelTexts(const QString& route, const QString& booth) {
    Label13->setText(route);
    Label14->setText(booth);
    if (m_routeLabelSize.isEmpty())
        return;
    // A text wider than its label moves the columns of both: then both get the room the layout gives them, as
    // they would without the kept sizes.
    const auto fits = [](const QLabel* label, const QSize& kept) {
        // A plain line well inside the width fits without laying the text out (what sizeHint() does).
        const QString& text = label->text();
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')) &&
            label->fontMetrics().horizontalAdvance(text) + 8 <=
                kept.width() - label->contentsMargins().left() - label->contentsMargins().right())
            return true;
        const QSize wanted = label->sizeHint();
        return wanted.width() <= kept.width() && wanted.height() <= kept.height();
    };
    const bool keep = fits(Label13, m_routeLabelSize) && fits(Label14, m_boothLabelSize);
    const bool kept = Label13->maximumSize() == m_routeLabelSize;
    if (keep && !kept) {
        Label13->setFixedSize(m_routeLabelSize);
        Label14->setFixedSize(m_boothLabelSize);
    } else if (!keep && kept) {
        for (QLabel* label : {Label13, Label14}) {
            label->setMinimumSize(0, 0);
            label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
}

void TInsert_BN::FormShow() {
    // The dialog's own area is centred, the same at every count: move() would place the frame instead once the
    // window has been shown, and the dialog would stand lower from the second count on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
    showLabelTexts(frmMain ? frmMain->edt_RouteName->text() : QString(), DmQ740 ? DmQ740->FBoothID : QString());
    // The edits show the counts already received for this booth (the keypad's, or 0), so that "ตกลง" keeps
    // them unless the operator types others.
    const qint64 counts[5] = {DmQ740 ? DmQ740->FBN20 : 0, DmQ740 ? DmQ740->FBN50 : 0, DmQ740 ? DmQ740->FBN100 : 0,
                              DmQ740 ? DmQ740->FBN500 : 0, DmQ740 ? DmQ740->FBN1000 : 0};
    QLineEdit* const edits[5] = {EdtBN20, EdtBN50, EdtBN100, EdtBN500, EdtBN1000};
    for (int i = 0; i < 5; ++i)
        showCount(edits[i], QString::number(counts[i]));
    focusCount(EdtBN20);
}

bool TInsert_BN::editKeyPress(QWidget* next, int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusCount(next);
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (ovex::edition().banknoteEscapeCloses())
            reject(); // nothing stored: the counts stay as the keypad left them
        return true;
    }
    return false;
}

bool TInsert_BN::EdtBN20KeyPress(int key) {
    return editKeyPress(EdtBN50, key);
}
bool TInsert_BN::EdtBN50KeyPress(int key) {
    return editKeyPress(EdtBN100, key);
}
bool TInsert_BN::EdtBN100KeyPress(int key) {
    return editKeyPress(EdtBN500, key);
}
bool TInsert_BN::EdtBN500KeyPress(int key) {
    return editKeyPress(EdtBN1000, key);
}
bool TInsert_BN::EdtBN1000KeyPress(int key) {
    return editKeyPress(Btnsave, key);
}

bool TInsert_BN::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == EdtBN20)
            return EdtBN20KeyPress(key);
        if (watched == EdtBN50)
            return EdtBN50KeyPress(key);
        if (watched == EdtBN100)
            return EdtBN100KeyPress(key);
        if (watched == EdtBN500)
            return EdtBN500KeyPress(key);
        if (watched == EdtBN1000)
            return EdtBN1000KeyPress(key);
    }
    return QDialog::eventFilter(watched, event);
}

void TInsert_BN::keyPressEvent(QKeyEvent* event) {
    // Escape on the button reaches the dialog itself, not the edits' handler.
    if (event->key() == Qt::Key_Escape && !ovex::edition().banknoteEscapeCloses()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInsert_BN::done(int result) {
    setResult(result);
    hide(); // ends exec()'s loop as closing would
    if (result == Accepted)
        emit accepted();
    else if (result == Rejected)
        emit rejected();
    emit finished(result);
}

void TInsert_BN::BtnsaveClick() {
    // Each count is stored as soon as it converts, so a bad entry leaves the earlier ones stored.
    const QList<QPair<QLineEdit*, qint64*>> fields = {{EdtBN20, &DmQ740->FBN20},
                                                      {EdtBN50, &DmQ740->FBN50},
                                                      {EdtBN100, &DmQ740->FBN100},
                                                      {EdtBN500, &DmQ740->FBN500},
                                                      {EdtBN1000, &DmQ740->FBN1000}};
    for (int i = 0; i < int(fields.size()); ++i) {
        const auto& f = fields.at(i);
        if (f.first->text().isEmpty())
            continue;
        const qint64 count = ovex::countFromText(f.first->text());
        // A count no bag can hold is a typing slip: said at once, with the dialog still open to mend it.
        ovex::BoothCounts one;
        one.n[ovex::kBN20 + i] = count;
        const QString refusal = ovex::countsRefusal(one);
        if (!refusal.isEmpty()) {
            plat::ShowWarning(refusal, this);
            f.first->setFocus();
            return;
        }
        *f.second = count;
    }
    accept();
}
