/*
 * Builds the screen resolution window: an editable list of fixed display modes, a field showing
 * the mode the main window recorded at start-up, and three buttons. Choosing or typing an entry
 * sets FResolutionIndex through cb_refresh_rateChange. The apply button looks that index up again
 * in resolutionEntries() and passes its size to the main window's DisplaySettings, while the
 * restore button passes the start-up width and height. The list's text and the size table come
 * from one function, so their indexes agree.
 */
#include "shell/urefresh_rate.h"

#include "shell/uMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// Rebuilt on every call; the list's items and the apply button's lookup both come from here, so
// adding or moving an entry changes both together.
QList<ResolutionEntry> resolutionEntries() {
    return {
        {QStringLiteral("1024 by 768 pixels"), QSize(1024, 768)},
        {QStringLiteral("1280 by 600 pixels"), QSize(1280, 600)},
        {QStringLiteral("1280 by 720 pixels"), QSize(1280, 720)},
        {QStringLiteral("1280 by 768 pixels"), QSize(1280, 768)},
        {QStringLiteral("1280 by 800 pixels "), QSize(1280, 800)},
        {QString(), QSize()},
    };
}

// With no main window given, the global frmMain is used; it may still be null, so every handler
// checks m_main.
Tfrmrefresh_rate::Tfrmrefresh_rate(QWidget* parent, TfrmMain* main) : QDialog(parent), m_main(main ? main : frmMain) {
    setObjectName(QStringLiteral("frmrefresh_rate"));
    setWindowTitle(QStringLiteral("ปรับค่าความละเอียดจอภาพ"));

    Label1 = new QLabel(QStringLiteral("ความละเอียดก่อนปรับ"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    cb_refresh_rate = new QComboBox(this);
    cb_refresh_rate->setObjectName(QStringLiteral("cb_refresh_rate"));
    cb_refresh_rate->setEditable(true);
    // Typed text that matches no entry is never added, which keeps the list's indexes equal to
    // those of resolutionEntries().
    cb_refresh_rate->setInsertPolicy(QComboBox::NoInsert);
    for (const ResolutionEntry& e : resolutionEntries())
        cb_refresh_rate->addItem(e.text);
    // The list shows no entry until one is chosen; the chosen index still starts at the first mode.
    cb_refresh_rate->setCurrentIndex(-1);
    btn_refresh_rate = new QPushButton(QStringLiteral("ปรับความละเอียด"), this);
    btn_refresh_rate->setObjectName(QStringLiteral("btn_refresh_rate"));
    Button1 = new QPushButton(QStringLiteral("คืนค่าความละเอียด"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Exit"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // None of them becomes the dialog's default, so Enter pressed while typing in the list is not
    // taken as a click.
    for (QPushButton* b : {btn_refresh_rate, Button1, Button2})
        b->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Edit1, 0, 1);
    layout->addWidget(cb_refresh_rate, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_refresh_rate);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons, 2, 0, 1, 2);

    // Typing in the list's edit picks the entry of that text, or none.
    connect(cb_refresh_rate, &QComboBox::currentIndexChanged, this, &Tfrmrefresh_rate::cb_refresh_rateChange);
    // One selection can fire both signals; the handler only reads the list's present state, so
    // running it twice gives the same index.
    connect(cb_refresh_rate, &QComboBox::editTextChanged, this, &Tfrmrefresh_rate::cb_refresh_rateChange);
    connect(btn_refresh_rate, &QPushButton::clicked, this, &Tfrmrefresh_rate::btn_refresh_rateClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrmrefresh_rate::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrmrefresh_rate::Button2Click);

    FormCreate();
    // Apply pressed before any choice therefore sends entry 0, 1024 by 768.
    FResolutionIndex = 0;

    adjustSize();
    // Centres the window in the primary screen's free area; with no screen it stays where it was
    // placed.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrmrefresh_rate::FormCreate() {
    // Shows the start-up mode as text, for example "1920 by 1080"; nothing else writes this field.
    if (m_main)
        Edit1->setText(QStringLiteral("%1 by %2").arg(m_main->FStartWidth).arg(m_main->FStartHeight));
}

void Tfrmrefresh_rate::cb_refresh_rateChange() {
    const QString text = cb_refresh_rate->currentText();
    const int current = cb_refresh_rate->currentIndex();
    // The current item wins when its text matches the edit. Otherwise a case-insensitive
    // whole-text search is used, so "1280 BY 720 PIXELS" gives 2, unknown text gives -1, and empty
    // text finds the blank last entry.
    if (current >= 0 && cb_refresh_rate->itemText(current) == text)
        FResolutionIndex = current;
    else
        FResolutionIndex = cb_refresh_rate->findText(text, Qt::MatchFixedString);
}

void Tfrmrefresh_rate::btn_refresh_rateClick() {
    const QList<ResolutionEntry> entries = resolutionEntries();
    // -1 from an unmatched text, or no main window, applies nothing.
    if (!m_main || FResolutionIndex < 0 || FResolutionIndex >= entries.size())
        return;
    const QSize size = entries.at(FResolutionIndex).size;
    // The blank last entry has an empty size and applies nothing.
    if (size.isEmpty())
        return;
    // Always 32 bits per pixel, and the refresh rate the screen had at start-up.
    m_main->DisplaySettings(32, size.width(), size.height(), m_main->FStartRefresh);
}

void Tfrmrefresh_rate::Button1Click() {
    if (m_main)
        m_main->DisplaySettings(32, m_main->FStartWidth, m_main->FStartHeight, m_main->FStartRefresh);
}

void Tfrmrefresh_rate::Button2Click() {
    // Closing the dialog rejects it, which ends the exec() in openRefreshRateWindow.
    close();
}

void openRefreshRateWindow(QWidget* parent) {
    // Lives on the stack and is destroyed when exec() returns.
    Tfrmrefresh_rate window(parent);
    window.exec();
}
