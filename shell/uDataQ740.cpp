/*
 * Builds the test input window: four coin-count edits for 1, 2, 5 and 10 baht, each starting at
 * "0", and a Send button. The dialog filters the edits' key presses so that Enter moves c1 to c2
 * to c5 to c10 to Send. Send copies the four texts unchanged into the main window's FTestC fields
 * and accepts. frmDataQ740 is set by the constructor and cleared on destruction.
 */
#include "shell/uDataQ740.h"

#include "shell/uMain.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmDataQ740* frmDataQ740 = nullptr;

TfrmDataQ740::TfrmDataQ740(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDataQ740"));
    setWindowTitle(QStringLiteral("DataQ740"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    // Each caption is paired with the address of its member pointer so the loop can fill c1 to
    // c10. names is indexed by row in the same order.
    const QList<QPair<QString, QLineEdit**>> rows = {{QStringLiteral("1 บาท"), &c1},
                                                     {QStringLiteral("2 บาท"), &c2},
                                                     {QStringLiteral("5 บาท"), &c5},
                                                     {QStringLiteral("10 บาท"), &c10}};
    const QStringList names = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c5"), QStringLiteral("c10")};
    int row = 0;
    for (const auto& r : rows) {
        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(names.at(row));
        edit->setAlignment(Qt::AlignRight);
        // Sends the edit's key presses to eventFilter.
        edit->installEventFilter(this);
        *r.second = edit;
        grid->addWidget(new QLabel(r.first, this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("เหรียญ"), this), row, 2);
        ++row;
    }
    Button1 = new QPushButton(QStringLiteral("Send"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    grid->addWidget(Button1, row, 1);
    connect(Button1, &QPushButton::clicked, this, &TfrmDataQ740::Button1Click);
    // With WA_DeleteOnClose, closing deletes the window and the destructor clears this pointer.
    frmDataQ740 = this;
}

TfrmDataQ740::~TfrmDataQ740() {
    FormClose();
}

void TfrmDataQ740::FormClose() {
    if (frmDataQ740 == this)
        frmDataQ740 = nullptr;
}

// Only Return and keypad Enter are consumed; any other key returns false and reaches the edit.
static bool moveOnEnter(QWidget* next, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    next->setFocus();
    return true;
}

bool TfrmDataQ740::c1KeyPress(int key) {
    return moveOnEnter(c2, key);
}
bool TfrmDataQ740::c2KeyPress(int key) {
    return moveOnEnter(c5, key);
}
bool TfrmDataQ740::c5KeyPress(int key) {
    return moveOnEnter(c10, key);
}
bool TfrmDataQ740::c10KeyPress(int key) {
    return moveOnEnter(Button1, key);
}

// Only key presses on the four edits are routed; every other event goes to the base class.
bool TfrmDataQ740::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == c1)
            return c1KeyPress(key);
        if (watched == c2)
            return c2KeyPress(key);
        if (watched == c5)
            return c5KeyPress(key);
        if (watched == c10)
            return c10KeyPress(key);
    }
    return QDialog::eventFilter(watched, event);
}

// Texts are not checked. Without a main window nothing is stored, but the dialog is still
// accepted.
void TfrmDataQ740::Button1Click() {
    if (frmMain) {
        frmMain->FTestC1 = c1->text();
        frmMain->FTestC2 = c2->text();
        frmMain->FTestC5 = c5->text();
        frmMain->FTestC10 = c10->text();
    }
    accept();
}
