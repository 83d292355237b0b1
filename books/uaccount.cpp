#include "books/uaccount.h"

#include "core/Rollback.h"
#include "core/WriteFailure.h"

#include "core/Edition.h"
#include "core/RoomStock.h"
#include "core/TextFormat.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/SpreadsheetWriter.h"
#include "platform/Timer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

Taccount* account = nullptr;

namespace {

// After a failed write: the window's table drops what it was writing and shows what is stored.
void rereadBooks(plat::Table* table) {
    ovex::rereadAfterRollback({table});
}

constexpr int kRows = 6;
constexpr int kMoneyColumns = 9; // eight coin fields and Total_BN
constexpr int kNotesColumn = 8;
constexpr int kAmountColumn = 9;

int entryNumber(int row, int col) {
    if (col < 8)
        return 1 + 8 * row + col;
    if (col == kNotesColumn)
        return 49 + 2 * row;
    return 50 + 2 * row;
}

// The width a line edit needs to show text whole: the text, the edit's own margins and cursor, and its frame.
int widthToShow(QLineEdit* edit, const QString& text) {
    const QMargins margins = edit->textMargins();
    const int inner = edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + margins.left() + margins.right() + 2;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->fontMetrics().height()), edit)
        .width();
}

// Each typed value is read from its digits only, as a 32-bit whole number.
int entryValue(const QString& text) {
    return plat::StrToInt(convert(text));
}

} // namespace

QString convert(const QString& text) {
    QString digits;
    for (const QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch);
    return digits;
}

QString booksExportStamp(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QStringLiteral("%1-%2-%3_%4-%5-%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

QString booksExportFileName(const QDateTime& moment) {
    return QDir(plat::PlatformSettings::excelFolder()).filePath(booksExportStamp(moment) + QStringLiteral(".xlsx"));
}

QString booksExportSheetName(const QDateTime& moment) {
    return QStringLiteral("ยอดเหรียญ") + booksExportStamp(moment);
}

const QStringList& Taccount::moneyFields() {
    static const QStringList fields = {
        QStringLiteral("C1"),       QStringLiteral("C1_Black"),  QStringLiteral("C2"),
        QStringLiteral("C2_Black"), QStringLiteral("C5"),        QStringLiteral("C5_Black"),
        QStringLiteral("C10"),      QStringLiteral("C10_Black"), QStringLiteral("Total_BN")};
    return fields;
}

Taccount::Taccount(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("account"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ทำรายการเบิก"));
    setWindowState(Qt::WindowMaximized);

    Table1 = new plat::Table(plat::kMainAlias, QStringLiteral("tbMoney_in_room.DB"), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    Table1->open();
    Timer1 = new plat::Timer(1000, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &plat::Timer::timeout, this, &Taccount::Timer1Timer);

    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto makeButton = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("เริ่มทำรายการใหม่"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("แก้ไข"));
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Save"));
    Button5 = makeButton(QStringLiteral("Button5"), QStringLiteral("Export(Excel)"));
    // The reset's caption says what it zeroes.
    Button6 = makeButton(QStringLiteral("Button6"), QStringLiteral("ล้างยอดแลก ฝาก ส่ง และคงเหลือ"));
    Button6->setToolTip(QStringLiteral("ตั้งยอดแลกเหรียญ นำฝากธนาคาร นำส่ง Center และเงินคงเหลือเป็น 0"));
    BtnExit = makeButton(QStringLiteral("BtnExit"), QStringLiteral("ออก"));
    Button1->setEnabled(false);
    buttons->addWidget(Button2);
    buttons->addWidget(Button4);
    buttons->addWidget(Button1);
    buttons->addWidget(Button5);
    buttons->addStretch();
    buttons->addWidget(BtnExit);
    outer->addLayout(buttons);
    auto* second = new QHBoxLayout;
    second->addWidget(Button6);
    second->addStretch();
    outer->addLayout(second);

    connect(Button1, &QPushButton::clicked, this, &Taccount::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Taccount::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &Taccount::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Taccount::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &Taccount::Button6Click);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);

    auto* grid = new QGridLayout;
    const QStringList coins = {QStringLiteral("เหรียญ 1"), QStringLiteral("เหรียญ 2"), QStringLiteral("เหรียญ 5"),
                               QStringLiteral("เหรียญ 10")};
    for (int d = 0; d < 4; ++d) {
        auto* head = new QLabel(coins.at(d), this);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, 1 + 2 * d, 1, 2);
        auto* good = new QLabel(QStringLiteral("เหรียญดี"), this);
        auto* black = new QLabel(QStringLiteral("เหรียญดำ"), this);
        good->setAlignment(Qt::AlignCenter);
        black->setAlignment(Qt::AlignCenter);
        grid->addWidget(good, 1, 1 + 2 * d);
        grid->addWidget(black, 1, 2 + 2 * d);
    }
    auto* notesHead = new QLabel(QStringLiteral("ธนบัตร"), this);
    auto* amountHead = new QLabel(QStringLiteral("Amount"), this);
    notesHead->setAlignment(Qt::AlignCenter);
    amountHead->setAlignment(Qt::AlignCenter);
    grid->addWidget(notesHead, 0, 9, 2, 1);
    grid->addWidget(amountHead, 0, 10, 2, 1);

    const QStringList rowLabels = {QStringLiteral("ยอดเหรียญยกมาต้นวัน"), QStringLiteral("ขายประจำวัน"),
                                   QStringLiteral("แลกเหรียญเป็นธนบัตร"), QStringLiteral("หักนำฝากธนาคาร"),
                                   QStringLiteral("หักนำส่ง Center"),    QStringLiteral("รวมเงินคงเหลือ")};
    for (int k = 0; k < kRows; ++k) {
        grid->addWidget(new QLabel(rowLabels.at(k), this), 2 + k, 0);
        for (int col = 0; col <= kAmountColumn; ++col) {
            const int n = entryNumber(k, col);
            auto* e = new QLineEdit(QStringLiteral("0"), this);
            e->setObjectName(QStringLiteral("Edit%1").arg(n));
            e->setEnabled(false);
            e->setAlignment(Qt::AlignRight);
            // Entries that cannot be typed into are still read: dark text on a light ground, not grey on grey.
            QPalette palette = e->palette();
            palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
            palette.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
            e->setPalette(palette);
            if (k == row_stock || k == row_remaining)
                e->setReadOnly(true);
            m_edits[n] = e;
            grid->addWidget(e, 2 + k, 1 + col);
            // Every change of an entry of rows 1 to 4, typed or set by the window, marks the books as changed.
            if (k >= row_daily_sales && k <= row_sent_to_center)
                connect(e, &QLineEdit::textChanged, this, [this] { FEntriesChanged = true; });
        }
    }
    // Every entry shows a 10-digit value whole, and Edit9, which gets thousands separators, that value with
    // them; so that the window still fits the room's 1024-pixel screen, the gaps between the entries are narrow.
    grid->setHorizontalSpacing(4);
    outer->setContentsMargins(6, 6, 6, 6);
    for (int n = 1; n <= 60; ++n) {
        QLineEdit* e = m_edits[n];
        e->setMinimumWidth(widthToShow(e, n == 9 ? QStringLiteral("0,000,000,000") : QStringLiteral("0000000000")));
    }
    outer->addLayout(grid);
    outer->addStretch();

    m_edits[9]->installEventFilter(this);
    account = this;
}

Taccount::~Taccount() {
    if (account == this)
        account = nullptr;
}

QLineEdit* Taccount::entry(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col > kAmountColumn)
        return nullptr;
    return m_edits[entryNumber(row, col)];
}

QLineEdit* Taccount::editByNumber(int number) const {
    return number >= 1 && number <= 60 ? m_edits[number] : nullptr;
}

void Taccount::gotoRecord(int k) {
    Table1->first();
    Table1->moveBy(k);
}

void Taccount::setTypingEntriesEnabled(bool on) {
    for (int k = row_daily_sales; k <= row_remaining; ++k)
        for (int col = 0; col <= kNotesColumn; ++col)
            entry(k, col)->setEnabled(on);
}

QStringList Taccount::load_coin() {
    // Counts saved while the window is open raise the stock through other datasets.
    Table1->refresh();
    gotoRecord(row_stock);
    QStringList texts;
    for (const QString& f : moneyFields())
        texts.append(Table1->fieldByName(f).asString());
    texts.append(Table1->fieldByName(QStringLiteral("Amount")).asString());
    return texts;
}

void Taccount::show_money_on_disp(const QStringList& stock) {
    for (int col = 0; col <= kAmountColumn; ++col)
        entry(row_stock, col)->setText(stock.value(col));
}

QStringList Taccount::get_money_from_disp() const {
    QStringList texts;
    for (int n = 1; n <= 60; ++n)
        texts.append(m_edits[n]->text());
    return texts;
}

void Taccount::FormShow() {
    show_money_on_disp(load_coin());
}

void Taccount::Button4Click() {
    setTypingEntriesEnabled(true);
    Button1->setEnabled(true);
    show_money_on_disp(load_coin());
}

void Taccount::Button1Click() {
    if (FEntriesChanged) {
        try {
            // The coins taken in for exchange become notes of the same value; black coins are not exchanged.
            qint64 exchanged = 0;
            for (int d = 0; d < 4; ++d)
                exchanged += plat::StrToInt(entry(row_exchange, 2 * d)->text());
            entry(row_exchange, kNotesColumn)->setText(QString::number(exchanged));
            save_data();
        } catch (...) {
            // Nothing was stored: the entries stay open as typed, for the save to be pressed again.
            rereadBooks(Table1);
            ovex::tellWriteFailure(ovex::WriteAction::BooksSave, QString(), this);
            return;
        }
        gotoRecord(row_remaining);
        for (int col = 0; col <= kNotesColumn; ++col)
            entry(row_remaining, col)->setText(Table1->fieldByName(moneyFields().at(col)).asString());
    }
    Button1->setEnabled(false);
    setTypingEntriesEnabled(false);
}

void Taccount::save_data() {
    const QStringList texts = get_money_from_disp();
    // Every typed value is converted before the first write, so a bad entry leaves the books untouched.
    int values[kRows][kMoneyColumns] = {};
    for (int k = row_daily_sales; k <= row_sent_to_center; ++k)
        for (int col = 0; col < kMoneyColumns; ++col)
            values[k][col] = entryValue(texts.at(entryNumber(k, col) - 1));

    // The day's four records and the remaining record computed from them are one commit: the books never hold
    // the day's entries without the remaining money that follows from them.
    plat::Transaction transaction(plat::kMainAlias);
    for (int k = row_daily_sales; k <= row_sent_to_center; ++k) {
        gotoRecord(k);
        Table1->edit();
        for (int col = 0; col < kMoneyColumns; ++col)
            Table1->fieldByName(moneyFields().at(col)).setAsInteger(values[k][col]);
        Table1->postAndRefresh();
    }

    // The stock is taken as stored now, not as shown: counts may have raised it since the window read it.
    qint64 stored[row_remaining][kMoneyColumns] = {};
    for (int k = row_stock; k < row_remaining; ++k) {
        gotoRecord(k);
        for (int col = 0; col < kMoneyColumns; ++col)
            stored[k][col] = Table1->fieldByName(moneyFields().at(col)).asInteger();
    }
    qint64 remaining[kMoneyColumns] = {};
    for (int col = 0; col < kMoneyColumns; ++col) {
        const qint64 moved = col == kNotesColumn ? stored[row_exchange][col] : -stored[row_exchange][col];
        remaining[col] = stored[row_stock][col] + stored[row_daily_sales][col] + moved - stored[row_bank_deposit][col] -
                         stored[row_sent_to_center][col];
    }
    gotoRecord(row_remaining);
    Table1->edit();
    try {
        for (int col = 0; col < kMoneyColumns; ++col)
            Table1->fieldByName(moneyFields().at(col)).setValue(remaining[col]);
    } catch (...) {
        // A total that does not fit its field is refused: none of the remaining record is written, not even by
        // the next move of the table.
        Table1->cancel();
        throw;
    }
    Table1->postAndRefresh();
    transaction.commit();

    m_stockAtSave.clear();
    for (int col = 0; col < 8; ++col)
        m_stockAtSave.append(stored[row_stock][col]);
    Timer1->start();
}

void Taccount::Timer1Timer() {
    Timer1->stop();
    Table1->refresh();
    for (int k = row_stock; k <= row_remaining; ++k) {
        gotoRecord(k);
        qint64 sum = 0;
        for (const QString& f : moneyFields())
            sum += Table1->fieldByName(f).asInteger();
        entry(k, kAmountColumn)->setText(QString::number(sum));
    }
}

void Taccount::carryRemainingCoins() {
    // Written into the stored stock record, not through this window's copy of it: counts raise it meanwhile.
    // Only what this window saved is carried, with what was counted since: a window closed without a save leaves
    // the stock as it was.
    if (m_stockAtSave.isEmpty())
        return;
    ovex::carryRemainingCoinsIntoStock(&m_stockAtSave);
    m_stockAtSave.clear();
    Table1->refresh();
}

void Taccount::Button2Click() {
    // The carry-over and the remaining record zeroed are one commit: pressed again after a failure, the new day
    // is done once, and coins counted meanwhile stay in the stock.
    try {
        ovex::carryRemainingCoinsIntoStock(nullptr, true);
    } catch (...) {
        rereadBooks(Table1);
        ovex::tellWriteFailure(ovex::WriteAction::BooksNewDay, QString(), this);
        return;
    }
    // The remaining record is 0 now: nothing is left for a close to carry.
    m_stockAtSave.clear();
    Table1->refresh();
    Button1->setEnabled(true);
    show_money_on_disp(load_coin());
    setTypingEntriesEnabled(true);
    for (int k = row_daily_sales; k <= row_remaining; ++k)
        for (int col = 0; col <= kNotesColumn; ++col)
            entry(k, col)->setText(QStringLiteral("0"));
}

void Taccount::Button6Click() {
    try {
        plat::Transaction transaction(plat::kMainAlias);
        Table1->refresh();
        Table1->last();
        Table1->edit();
        for (const QString& f : moneyFields())
            Table1->fieldByName(f).setAsInteger(0);
        Table1->fieldByName(QStringLiteral("Amount")).setAsString(QStringLiteral("0"));
        Table1->postAndRefresh();
        for (int k = row_exchange; k <= row_sent_to_center; ++k) {
            gotoRecord(k);
            Table1->edit();
            for (int col = 0; col < 8; ++col)
                Table1->fieldByName(moneyFields().at(col)).setAsInteger(0);
            Table1->postAndRefresh();
        }
        transaction.commit();
    } catch (...) {
        rereadBooks(Table1);
        ovex::tellWriteFailure(ovex::WriteAction::BooksReset, QString(), this);
        return;
    }
    // The remaining record is 0 now: nothing is left for a close to carry.
    m_stockAtSave.clear();
}

void Taccount::Button5Click() {
    const QDateTime moment = plat::Clock::now();
    Table1->refresh();
    const QString path = booksExportFileName(moment);
    plat::writeDataSetWorkbook(*Table1, path, booksExportSheetName(moment), QColor(255, 255, 0));
    plat::ShowInformation(QStringLiteral("ส่งออกข้อมูลเป็นไฟล์ Excel แล้ว:\n%1")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                          this);
}

void Taccount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Taccount::closeEvent(QCloseEvent* event) {
    if (ovex::edition().booksCarryRemainingOnClose()) {
        try {
            carryRemainingCoins();
        } catch (...) {
            rereadBooks(Table1);
            ovex::tellWriteFailure(ovex::WriteAction::BooksClose, QString(), this);
            event->ignore();
            return;
        }
    }
    Timer1->stop();
    QDialog::closeEvent(event);
}

void Taccount::keyPressEvent(QKeyEvent* event) {
    // Esc closes the window as its close box does (a dialog's own Esc would hide it without its closing steps).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Taccount::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edits[9] && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_edits[9]->setText(FillComma(m_edits[9]->text()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void openBooksWindow(QWidget* parent) {
    auto* w = new Taccount(parent);
    w->setWindowState(Qt::WindowMaximized);
    w->exec();
}
