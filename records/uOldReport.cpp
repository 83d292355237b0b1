/*
 * Builds the archive report window on the shared archive window: a search group over a range of
 * days, a booth grid over the chosen archive, and a side memo with the count summary of the booth
 * grid's current row. The archive namespace holds helpers that the archive windows share: the
 * booth grid's columns and look, opening a named archive table, and filtering the index query by
 * day. A click or a key in the booth grid rereads the current row into the memo and into
 * m_summary. Print previews the sheet, and เพิ่ม opens the add-work window over TbviewReport.
 */
#include "records/uOldReport.h"

#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "records/uAddwork.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace archive {

// Columns are appended in display order, so withAmounts false gives six columns. For example,
// boothColumns(230) gives eight columns, with Location 230 wide and Total 60.
QList<plat::DataColumn> boothColumns(int locationWidth, bool withAmounts, int totalWidth) {
    const Qt::Alignment centre = Qt::AlignCenter;
    QList<plat::DataColumn> columns;
    columns << plat::DataColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 40, centre, QColor(Qt::yellow));
    plat::DataColumn id(QStringLiteral("BoothID"), QStringLiteral("IDตู้"), 50, centre, QColor(Qt::cyan));
    id.wholeChars = 7; // booth IDs shown whole
    columns << id;
    columns << plat::DataColumn(QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 60, centre);
    columns << plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 55, centre);
    columns << plat::DataColumn(QStringLiteral("Location"), QStringLiteral("สถานที่"), locationWidth,
                                Qt::AlignLeft | Qt::AlignVCenter);
    if (withAmounts) {
        columns << plat::DataColumn(QStringLiteral("AmountCoin"), QStringLiteral("เหรียญ"), 55, centre);
        columns << plat::DataColumn(QStringLiteral("AmountBN"), QStringLiteral("ธนบัตร"), 55, centre);
    }
    columns << plat::DataColumn(QStringLiteral("Total"), QStringLiteral("Total"), totalWidth, centre);
    return columns;
}

void styleBoothGrid(plat::DBGrid* grid) {
    // Tahoma where it exists; else the Thai face closest to it in width, not the wider face the font system
    // would put in its place.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QApplication::font().family()});
    font.setPixelSize(15);
    grid->setFont(font);
    grid->setStyleSheet(QStringLiteral("QTableView { background-color: rgb(192, 220, 192); }"
                                       "QHeaderView::section { background-color: rgb(0, 255, 64); }"));
}

void openArchiveTable(plat::Table* archiveTable, const QString& tableName) {
    // The table is closed before its alias and name change, so a failure below leaves it closed
    // rather than still showing the old archive.
    archiveTable->close();
    archiveTable->setAlias(plat::kArchiveAlias);
    archiveTable->setTableName(tableName);
    // The room is told in Thai first which archive is missing; the engine's own words follow.
    const QString missing = QStringLiteral("ไม่พบข้อมูลที่จัดเก็บไว้ (ตาราง \"%1\")\r\n").arg(tableName);
    // A blank or all-space name is refused without asking the engine, in the same two-line form as
    // a missing table.
    if (tableName.trimmed().isEmpty())
        throw plat::EDatabaseError(missing + QStringLiteral("Table does not exist: %1").arg(tableName));
    try {
        archiveTable->open();
    } catch (const plat::EDatabaseError& e) {
        // Only the engine's missing-table error gets the Thai line in front; any other database
        // error passes on unchanged.
        if (!e.message().startsWith(QStringLiteral("Table does not exist")))
            throw;
        throw plat::EDatabaseError(missing + e.message());
    }
}

void runIndexQuery(plat::Query* query, const QString& from, const QString& to) {
    // The query is closed before its SQL and parameters are replaced, and the parameters are
    // cleared so no earlier binding is left over.
    query->close();
    // Both ends are inclusive, so a search from one day to the same day still finds that day's
    // entries.
    query->setSql(QStringLiteral("select * from OldReport where Countdate >= :from and Countdate <= :to"));
    query->clearParams();
    query->setParam(QStringLiteral("from"), from);
    query->setParam(QStringLiteral("to"), to);
    query->prepare();
    query->open();
}

} // namespace archive

TfrmOldReport::TfrmOldReport(QWidget* parent) : archive::ArchiveWindow(parent) {
    setObjectName(QStringLiteral("frmOldReport"));
    setWindowTitle(QStringLiteral("รายงานย้อนหลัง"));
    // As large as a 1024 x 768 screen: there it opens maximised.
    plat::placeWindow(this, QRect(136, 2, 1043, 736));

    auto* top = new QWidget(this);
    top->setFixedHeight(49);
    // This search group asks for a range of days, as the index query needs both a from and a to.
    QGroupBox* group = createSearchGroup(top, Days::Range);
    RzBitBtn1 = archive::toolButton(QStringLiteral("Print"), QStringLiteral("RzBitBtn1"), top);
    RzBitBtn5 = archive::toolButton(QStringLiteral("Exit"), QStringLiteral("RzBitBtn5"), top);
    // Location is 230 wide; the amount columns are included and Total keeps its default width of
    // 60.
    createGrids(archive::boothColumns(230));
    // The filter lets key presses and releases in the booth grid refresh the summary as the cursor
    // moves.
    DbgBooth->installEventFilter(this);

    auto* right = new QWidget(this);
    right->setFixedWidth(231);
    Memo1 = new QPlainTextEdit(right);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(384);
    QFont memoFont(QStringLiteral("Tahoma"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    Memo1->setFont(memoFont);
    RzBitBtn3 = new QPushButton(QStringLiteral("เพิ่ม"), right);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn4 = new QPushButton(QStringLiteral("แก้ไข"), right);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Memo1);
    rightLayout->addStretch();
    rightLayout->addWidget(RzBitBtn3);
    rightLayout->addWidget(RzBitBtn4);

    layOut(top, {group, RzBitBtn1, RzBitBtn5}, right);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn1Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn5Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn3Click);
    connect(DbgBooth, &QAbstractItemView::clicked, this, &TfrmOldReport::show_Boxdata);

    // FormCreate is called after the grids, memo and buttons exist.
    FormCreate();
}

TfrmOldReport::~TfrmOldReport() = default;

// Summarises the booth grid's current row of TbviewReport. When the row cannot be read, the memo
// and m_summary keep the previous row's summary.
void TfrmOldReport::show_Boxdata() {
    CountSummaryInput input;
    // A count field without a value is shown as no coins rather than stopping the summary.
    if (!readCountSummaryInput(TbviewReport, &input, true))
        return;
    const QString text = countSummaryText(input);
    // m_summary is set only after the text was built from the same input, so it always matches
    // what the memo shows.
    m_summary = input;
    Memo1->setPlainText(text);
}

void TfrmOldReport::RzBitBtn3Click() {
    openAddWorkWindow(TbviewReport, this);
}

void TfrmOldReport::RzBitBtn1Click() {
    previewSheet();
}

void TfrmOldReport::RzBitBtn5Click() {
    close();
}

// Only key events on the booth grid are handled here; every other event passes straight to the
// base filter.
bool TfrmOldReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DbgBooth && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // The release comes after the grid moved, so the summary follows the row the key went to.
        if (event->type() == QEvent::KeyRelease) {
            show_Boxdata();
        } else {
            // On a press the base filter runs first and its result is returned after the summary,
            // so the grid still handles the key as usual.
            const bool handled = QWidget::eventFilter(watched, event);
            show_Boxdata();
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TfrmOldReport* openOldReportWindow(QWidget* parent) {
    // Each call makes a new window and does not keep it in a global, so several archive reports
    // can be open at once.
    auto* window = new TfrmOldReport(parent);
    window->show();
    return window;
}
