#include "records/uRouteImport.h"

#include "core/WriteFailure.h"

#include "core/Edition.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SpreadsheetReader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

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

} // namespace

QList<QPair<QString, QString>> routeImportColumnMap() {
    return {
        {QStringLiteral("Route_Name"), QStringLiteral("A")}, {QStringLiteral("BoothID"), QStringLiteral("C")},
        {QStringLiteral("Boothtype"), QStringLiteral("G")},  {QStringLiteral("SERIES"), QStringLiteral("M")},
        {QStringLiteral("Route_opt"), QStringLiteral("R")},  {QStringLiteral("LOCATION"), QStringLiteral("W")},
        {QStringLiteral("FROM"), QStringLiteral("AE")},
    };
}

namespace {

// How long the rows are stored in one go before the room's other work (a count on a serial line, the progress,
// its cancel button) has its turn: the rows stored so far are committed first, so that nothing else joins the
// import's transaction.
constexpr int kStoreSliceMs = 100;

// Reads the workbook through the prepared insert, in transactions of a slice of time each: its rows after the first
// skip rows, at most limit of them (all when negative): a row read is a row stored. Between slices pause() runs
// (when given) with no transaction open; returning false cancels the import, with *cancelled set. *stored counts
// the rows inserted, *committed those of them committed; a row the database refuses stops it with the refusal's
// text in *rowError, a row that cannot be read with the reader's text in *readError. Raises EDatabaseError when a
// transaction cannot be begun or committed, and then the rows of that transaction are not stored.
void insertRows(const QString& alias, const QString& sql, const QList<int>& columns, const QString& workbookFile,
                int skip, int limit, int* stored, int* committed, int* mended, QString* rowError, QString* readError,
                bool* cancelled, const std::function<void(int, int)>& progress, const std::function<bool()>& pause) {
    *stored = 0;
    *committed = 0;
    std::optional<plat::Transaction> transaction;
    std::exception_ptr failure;
    QSqlQuery query(plat::Database::connection(alias));
    if (!query.prepare(sql))
        throw plat::EDatabaseError(query.lastError().text());
    QElapsedTimer slice;
    slice.start();
    // The rows stored so far committed; false (with failure set) when that fails.
    auto commit = [&] {
        if (!transaction)
            return true;
        query.finish();
        // The route table's open datasets read the new rows at their next refresh.
        plat::Database::noteWrite(alias);
        try {
            transaction->commit();
        } catch (...) {
            failure = std::current_exception();
            transaction.reset();
            return false;
        }
        transaction.reset();
        *committed = *stored;
        return true;
    };
    // The room's turn, when a slice of time has passed; false when the import ends here.
    auto turn = [&] {
        if (!pause || slice.elapsed() < kStoreSliceMs)
            return true;
        if (!commit())
            return false;
        if (!pause()) {
            *cancelled = true;
            return false;
        }
        slice.restart();
        return true;
    };
    plat::SpreadsheetReader reader;
    reader.setColumns(columns);
    int rowCount = -1;
    reader.setProgress([&rowCount](int, int count) { rowCount = count; });
    int seen = 0;
    const bool read = reader.readRows(workbookFile, [&](int, const QStringList& cells) {
        bool blank = true; // a blank line of the sheet is no booth
        for (const int column : columns)
            blank = blank && cells.value(column).isEmpty();
        if (blank)
            return true;
        if (seen++ < skip)
            return true;
        if (limit >= 0 && *stored >= limit)
            return false;
        if (!transaction) {
            try {
                transaction.emplace(alias);
            } catch (...) {
                failure = std::current_exception();
                return false;
            }
        }
        for (int i = 0; i < columns.size(); ++i)
            query.bindValue(i, cells.value(columns.at(i)));
        if (!query.exec()) {
            *rowError = query.lastError().text();
            return false;
        }
        ++*stored;
        if (progress && *stored % 1000 == 0)
            progress(*stored, rowCount);
        return turn();
    });
    if (!read)
        *readError = reader.errorString();
    *mended = reader.textsMended();
    if (!failure)
        commit();
    if (failure)
        std::rethrow_exception(failure);
}

TfrmRouthImport::WorkbookChoiceHook& workbookChoiceHook() {
    static TfrmRouthImport::WorkbookChoiceHook hook;
    return hook;
}

// The progress of an import: it stays up until the import is over (and is then deleted); its cancel button, Escape
// and its close button ask the import to stop, which it does at its next turn, keeping the rows stored before.
class ImportProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        emit canceled();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            emit canceled();
        else
            QProgressDialog::keyPressEvent(event);
    }
};

} // namespace

RouteImportResult importRouteDetails(const QString& alias, const QString& workbookFile,
                                     const std::function<void(int, int)>& progress,
                                     const std::function<bool()>& pause) {
    RouteImportResult result;
    try {
        // The table's own names of the mapped fields, which the map gives without regard to letter case.
        const QString table = plat::Database::resolveTable(alias, QStringLiteral("TbRouteDetail"));
        if (table.isEmpty())
            throw plat::EDatabaseError(QStringLiteral("Table 'TbRouteDetail' not found"));
        const QList<QPair<QString, QString>> declared = plat::Database::tableColumns(alias, table);
        QStringList names;
        QList<int> columns;
        for (const auto& entry : routeImportColumnMap()) {
            QString name;
            for (const auto& column : declared) {
                if (column.first.compare(entry.first, Qt::CaseInsensitive) == 0)
                    name = column.first;
            }
            if (name.isEmpty())
                throw plat::EDatabaseError(QStringLiteral("Field '%1' not found").arg(entry.first));
            names.append(plat::Database::quoteIdentifier(name));
            columns.append(plat::SpreadsheetReader::columnIndex(entry.second));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(plat::Database::quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                     QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));

        QString rowError;
        QString readError;
        int stored = 0;
        int committed = 0;
        bool cancelled = false;
        try {
            insertRows(alias, sql, columns, workbookFile, 0, -1, &stored, &committed, &result.mended, &rowError,
                       &readError, &cancelled, progress, pause);
            result.appended = stored;
            result.error = rowError.isEmpty() ? readError : rowError;
            if (cancelled)
                result.error = QStringLiteral("ยกเลิกการนำเข้าแล้ว แถวที่นำเข้าก่อนหน้านี้ยังเก็บไว้\r\n"
                                              "the import was cancelled; the rows imported before stay stored");
        } catch (const plat::Exception& e) {
            // A refused row can take its whole transaction with it (a trigger that rolls back, a full disk): the
            // rows of that transaction before it are read and stored again, once, so that they stay as with any
            // other refused row. The rows committed before stay as they are.
            result.appended = committed;
            result.error = rowError.isEmpty() ? e.message() : rowError;
            result.writeFailed = rowError.isEmpty();
            if (rowError.isEmpty() || stored == committed)
                return result;
            const int before = stored - committed;
            QString again;
            QString readAgain;
            int mendedAgain = 0;
            bool cancelledAgain = false;
            try {
                insertRows(alias, sql, columns, workbookFile, committed, before, &stored, &committed, &mendedAgain,
                           &again, &readAgain, &cancelledAgain, {}, {});
                result.appended += stored;
                if (!again.isEmpty() || !readAgain.isEmpty())
                    result.error = again.isEmpty() ? readAgain : again;
            } catch (const plat::Exception& second) {
                result.error = rowError + QLatin1Char('\n') + second.message();
            }
        }
        if (progress)
            progress(result.appended, result.appended);
    } catch (const plat::Exception& e) {
        result.error = e.message();
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("หน่วยความจำไม่พอสำหรับอ่าน %1\r\nNot enough memory to read %1").arg(workbookFile);
    }
    return result;
}

static QString importStoppedMessage(const RouteImportResult& result) {
    const QString english = QStringLiteral("Import stopped after %1 row(s): ").arg(result.appended);
    // A reason in Thai and English (two lines) gets the count in both.
    const qsizetype lineEnd = result.error.indexOf(QStringLiteral("\r\n"));
    if (lineEnd < 0)
        return english + result.error;
    return QStringLiteral("นำเข้าได้ %1 แถวแล้วหยุด: ").arg(result.appended) + result.error.left(lineEnd) +
           QStringLiteral("\r\n") + english + result.error.mid(lineEnd + 2);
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
    DBGrid1->setItemDelegateForColumn(2, new plat::PickListDelegate(kBoothTypes, DBGrid1));
    DBGrid1->setItemDelegateForColumn(3, new plat::PickListDelegate(kSeries, DBGrid1));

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

    ovex::edition().captionRouteImport(RzButton1, RzButton2);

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

void TfrmRouthImport::setWorkbookChoiceHook(WorkbookChoiceHook hook) {
    workbookChoiceHook() = std::move(hook);
}

QString TfrmRouthImport::chooseWorkbook() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (workbookChoiceHook())
        return workbookChoiceHook()(&dialog);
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
    RouteImportResult result;
    try {
        // A row being edited in the grid is finished first, as leaving it would: posted when changed.
        if (Table1->state() != plat::DataSetState::Browse) {
            if (Table1->modified())
                Table1->post();
            else
                Table1->cancel();
        }
    } catch (const plat::Exception& e) {
        plat::ShowWarning(QStringLiteral("Import stopped after 0 row(s): %1").arg(e.message()), this);
        return;
    }

    // Gone before any message box of the import is shown.
    auto progress = std::make_unique<ImportProgressDialog>(this);
    progress->setObjectName(QStringLiteral("ImportProgress"));
    progress->setWindowTitle(windowTitle());
    progress->setLabelText(QStringLiteral("Importing..."));
    progress->setCancelButtonText(QStringLiteral("ยกเลิก / Cancel"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    auto* bar = new QProgressBar(progress.get());
    bar->setObjectName(QStringLiteral("ImportProgressBar"));
    bar->setTextVisible(true);
    bar->setRange(0, 0);
    bar->setFormat(QStringLiteral("%v / %m rows stored"));
    progress->setBar(bar);
    progress->show();
    // The dialog is drawn, and what is waiting is served, before the import holds the thread.
    QCoreApplication::processEvents();

    // The rows are stored as they are read. The event loop runs only between the import's transactions, so that
    // nothing else (a count arriving on a serial line) can join one; the progress is application modal, so the
    // user's keys and clicks go to its cancel button alone. The bar is repainted as it goes.
    bool cancelled = false;
    connect(progress.get(), &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    result = importRouteDetails(
        Table1->alias(), workbookFile,
        [bar](int stored, int count) {
            bar->setRange(0, std::max(count, stored));
            bar->setValue(stored);
            bar->repaint();
        },
        [&cancelled] {
            QCoreApplication::processEvents();
            return !cancelled;
        });
    progress.reset();

    // The grid shows what is stored now, the cursor on the last row as after appending.
    try {
        Table1->refresh();
        if (result.appended > 0)
            Table1->last();
    } catch (const plat::Exception& e) {
        if (result.error.isEmpty())
            result.error = e.message();
    }
    if (result.writeFailed)
        plat::ShowError(
            ovex::writeFailureMessage(ovex::WriteAction::RouteImport, result.error, QString::number(result.appended)),
            this);
    QStringList told;
    if (!result.error.isEmpty() && !result.writeFailed)
        told << importStoppedMessage(result);
    if (result.mended > 0)
        told << QStringLiteral("ข้อความ %1 ช่องมีอักขระที่ขาดครึ่ง (อักขระ UTF-16 ที่ถูกตัด) จึงเก็บเป็น \uFFFD แทน\r\n"
                               "%1 text(s) held half of a character (a cut UTF-16 pair), stored with \uFFFD in its "
                               "place")
                    .arg(result.mended);
    if (!told.isEmpty())
        plat::ShowWarning(told.join(QStringLiteral("\r\n\r\n")), this);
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
