#pragma once

#include "core/CountSummary.h"
#include "core/CountingState.h"
#include "core/MainView.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QCloseEvent;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TInsert_BN;

namespace plat {
class DataSet;
class DBGrid;
class Table;
class Timer;
} // namespace plat

// A pane of the main window's status bar: an optional glyph from an image list, a caption and a background.
class GlyphStatusPane : public QFrame {
    Q_OBJECT
public:
    explicit GlyphStatusPane(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Index into the image list; -1 shows no glyph.
    int glyphIndex() const { return m_glyphIndex; }
    void setGlyphIndex(int index);
    void setImageList(const QList<QPixmap>* images);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    int m_glyphIndex = -1;
    const QList<QPixmap>* m_images = nullptr;
    QColor m_color;
};

// The main window: booth entry, counters, count grid and summary, bag panel, port panes, and the state of the
// running job. The windows above it use it directly through frmMain; the data module and the windows it opens
// reach it only as the view (ovex::MainView) it registers while it exists.
class TfrmMain : public QMainWindow, public ovex::MainView {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Tool bar and menus ----
    QFrame* ToolBar1 = nullptr;
    QToolButton* SpeedButton2 = nullptr; // Import Route
    QToolButton* btn_print = nullptr;    // Report: route close
    QToolButton* Edit_BagData = nullptr; // archive viewer (hidden)
    QToolButton* old_report = nullptr;   // archive report window (hidden)
    QToolButton* SpeedButton5 = nullptr; // bag receipt
    QToolButton* SpeedButton4 = nullptr; // hand entry
    QToolButton* SpeedButton3 = nullptr; // payouts (hidden)
    QPushButton* Button3 = nullptr;      // books (hidden, disabled)
    QToolButton* SpeedButton6 = nullptr; // Exit
    QPushButton* Button1 = nullptr;      // test input (hidden)

    QMenu* menu_job = nullptr; // "ปฏิบัติงาน"
    QAction* menu_newjob = nullptr;
    QAction* N2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* menu_endjob = nullptr;
    QMenu* menu_edit = nullptr; // "แก้ไข"
    QAction* Menu_Password = nullptr;
    QAction* N9 = nullptr;
    QAction* Menu_Route = nullptr;
    QAction* Menu_modifyBoothType = nullptr;
    QAction* N11 = nullptr;
    QAction* Menu_ImportRoute = nullptr;
    QMenu* menu_report = nullptr; // "Report"
    QAction* N6 = nullptr;
    QAction* menu_RouthReport = nullptr;
    QAction* N12 = nullptr;
    QMenu* menu_admin = nullptr;  // "Admin"
    QMenu* menu_config = nullptr; // "Config"
    QAction* Menu_Q740 = nullptr;
    QAction* Menu_KEYPAD = nullptr;
    QAction* menu_Printer = nullptr;
    QAction* Menu_ModifyCountData = nullptr;
    QAction* menu_mapeboothtype = nullptr;
    QMenu* menu_resolution = nullptr; // "ปรับความละเอียดจอ" (hidden)
    QAction* N8 = nullptr;
    QAction* N10 = nullptr;

    // ---- Booth entry and counters ----
    QLineEdit* Edt_BoothID = nullptr;
    QLineEdit* Edt_BoothType = nullptr;
    QLineEdit* Edt_LOCATION_ = nullptr;
    QLineEdit* edt_RouteName = nullptr;
    QLineEdit* edt_RouteOpt = nullptr;
    QLabel* Label4 = nullptr;            // route of the working receipt
    QLabel* Label5 = nullptr;            // bags received
    QLabel* Label8 = nullptr;            // "/"
    QLabel* Label7 = nullptr;            // booths counted
    QLabel* Label9 = nullptr;            // grand total
    QLabel* LabelTotalCaption = nullptr; // "รวม"

    // ---- Count grid and summary ----
    plat::DBGrid* DbgBooth = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // ---- Bag panel ----
    QLabel* LabelBagHeader = nullptr; // "รายการรับถุง"
    QRadioButton* chb_finish = nullptr;
    QRadioButton* chb_not_finish = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // edit
    QPushButton* RzBitBtn2 = nullptr; // save
    QPushButton* RzBitBtn4 = nullptr; // delete
    QPushButton* RzBitBtn3 = nullptr; // cancel

    // ---- Status bar ----
    QFrame* status_bar = nullptr;
    GlyphStatusPane* s_m1 = nullptr; // counting machine link
    GlyphStatusPane* s_m2 = nullptr; // keypad link
    GlyphStatusPane* s_m3 = nullptr; // external printer link
    GlyphStatusPane* disp_receive_date = nullptr;
    GlyphStatusPane* disp_opt_id = nullptr;
    GlyphStatusPane* disp_opt_name = nullptr;
    GlyphStatusPane* s_brantix2010 = nullptr;
    // Glyphs of the port panes: 0 link open, 1 link closed.
    QList<QPixmap> ImageList2;

    // ---- Timers ----
    plat::Timer* Timer1 = nullptr; // 1000 ms: booth lookup
    plat::Timer* Timer2 = nullptr; // 1000 ms: route completion check

    // ---- The window's own tables ----
    plat::Table* Tbworking_date = nullptr;
    plat::Table* TbCount = nullptr;
    plat::Table* TbOld_report = nullptr;
    plat::Table* TbRoute_sum = nullptr;
    plat::Table* TbBag = nullptr;
    plat::Table* TbOldReport = nullptr; // archive alias; table name set when archiving

    // ---- Job state ----
    bool FLoginOK = false;
    bool FIsAdmin = false;
    bool FJobStarted = false;
    bool FRouteInBagList = false;
    QString FServiceDate;
    QString FBagReceived;
    QString FBagCounted;
    QString FOldReceiveNum;
    int FStartWidth = 0;
    int FStartHeight = 0;
    int FStartRefresh = 0;
    int FReportFileNo = 0;
    bool FBoothWarned = false;
    // The routes whose count rows were archived in this job and program run: each route's close archives once.
    QSet<QString> FReportSaved;
    QString FTestC1, FTestC2, FTestC5, FTestC10;

    // Where the window will be once shown, known before it is made (the sign-in at start is centred on it).
    static QRect plannedGeometry();

    // ---- Routines ----
    void FormCreate();
    // Shows the window and, once it is drawn on the screen, runs the start after the sign-in (FormShow), so that
    // the boxes of the start open over the window. Returns when the start is done.
    void showAtStart();
    // The start after the sign-in.
    void FormShow();
    // The working date of the job tables set to today; a new day is the edition's to handle.
    void updateWorkingDate();
    void check_continue_job();
    int DisplaySettings(int bitsPerPixel, int width, int height, int frequency);
    int Read_Refresh_Rate();
    void Edt_BoothTypeChange();
    void Edt_LOCATION_Change();
    // "Clear": the pending count rows archived where no archive holds them yet, then deleted in one commit; the
    // counters show 0 only after it. A failure is told and leaves every row and counter as it was.
    void Clear1Click();
    // The archiving and the one commit of "Clear"; raises what stopped it (nothing deleted then).
    void empty_tbcount();
    // empty_tbcount, its failure told (the datasets read again); false then.
    bool clearPendingCounts();
    void show_Boxdata();
    void show_text();
    QString MakeSp(int n) const;
    void show_Q740connect_status();
    void show_KEYPADconnect_status();
    void show_PRINTERconnect_status();
    void show_list();
    void DbgBoothCellClick();
    void Button1Click(); // test input
    // Admin > Config: port settings windows, then the port set up anew.
    void Menu_Q740Click();
    void Menu_KEYPADClick();
    void menu_PrinterClick();

    // Commands whose behaviour lives in units of their own; each connects its controls.
    void wireJobCommands(); // new job and job start
    void wireBoothLookup(); // booth lookup after the booth ID or route changes
    void wireRouteClose();  // route close, archive and completion check
    void wireBagPanel();    // bag panel buttons, shading, and the tool bar and grid commands

    // Bag panel: edit, save, cancel, delete, and the shading of receipts with counted bags.
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    bool DBGrid1DrawColumnCell(int row, int column, QColor* background, QColor* text);
    // Tool bar and count grid commands.
    void DbgBoothDblClick();  // count correction, admin only
    void SpeedButton3Click(); // payouts, admin only
    void SpeedButton4Click(); // hand entry of the current booth
    void SpeedButton5Click(); // bag receipt
    // Fresh sign-in for an admin command; true when the signed-in user is an administrator.
    bool admin_command();

    // New job: clears out a finished receipt, runs the job-start dialog and, for a started job, empties the
    // count table.
    void menu_newjobClick();

    // The running job as the job-start dialog finds it; put back when the job it accepted cannot be stored.
    struct JobSnapshot {
        TJob job;
        QString serviceDate, bagReceived, bagCounted;
        bool jobStarted = false;
        QString serviceCaption, operatorIdCaption, operatorNameCaption;
    };
    JobSnapshot jobSnapshot() const;
    // After the dialog accepted a new job: the due archive, then the count table emptied with the dialog's
    // finished receipt deleted, in one commit. On a failure the old job is put back whole (rows, state, panes)
    // and the room is told that the new job did not start; false then.
    bool storeStartedJob(const JobSnapshot& before);
    // The job-start dialog over `parent`, then the job it accepted stored (storeStartedJob): true when a new job
    // runs. The running job as it was before the dialog (`before`) is the one put back on a failure.
    bool runJobStart(const JobSnapshot& before, QWidget* parent);

    // Booth lookup.
    void Edt_BoothIDChange();
    void Timer1Timer();
    void GetBoothDetail();
    void SearchRoute();
    // The booth-type name the mapping gives for a booth type (letters of either case alike); empty when none.
    QString boothTypeName(const QString& boothType);
    // True when a bag receipt of the route exists (any date, any status); leaves the shared receipt cursor
    // filtered on that route.
    bool check_route_from_bagreceive_tabel(const QString& route);
    void save_new_working_route();

    // Route close: finishes the job's receipt when every received bag is counted, previews the route count
    // sheet, appends the route sum and archives the count table once per job.
    void btn_printClick();
    // Archives the count table as a numbered table under the archive alias (one per route and day).
    void save_old_report();
    // Route completion check after a bag count was edited in the bag panel.
    void Timer2Timer();

    // Summary inputs kept between show_Boxdata and show_text.
    CountSummaryInput FSummary;

    // The archive table component (alias of the archive tables; its table name is set when archiving).
    plat::Table* oldReportTable();
    // Binds the grids to the data module's datasets; the data module is created after the window.
    void bindDataModule();

    // ---- What an edition's window steps use (uMain_edition.cpp) ----
    // The job menu with the edition's commands: the new job, a separator, `beforeBagReceipt`, the bag receipt,
    // `afterBagReceipt`, a separator, "Clear" and the exit.
    void addJobCommands(const QList<QAction*>& beforeBagReceipt, const QList<QAction*>& afterBagReceipt);
    // An edition's menu in the menu bar, before Admin.
    void addMenuBeforeAdmin(QMenu* menu);
    // The route import and screen resolution commands shown in the menu bar.
    void showImportAndResolutionMenus();
    // The tool bar of an edition that keeps the archive viewer and the books there: the archive report and the
    // books button (enabled) shown, the payouts button hidden; `archiveViewer` takes the hidden viewer's size and
    // glyph and its place after the archive report, `adjustment` goes before the books button, and the hidden
    // viewer and the frame test button leave the bar.
    void arrangeBooksToolBar(QToolButton* archiveViewer, QToolButton* adjustment);
    // The hidden test controls on the booth panel: the frame test button, whose click runs `frameTest` instead,
    // and `extra`; all hidden.
    void placeTestControls(const QList<QWidget*>& extra, const std::function<void()>& frameTest);
    // The bag list shades no receipt.
    void showBagListUnshaded();
    // The receipt status the bag panel's radio buttons ask for: "not finish", "finish", or empty when neither is
    // checked.
    QString listedReceiptStatus() const;
    // The window's own receipt cursor filtered to `conditions` and read afresh.
    plat::Table* ownReceiptsWhere(const QList<QPair<QString, QString>>& conditions);
    // The first finished receipt that the window's own receipt cursor lets through (its filter as last set),
    // deleted. Raises when the delete fails.
    void deleteFinishedReceipt();
    // The service date of the running job.
    QString serviceDate() const { return FServiceDate; }
    // The operator panes of the status bar.
    void showOperator(const QString& id, const QString& name);
    // A new job from another window: the job-start dialog over `parent`, the job it accepted stored; true when
    // the new job runs (a failure is told and the old job stays).
    bool startJob(QWidget* parent);
    // The route completion check, run once the events now waiting are handled (after bag counts were edited).
    void checkRouteCompletionSoon();

    // ---- The view the data module and the windows below reach (uMain_view.cpp) ----
    QWidget* viewWidget() override;
    void showWorkingReceipt(const QString& route, const QString& received, const QString& counted) override;
    void showGrandTotal(const QString& total) override;
    void showCountSummary() override;
    void showBagList() override;
    void showPortState(ovex::PortPane pane) override;
    ovex::BoothEntry boothEntry() const override;
    void setBoothId(const QString& boothId) override;
    void clearBoothEntry() override;
    bool boothLookupDue() const override;
    void forgetBoothWarning() override;
    void askBanknotes() override;
    QString operatorIdCaption() const override;
    QString operatorNameCaption() const override;
    void setBagsReceived(const QString& received) override;
    QString bagsCounted() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    QWidget* createBoothEntry();
    QWidget* createCountArea();
    QWidget* createBagPanel();
    void createStatusBar();
    void createTables();
    void refreshPortPane(GlyphStatusPane* pane, bool open);
    // The route checks through the shared receipt cursor (the first booth of a job, and unusual fields).
    void searchRouteThroughCursor(const QString& route);
    bool m_starting = false; // showAtStart() is running
    // The banknote dialog, made with the window and shown for every count.
    QPointer<TInsert_BN> m_banknoteDialog;
    TInsert_BN* banknoteDialog();
    // Reads the summary of the count query's current row into FSummary; false when there is none.
    bool readSummary();
    // The memo's text for FSummary.
    QString summaryMemoText() const;
};

extern TfrmMain* frmMain;

// Marks the bag receipt under the cursor finished (all its bags counted), as one action of its own.
void markReceiptFinished(plat::DataSet* receipts);
// Closes the route of the receipt under the cursor in one commit: the receipt finished, what the close adds
// (withClose, may be empty) and the route sum of the job's rows. Raises when the commit fails; nothing is kept.
void closeRouteInOneCommit(plat::DataSet* receipt, const std::function<void()>& withClose);
