#include "records/uchang_money.h"

#include "core/CountLimits.h"
#include "core/RoomStock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

const char* const kCountFields[9] = {"Coin1", "Coin2", "Coin5", "Coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"};

// A count of a row that holds no value is taken as none counted, so such a row can still be corrected.
int storedCount(plat::DataSet* table, int i) {
    const plat::Field field = table->fieldByName(QLatin1String(kCountFields[i]));
    if (field.asString().trimmed().isEmpty())
        return 0;
    return field.asInteger();
}

} // namespace

int ArchiveCounts::coinValue() const {
    return n[0] + 2 * n[1] + 5 * n[2] + 10 * n[3];
}

int ArchiveCounts::noteValue() const {
    return 20 * n[4] + 50 * n[5] + 100 * n[6] + 500 * n[7] + 1000 * n[8];
}

QString ArchiveCounts::refusal() const {
    ovex::BoothCounts checked;
    for (int i = 0; i < 9; ++i)
        checked.n[i] = n[i];
    return ovex::countsRefusal(checked);
}

const char* archiveCountField(int i) {
    return kCountFields[i];
}

void correctArchivedRow(plat::DataSet* archiveTable, plat::Table* stock, const ArchiveCounts& oldCounts,
                        const ArchiveCounts& newCounts) {
    qint64 diff[9];
    for (int i = 0; i < 9; ++i)
        diff[i] = qint64(newCounts.n[i]) - oldCounts.n[i];

    // The difference moves the stored stock (other windows and programs write it too); the stock's transaction
    // commits only once the archived row is rewritten.
    plat::Transaction transaction(plat::kMainAlias);
    ovex::addToRoomStock(
        ovex::stockChangeOfCounts(diff[0], diff[1], diff[2], diff[3], diff[4], diff[5], diff[6], diff[7], diff[8]));

    archiveTable->edit();
    try {
        for (int i = 0; i < 9; ++i)
            archiveTable->fieldByName(QLatin1String(kCountFields[i])).setAsInteger(newCounts.n[i]);
        archiveTable->fieldByName(QStringLiteral("AmountCoin")).setAsInteger(newCounts.coinValue());
        archiveTable->fieldByName(QStringLiteral("AmountBN")).setAsInteger(newCounts.noteValue());
        archiveTable->fieldByName(QStringLiteral("Total")).setAsInteger(newCounts.coinValue() + newCounts.noteValue());
        archiveTable->postAndRefresh();
    } catch (...) {
        archiveTable->cancel();
        throw;
    }
    transaction.commit();

    if (stock->active())
        stock->refresh();
    else
        stock->open();
}

Tchang_money::Tchang_money(plat::DataSet* archiveTable, QWidget* parent) : QDialog(parent), m_archive(archiveTable) {
    setObjectName(QStringLiteral("chang_money"));
    setWindowTitle(QStringLiteral("chang_money"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(587, 274);

    TbMoney_in_room = new plat::Table(plat::kMainAlias, QStringLiteral("tbMoney_in_room"), this);
    TbMoney_in_room->open();

    auto* layout = new QGridLayout(this);
    auto heading = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(QStringLiteral("background-color: rgb(166, 202, 240);"));
        return label;
    };
    layout->addWidget(heading(QStringLiteral(" เหรียญ(เหรียญ) ")), 0, 0, 1, 2);
    layout->addWidget(heading(QStringLiteral(" ธนบัตร(ใบ) ")), 0, 2, 1, 2);
    const char* const names[9] = {"edt_C1",   "edt_C2",    "edt_C5",    "edt_C10",   "edt_BN20",
                                  "edt_BN50", "edt_BN100", "edt_BN500", "edt_BN1000"};
    const char* const labels[9] = {" 1 บาท",  " 2 บาท",   " 5 บาท",   " 10 บาท",  " 20 บาท",
                                   " 50 บาท", " 100 บาท", " 500 บาท", " 1000 บาท"};
    QLineEdit** edits[9] = {&edt_C1,   &edt_C2,    &edt_C5,    &edt_C10,   &edt_BN20,
                            &edt_BN50, &edt_BN100, &edt_BN500, &edt_BN1000};
    for (int i = 0; i < 9; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setStyleSheet(QStringLiteral("background-color: rgb(255, 251, 240);"));
        edit->installEventFilter(this);
        *edits[i] = edit;
        const int column = i < 4 ? 0 : 2;
        const int row = 1 + (i < 4 ? i : i - 4);
        layout->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), row, column);
        layout->addWidget(edit, row, column + 1);
    }
    Btn_Save = new QPushButton(QStringLiteral("save"), this);
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    Btn_Save->setAutoDefault(false);
    Btn_Save->installEventFilter(this);
    layout->addWidget(Btn_Save, 6, 3);
    connect(Btn_Save, &QPushButton::clicked, this, &Tchang_money::Btn_SaveClick);

    FormShow();
}

Tchang_money::~Tchang_money() = default;

QLineEdit* Tchang_money::countEdit(int i) const {
    QLineEdit* const edits[9] = {edt_C1, edt_C2, edt_C5, edt_C10, edt_BN20, edt_BN50, edt_BN100, edt_BN500, edt_BN1000};
    return edits[i];
}

void Tchang_money::FormShow() {
    for (int i = 0; i < 9; ++i) {
        m_old.n[i] = storedCount(m_archive, i);
        countEdit(i)->setText(QString::number(m_old.n[i]));
    }
    edt_C1->setFocus();
}

void Tchang_money::Btn_SaveClick() {
    // Every field is converted before anything is written, so a wrong entry leaves row and stock untouched.
    ArchiveCounts counts;
    for (int i = 0; i < 9; ++i)
        counts.n[i] = plat::StrToInt(countEdit(i)->text());
    const QString refusal = counts.refusal();
    if (!refusal.isEmpty()) {
        plat::ShowWarning(refusal, this);
        return;
    }
    correctArchivedRow(m_archive, TbMoney_in_room, m_old, counts);
    close();
}

bool Tchang_money::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Btn_Save) {
                Btn_SaveClick();
                return true;
            }
            for (int i = 0; i < 9; ++i) {
                if (watched == countEdit(i)) {
                    if (i < 8)
                        countEdit(i + 1)->setFocus();
                    else
                        Btn_Save->setFocus();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void openChangeMoneyWindow(plat::DataSet* archiveTable, QWidget* parent) {
    if (!archiveTable || !archiveTable->active() || archiveTable->isEmpty())
        return;
    auto* window = new Tchang_money(archiveTable, parent);
    if (QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->exec();
}
