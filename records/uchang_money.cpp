#include "records/uchang_money.h"

#include "core/CountLimits.h"
#include "core/WriteFailure.h"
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

ovex::ArchiveRowStored correctArchivedRow(plat::DataSet* archiveTable, plat::Table* stock,
                                          const ovex::BoothCounts& newCounts, QString* reason) {
    ovex::ArchiveRowChange change;
    change.table = archiveTable->writtenTable();
    change.row = archiveTable->currentRowid();
    if (change.table.isEmpty() || change.row < 0)
        throw plat::EDatabaseError(QStringLiteral("There is no archived row to correct"));
    change.boothId = archiveTable->fieldByName(QStringLiteral("BoothID")).asString();
    change.counts = newCounts;
    // The difference moves the stored stock (other windows and programs write it too) in the commit that holds the
    // row's change as still to be written; the row follows it.
    const ovex::ArchiveRowStored stored = ovex::changeArchiveRow(change, reason);
    // Stored: what only shows it may fail now without undoing it.
    try {
        archiveTable->refresh();
        if (stock->active())
            stock->refresh();
        else
            stock->open();
    } catch (...) {
    }
    return stored;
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
    const QString booth = m_archive->fieldByName(QStringLiteral("BoothID")).asString();
    // What an earlier save left to write in the archive comes first: it may be this very row.
    if (!writeRowsLeftDue(ovex::WriteAction::ArchiveCorrection, booth))
        return;
    QString reason;
    ovex::ArchiveRowStored stored = ovex::ArchiveRowStored::Whole;
    try {
        stored = correctArchivedRow(m_archive, TbMoney_in_room, counts, &reason);
    } catch (...) {
        // Nothing stored: the window stays open with what was typed.
        ovex::tellWriteFailure(ovex::WriteAction::ArchiveCorrection, booth, this);
        return;
    }
    if (stored == ovex::ArchiveRowStored::RowDue)
        plat::ShowError(ovex::writeFailureMessage(ovex::WriteAction::ArchiveRowDue, reason, booth), this);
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
