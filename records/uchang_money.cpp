#include "records/uchang_money.h"

#include "core/CountLimits.h"
#include "core/RoomStock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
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

Tchang_money::Tchang_money(plat::DataSet* archiveTable, QWidget* parent)
    : StockChangeDialog(parent), m_archive(archiveTable) {
    setObjectName(QStringLiteral("chang_money"));
    setWindowTitle(QStringLiteral("chang_money"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(587, 274);

    setLayout(createCounts(QString(), QStringLiteral("save"), true));
    connect(Btn_Save, &QPushButton::clicked, this, &Tchang_money::Btn_SaveClick);

    FormShow();
}

Tchang_money::~Tchang_money() = default;

void Tchang_money::FormShow() {
    for (int i = 0; i < 9; ++i) {
        m_old.n[i] = storedCount(m_archive, i);
        countEdit(i)->setText(QString::number(m_old.n[i]));
    }
    edt_C1->setFocus();
}

void Tchang_money::Btn_SaveClick() {
    // Every field is converted before anything is written, so a wrong entry leaves row and stock untouched.
    const ArchiveCounts counts = typedCounts();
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
        }
    }
    return StockChangeDialog::eventFilter(watched, event);
}

void openChangeMoneyWindow(plat::DataSet* archiveTable, QWidget* parent) {
    if (!archiveTable || !archiveTable->active() || archiveTable->isEmpty())
        return;
    auto* window = new Tchang_money(archiveTable, parent);
    if (QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->exec();
}
