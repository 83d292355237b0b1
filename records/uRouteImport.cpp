#include "records/uRouteImport.h"

#include "core/Edition.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SpreadsheetReader.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

TfrmRouthImport* frmRouthImport = nullptr;

namespace {

const QStringList kBoothTypes = {
    QStringLiteral("ตู้  CAN"),     QStringLiteral("ตู้ CAN & PACK"), QStringLiteral("ตู้ นม"),
    QStringLiteral("ตู้ของขบเคี้ยว"), QStringLiteral("ตู้บะหมี่ถ้วย"),     QStringLiteral("ตู้ร้อน และ เย็น"),
};

const QStringList kSeries = {
    QStringLiteral("CIA372"), QStringLiteral("CIA470"),  QStringLiteral("CIA503"),   QStringLiteral("CIA-503"),
    QStringLiteral("CIA508"), QStringLiteral("CIA-508"), QStringLiteral("CIAB-372"), QStringLiteral("JVK1702"),
    QStringLiteral("JVS"),    QStringLiteral("SG460"),   QStringLiteral("SG460Z"),   QStringLiteral("SG-508J"),
};

// A grid cell editor that offers a pick list but takes any typed text.
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(const QStringList& items, QObject* parent) : QStyledItemDelegate(parent), m_items(items) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(m_items);
        // No completion: a completer would turn "JV" into "JVK1702"; the cell keeps what was typed.
        box->setCompleter(nullptr);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_items;
};

} // namespace

QList<QPair<QString, QString>> routeImportColumnMap() {
    return {
        {QStringLiteral("Route_Name"), QStringLiteral("A")}, {QStringLiteral("BoothID"), QStringLiteral("C")},
        {QStringLiteral("Boothtype"), QStringLiteral("G")},  {QStringLiteral("SERIES"), QStringLiteral("M")},
        {QStringLiteral("Route_opt"), QStringLiteral("R")},  {QStringLiteral("LOCATION"), QStringLiteral("W")},
        {QStringLiteral("FROM"), QStringLiteral("AE")},
    };
}

RouteImportResult importRouteDetails(plat::DataSet* table, const QString& workbookFile) {
    RouteImportResult result;
    plat::SpreadsheetReader reader;
    if (!reader.read(workbookFile)) {
        result.error = reader.errorString();
        return result;
    }
    QList<QPair<QString, int>> map;
    for (const auto& entry : routeImportColumnMap())
        map.append({entry.first, plat::SpreadsheetReader::columnIndex(entry.second)});

    // One transaction for the whole run keeps a long sheet fast; it is committed on a failed row too, so the
    // rows appended before the failure stay as they would row by row.
    plat::Transaction transaction(table->alias());
    try {
        for (int row = 0; row < reader.rowCount(); ++row) {
            bool any = false;
            for (const auto& m : map)
                any = any || !reader.cell(row, m.second).isEmpty();
            if (!any)
                continue; // a blank line of the sheet is no booth
            table->last();
            table->append();
            for (const auto& m : map)
                table->fieldByName(m.first).setAsString(reader.cell(row, m.second));
            table->post();
            ++result.appended;
        }
    } catch (const plat::Exception& e) {
        if (table->state() != plat::DataSetState::Browse)
            table->cancel();
        result.error = e.message();
    }
    transaction.commit();
    return result;
}

bool locateBooth(plat::DataSet* table, const QString& boothId) {
    return table->locate(QStringLiteral("BoothID"), {boothId}, plat::loCaseInsensitive);
}

TfrmRouthImport::TfrmRouthImport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRouthImport"));
    setWindowTitle(QStringLiteral("Import Route detail"));
    resize(900, 560);
    frmRouthImport = this;

    Table1 = new plat::Table(plat::kMainAlias, QStringLiteral("TbRouteDetail.DB"), this);
    Table1->setObjectName(QStringLiteral("Table1"));

    auto* tools = new QHBoxLayout;
    auto makeTool = [this, tools](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(b);
        return b;
    };
    AddBtn = makeTool("AddBtn", QStringLiteral("เพิ่มรายการ"));
    EditBtn = makeTool("EditBtn", QStringLiteral("แก้ไขรายการ"));
    DeleteBtn = makeTool("DeleteBtn", QStringLiteral("ลบรายการ"));
    SaveBtn = makeTool("SaveBtn", QStringLiteral("บันทึก"));
    CanCelBtn = makeTool("CanCelBtn", QStringLiteral("ยกเลิก"));
    tools->addSpacing(20);
    Label1 = new QLabel(QStringLiteral("หมายเลขตู้"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    RzButton1 = new QPushButton(QStringLiteral("ค้นหา"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    tools->addWidget(Label1);
    tools->addWidget(Edit1);
    tools->addWidget(RzButton1);
    tools->addStretch();

    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({
        {QStringLiteral("Route_Name"), QStringLiteral("Route_Name"), 100},
        {QStringLiteral("BoothID"), QStringLiteral("ID ตู้"), 90},
        {QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 130},
        {QStringLiteral("Series"), QStringLiteral("รุ่น"), 90},
        {QStringLiteral("Route_opt"), QStringLiteral("Route_opt"), 120},
        {QStringLiteral("Location"), QStringLiteral("สถานที่"), 180},
        {QStringLiteral("From"), QStringLiteral("บริเวณ"), 140},
    });
    // A changed row is posted when the cursor leaves it, or by Save.
    DBGrid1->setHoldRowEdits(true);
    DBGrid1->setItemDelegateForColumn(2, new PickListDelegate(kBoothTypes, DBGrid1));
    DBGrid1->setItemDelegateForColumn(3, new PickListDelegate(kSeries, DBGrid1));

    auto* bottom = new QHBoxLayout;
    RzButton2 = new QPushButton(QStringLiteral("IMPORT"), this);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton3 = new QPushButton(QStringLiteral("EMPTY"), this);
    RzButton3->setObjectName(QStringLiteral("RzButton3"));
    RzButton4 = new QPushButton(QStringLiteral("Exit"), this);
    RzButton4->setObjectName(QStringLiteral("RzButton4"));
    bottom->addStretch();
    bottom->addWidget(RzButton2);
    bottom->addWidget(RzButton3);
    bottom->addWidget(RzButton4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);

    // The receive edition words two of the buttons differently; they do the same.
    if (ovex::isReceiveEdition()) {
        RzButton1->setText(QStringLiteral("    ค้นหา"));
        RzButton2->setText(QStringLiteral("IMPORT ROUTE"));
    }

    for (QPushButton* b : {RzButton1, RzButton2, RzButton3, RzButton4})
        b->setAutoDefault(false);

    connect(AddBtn, &QToolButton::clicked, this, &TfrmRouthImport::AddBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TfrmRouthImport::EditBtnClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TfrmRouthImport::DeleteBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TfrmRouthImport::SaveBtnClick);
    connect(CanCelBtn, &QToolButton::clicked, this, &TfrmRouthImport::CanCelBtnClick);
    connect(RzButton1, &QPushButton::clicked, this, &TfrmRouthImport::RzButton1Click);
    connect(RzButton2, &QPushButton::clicked, this, &TfrmRouthImport::RzButton2Click);
    connect(RzButton3, &QPushButton::clicked, this, &TfrmRouthImport::RzButton3Click);
    connect(RzButton4, &QPushButton::clicked, this, &TfrmRouthImport::RzButton4Click);

    Table1->open();
    DBGrid1->setDataSet(Table1);
    DBGrid1->setReadOnly(false);
    setPending(false);
}

TfrmRouthImport::~TfrmRouthImport() {
    if (frmRouthImport == this)
        frmRouthImport = nullptr;
}

void TfrmRouthImport::setPending(bool pending) {
    SaveBtn->setEnabled(pending);
    CanCelBtn->setEnabled(pending);
}

void TfrmRouthImport::AddBtnClick() {
    DBGrid1->setReadOnly(false);
    setPending(true);
    Table1->last();
    Table1->append();
}

void TfrmRouthImport::EditBtnClick() {
    DBGrid1->setReadOnly(false);
    setPending(true);
    Table1->edit();
}

void TfrmRouthImport::SaveBtnClick() {
    setPending(false);
    Table1->post();
    Table1->flushBuffers();
    Table1->refresh();
    DBGrid1->setReadOnly(true);
}

void TfrmRouthImport::CanCelBtnClick() {
    Table1->cancel();
    DBGrid1->setReadOnly(true);
    setPending(false);
}

void TfrmRouthImport::DeleteBtnClick() {
    if (!plat::AskYesNo(QStringLiteral("ต้องการลบข้อมูลหรือไม่\r\nยืนยันกด 'Yes'\r\nยกเลิกกด 'No'"), this))
        return;
    if (Table1->state() == plat::DataSetState::Insert) {
        Table1->cancel(); // the row being appended is not stored yet
        return;
    }
    if (!Table1->isEmpty())
        Table1->deleteRecord();
}

void TfrmRouthImport::RzButton1Click() {
    if (Edit1->text().isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่หมาเลขตู้"), this);
        return;
    }
    AddBtn->setEnabled(true);
    EditBtn->setEnabled(true);
    DeleteBtn->setEnabled(true);
    locateBooth(Table1, Edit1->text());
}

QString TfrmRouthImport::chooseWorkbook() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TfrmRouthImport::RzButton2Click() {
    const QString file = chooseWorkbook();
    if (file.isEmpty())
        return;
    importFile(file);
}

void TfrmRouthImport::importFile(const QString& workbookFile) {
    const RouteImportResult result = importRouteDetails(Table1, workbookFile);
    if (!result.error.isEmpty()) {
        plat::ShowWarning(QStringLiteral("Import stopped after %1 row(s): %2").arg(result.appended).arg(result.error),
                          this);
    }
}

void TfrmRouthImport::RzButton3Click() {
    Table1->first();
    Table1->emptyTable();
}

void TfrmRouthImport::RzButton4Click() {
    close();
}

void openRouteImportWindow(QWidget* parent) {
    QPointer<TfrmRouthImport> window = new TfrmRouthImport(parent);
    window->exec();
    delete window.data();
}
