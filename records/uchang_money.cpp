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

// A count of a row that holds no value is taken as none counted, so such a row can still be corrected.
int storedCount(plat::DataSet* table, int i) {
    const plat::Field field = table->fieldByName(QLatin1String(ovex::kCountField[i]));
    if (field.asString().trimmed().isEmpty())
        return 0;
    return field.asInteger();
}

} // namespace

void correctArchivedRow(plat::DataSet* archiveTable, plat::Table* stock, const ovex::BoothCounts& oldCounts,
                        const ovex::BoothCounts& newCounts) {
    // The difference moves the stored stock (other windows and programs write it too); the stock's transaction
    // commits only once the archived row is rewritten.
    plat::Transaction transaction(plat::kMainAlias);
    ovex::addToRoomStock(ovex::stockChangeOfCounts(newCounts.minus(oldCounts)));

    archiveTable->edit();
    try {
        for (int i = 0; i < ovex::kCountKinds; ++i)
            archiveTable->fieldByName(QLatin1String(ovex::kCountField[i])).setValue(newCounts.n[i]);
        archiveTable->fieldByName(QStringLiteral("AmountCoin")).setValue(newCounts.coinValue());
        archiveTable->fieldByName(QStringLiteral("AmountBN")).setValue(newCounts.noteValue());
        archiveTable->fieldByName(QStringLiteral("Total")).setValue(newCounts.total());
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
    const ovex::BoothCounts counts = typedCounts();
    const QString refusal = ovex::countsRefusal(counts);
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
