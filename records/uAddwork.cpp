#include "records/uAddwork.h"

#include "core/ArchiveRowDue.h"
#include "core/CountLimits.h"
#include "core/MainView.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/uchang_money.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* yellowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: yellow;"));
    return label;
}

} // namespace

TAddWork::TAddWork(plat::DataSet* archiveTable, QWidget* parent) : StockChangeDialog(parent), m_archive(archiveTable) {
    setObjectName(QStringLiteral("AddWork"));
    setWindowTitle(QStringLiteral("เพิ่มรายการ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(Qt::WindowMaximized);

    Tbmapbooth_type = new plat::Table(plat::kMainAlias, QStringLiteral("TbMapeBoothType"), this);
    Tbmapbooth_type->open();

    auto* band = new QWidget(this);
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("background-color: navy; color: white;"));
    auto* bandLayout = new QHBoxLayout(band);
    lb_date = yellowLabel(QString(), band);
    lb_date->setObjectName(QStringLiteral("lb_date"));
    lb_id = yellowLabel(QString(), band);
    lb_id->setObjectName(QStringLiteral("lb_id"));
    lb_name = yellowLabel(QString(), band);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    bandLayout->addWidget(new QLabel(QStringLiteral("วันที่จัดเก็บ"), band));
    bandLayout->addWidget(lb_date);
    bandLayout->addWidget(new QLabel(QStringLiteral("รหัส"), band));
    bandLayout->addWidget(lb_id);
    bandLayout->addWidget(new QLabel(QStringLiteral("ชื่อ"), band));
    bandLayout->addWidget(lb_name);
    bandLayout->addStretch();

    auto* booth = new QGridLayout;
    auto addRow = [&](int row, const QString& caption, QWidget* field) {
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, this);
            label->setStyleSheet(QStringLiteral("background-color: yellow;"));
            booth->addWidget(label, row, 0);
        }
        booth->addWidget(field, row, 1);
    };
    edt_id = new QLineEdit(this);
    edt_id->setObjectName(QStringLiteral("edt_id"));
    edt_route = new QComboBox(this);
    edt_route->setObjectName(QStringLiteral("edt_route"));
    edt_route->setEditable(true);
    edt_boothtype = new QLineEdit(this);
    edt_boothtype->setObjectName(QStringLiteral("edt_boothtype"));
    edt_location = new QLineEdit(this);
    edt_location->setObjectName(QStringLiteral("edt_location"));
    edt_RouteOPT = new QLineEdit(this);
    edt_RouteOPT->setObjectName(QStringLiteral("edt_RouteOPT"));
    // Only the booth lookup fills these.
    for (QLineEdit* e : {edt_boothtype, edt_location, edt_RouteOPT})
        e->setEnabled(false);
    addRow(0, QStringLiteral("ID"), edt_id);
    addRow(1, QStringLiteral("Route"), edt_route);
    addRow(2, QStringLiteral("ประเภทตู้"), edt_boothtype);
    addRow(3, QStringLiteral("สถานที่ติดตั้ง"), edt_location);
    addRow(4, QString(), edt_RouteOPT);

    QGridLayout* counts = createCounts(QStringLiteral("0"), QStringLiteral("Save"), false);
    Btn_Save->setStyleSheet(QStringLiteral("background-color: rgb(166, 202, 240);"));
    edt_id->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addLayout(booth);
    layout->addLayout(counts);
    layout->addStretch();

    connect(edt_id, &QLineEdit::textChanged, this, &TAddWork::edt_idChange);
    connect(Btn_Save, &QPushButton::clicked, this, &TAddWork::Btn_SaveClick);

    FormShow();
}

TAddWork::~TAddWork() = default;

void TAddWork::FormShow() {
    // Without an archive row there is nothing to take: the labels stay empty and every booth ID is refused.
    // With no archive table open at all the user is told so in the error box, and the window stays usable.
    try {
        if (!m_archive || !m_archive->active())
            throw plat::EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
        m_archive->refresh();
        if (!m_archive->isEmpty()) {
            m_archive->last();
            m_pickupDate = m_archive->fieldByName(QStringLiteral("Pickup_Date")).asString();
            m_operatorId = m_archive->fieldByName(QStringLiteral("O_id")).asString();
            m_operatorName = m_archive->fieldByName(QStringLiteral("Operator_Name")).asString();
            m_countDate = m_archive->fieldByName(QStringLiteral("Count_Date")).asString();
            m_pickerName = m_archive->fieldByName(QStringLiteral("Picker_name")).asString();
        }
    } catch (...) {
        plat::handleException();
    }
    lb_date->setText(m_pickupDate);
    lb_id->setText(m_operatorId);
    lb_name->setText(m_operatorName);
    edt_id->setFocus();
}

void TAddWork::clearLookedUp() {
    edt_route->setEditText(QString());
    edt_boothtype->clear();
    edt_location->clear();
    edt_RouteOPT->clear();
}

void TAddWork::edt_idChange() {
    const QString id = edt_id->text();
    if (id.isEmpty())
        return;
    if (lb_date->text().isEmpty() || lb_id->text().isEmpty() || lb_name->text().isEmpty()) {
        plat::ShowWarning(QStringLiteral("ยังไม่สั่งเริ่มงานใหม่"), this);
        clearLookedUp();
        edt_id->clear();
        return;
    }
    // One query on the booth ID per keystroke: the route details are never read whole. The first booth in
    // table order whose ID matches, ignoring case; an ID without letters reads the same in any case, so the plain
    // comparison, which the index on the booth ID serves, finds the same row.
    const bool hasCase = id.toUpper() != id.toLower();
    plat::Query booth(plat::kMainAlias, hasCase ? QStringLiteral("select * from TbRouteDetail where BoothID = :booth "
                                                                 "collate nocase order by rowid limit 1")
                                                : QStringLiteral("select * from TbRouteDetail where BoothID = :booth "
                                                                 "order by rowid limit 1"));
    booth.setParam(QStringLiteral("booth"), id);
    booth.open();
    if (booth.isEmpty()) {
        clearLookedUp();
        return;
    }
    booth.first();
    edt_route->setEditText(booth.fieldByName(QStringLiteral("Route_Name")).asString());
    edt_boothtype->setText(booth.fieldByName(QStringLiteral("BoothType")).asString());
    edt_location->setText(booth.fieldByName(QStringLiteral("Location")).asString());
    edt_RouteOPT->setText(booth.fieldByName(QStringLiteral("Route_opt")).asString());
}

QString TAddWork::mapbooth_type(const QString& boothType) {
    Tbmapbooth_type->refresh();
    if (!Tbmapbooth_type->locate(QStringLiteral("BoothType"), {boothType}, plat::loCaseInsensitive))
        return QString();
    return Tbmapbooth_type->fieldByName(QStringLiteral("MapeName")).asString();
}

void TAddWork::Btn_SaveClick() {
    const QString boothId = edt_id->text();
    const QString boothType = edt_boothtype->text();
    const QString route = edt_route->currentText();
    const QString routeOpt = edt_RouteOPT->text();
    const QString location = edt_location->text();
    const QString category = mapbooth_type(boothType);

    if (route.isEmpty() || boothId.isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่ข้อมูลให้ครบ"), this);
        return;
    }
    for (int i = 0; i < 9; ++i) {
        if (countEdit(i)->text().isEmpty()) {
            plat::ShowWarning(QStringLiteral("จำนวนเงินไม่ถูกต้อง"), this);
            return;
        }
    }
    const ovex::BoothCounts counts = typedCounts();
    if (const QString refusal = ovex::countsRefusal(counts); !refusal.isEmpty()) {
        plat::ShowWarning(refusal, this);
        return;
    }

    // What an earlier save left to write in the archive comes first, so that this row is numbered after it.
    if (!writeRowsLeftDue(ovex::WriteAction::ArchiveAddition, boothId))
        return;
    ovex::ArchiveRowChange change;
    change.boothId = boothId;
    change.counts = counts;
    ovex::ArchiveRowStored stored = ovex::ArchiveRowStored::Whole;
    QString reason;
    try {
        m_archive->refresh();
        m_archive->last();
        const int index = m_archive->fieldByName(QStringLiteral("Index")).asInteger() + 1;
        const ovex::MainView* view = ovex::mainView();
        change.table = m_archive->writtenTable();
        QVariantMap& row = change.otherValues;
        row.insert(QStringLiteral("Index"), index);
        row.insert(QStringLiteral("BoothID"), boothId);
        row.insert(QStringLiteral("BoothType"), boothType);
        row.insert(QStringLiteral("MapeBoothType"), category);
        row.insert(QStringLiteral("Route_Name"), route);
        row.insert(QStringLiteral("Route_OptName"), routeOpt);
        row.insert(QStringLiteral("Location"), location);
        // A hand-added row carries its booth type as machine type, as its slip does.
        row.insert(QStringLiteral("MCTYPE"), boothType);
        row.insert(QStringLiteral("Operator_Name"), m_operatorName);
        row.insert(QStringLiteral("Branch_Name"), route);
        row.insert(QStringLiteral("Pickup_Date"), m_pickupDate);
        row.insert(QStringLiteral("Count_Date"), m_countDate);
        row.insert(QStringLiteral("Adj"), 0);
        row.insert(QStringLiteral("Picker_name"), m_pickerName);
        row.insert(QStringLiteral("Count_time"), plat::timeText(plat::Clock::now().time()));
        row.insert(QStringLiteral("O_id"), view ? view->operatorIdCaption() : QString());
        row.insert(QStringLiteral("O_name"), view ? view->operatorNameCaption() : QString());
        // The stock's commit holds the row as still to be written; the row follows it, so that a failure between
        // the two files leaves the row to be written later, never the row without its money.
        stored = ovex::changeArchiveRow(change, &reason);
    } catch (...) {
        // Nothing stored: the form keeps what was typed.
        ovex::tellWriteFailure(ovex::WriteAction::ArchiveAddition, boothId, this);
        return;
    }
    // Stored: what only shows it may fail now without undoing it, and the form is emptied whatever happens below.
    try {
        m_archive->refresh();
        m_archive->last();
        TbMoney_in_room->refresh();
    } catch (...) {
    }

    // The money is stored: a slip that fails is told after the form moved on, never as a save to repeat.
    ovex::StoredOutputs outputs(ovex::WriteAction::ArchiveAddition, boothId);
    if (DmQ740)
        outputs.printSlip([&] {
            return DmQ740->print_slip(boothId, boothType, category, route, routeOpt, location, counts, boothType,
                                      m_operatorId, route, m_pickupDate, m_countDate);
        });

    edt_id->clear();
    edt_boothtype->clear();
    edt_location->clear();
    edt_RouteOPT->clear();
    for (int i = 0; i < 9; ++i)
        countEdit(i)->setText(QStringLiteral("0"));
    // The next booth begins at its ID; a second Enter is no save of the emptied form.
    plat::focusAfterSave(edt_id);
    if (stored == ovex::ArchiveRowStored::RowDue)
        plat::ShowError(ovex::writeFailureMessage(ovex::WriteAction::ArchiveRowDue, reason, boothId), this);
    outputs.tell(this);
}

bool TAddWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Btn_Save) {
                Btn_Save->click();
                return true;
            }
            if (watched == edt_id) {
                edt_C1->setFocus();
                return true;
            }
        }
    }
    return StockChangeDialog::eventFilter(watched, event);
}

void openAddWorkWindow(plat::DataSet* archiveTable, QWidget* parent) {
    auto* window = new TAddWork(archiveTable, parent);
    window->exec();
}
