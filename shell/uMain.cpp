/*
 * Builds the counting-room main window and runs its start after the sign-in. The constructor makes
 * the tables, menus, tool bar, booth entry, count grid, summary memo, bag panel and port status
 * panes, connects them, and installs an application-wide event filter. showAtStart then runs
 * FormShow, which records the display mode, applies the sign-in outcome and rebuilds a pending job
 * from the last count row. The filter turns wheel notches into arrow keys and puts the focus back
 * on the booth ID when a window this one opened hides. Closing gives the screen back the display
 * mode recorded at start.
 */
#include "shell/uMain.h"

#include "core/Edition.h"
#include "core/Rollback.h"
#include "core/RouteArchive.h"
#include "core/TextFormat.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DisplayMode.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "shell/EditionWindows.h"
#include "shell/Startup.h"
#include "shell/uInsert_BN.h"
#include "shell/uLogin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

// The destructor clears it only while it still points at the window being destroyed.
TfrmMain* frmMain = nullptr;

namespace {

// The colours of the counting-room screen.
const QColor kSkyBlue(166, 202, 240);
// Grid background; the memo takes kCream; the port panes show kLime for an open link and kRed for
// a closed one.
const QColor kMoneyGreen(192, 220, 192);
const QColor kCream(255, 251, 240);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kAqua(0, 255, 255);
const QColor kYellow(255, 255, 0);
// Text colour of the booth ID entry and the counter labels.
const QColor kNavy(0, 0, 128);
// The count grid's location column, the one that takes the room the others leave.
constexpr int kLocationColumn = 4;

// Start of the service-date pane's caption; FormShow appends the pickup date of a pending job to
// it.
const QString kServicePrefix = QStringLiteral("วันที่Service:");

// The window with its frame: as large as a 1024 x 768 screen, where it opens maximised.
const QSize kWindowFrame(1032, 746);

// Gives the "#rrggbb" form the style sheets take: kSkyBlue (166, 202, 240) becomes "#a6caf0".
QString colourCss(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Text of a start-up field that must hold a value: an empty field stops start-up with the conversion error.
QString requiredText(plat::DataSet* ds, const QString& field) {
    // A null field and an empty text both throw. The exception leaves FormShow or
    // check_continue_job, and showAtStart reports it.
    plat::Field f = ds->fieldByName(field);
    if (f.isNull() || f.asString().isEmpty())
        throw plat::EConvertError(plat::invalidIntegerMessage(QString()));
    return f.asString();
}

// ---- Pictures drawn in code for the tool bar, the buttons and the port panes ----

enum class Glyph { Import, Report, EditData, OldReport, BagIn, CoinIn, CoinOut, Exit, Edit, Save, Delete, Cancel };

// A transparent square, so that a glyph drawn on it keeps no background of its own behind the
// button face.
QPixmap blank(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// Outer rim pen is r/6 wide, inner ring at 0.65 r: for r = 11 the pen is about 1.8 and the ring
// radius 7.15.
void drawCoin(QPainter& p, const QPointF& c, double r, const QColor& fill) {
    p.setPen(QPen(fill.darker(160), r / 6));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(fill.darker(130), r / 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.65, r * 0.65);
}

// Rules fall at each fifth of the height and stop 2 units above the bottom edge. For top 4 and
// height 30 they fall at 10, 16, 22 and 28, while 34 fails y < 32, so four are drawn.
void drawSheet(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(fill);
    p.drawRect(r);
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    for (double y = r.top() + r.height() / 5; y < r.bottom() - 2; y += r.height() / 5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// Every glyph is drawn on a 40-unit grid and scaled by s/40: at s = 18 the factor is 0.45, so a
// 32-unit sheet becomes 14.4 pixels.
QPixmap toolGlyph(Glyph g, int s = 40) {
    QPixmap pm = blank(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = s / 40.0;
    p.scale(k, k);
    switch (g) {
    case Glyph::Import: {
        drawSheet(p, QRectF(14, 4, 22, 30), QColor(230, 255, 230));
        p.setPen(QPen(QColor(0, 128, 0), 1.2));
        p.drawLine(QPointF(25, 4), QPointF(25, 34));
        QPainterPath arrow;
        arrow.moveTo(2, 22);
        arrow.lineTo(12, 22);
        arrow.lineTo(12, 16);
        arrow.lineTo(22, 26);
        arrow.lineTo(12, 36);
        arrow.lineTo(12, 30);
        arrow.lineTo(2, 30);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0, 70, 160), 1.2));
        p.setBrush(QColor(40, 120, 230));
        p.drawPath(arrow);
        break;
    }
    case Glyph::Report: {
        p.setPen(QPen(QColor(50, 50, 50), 1.5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(3, 16, 34, 14), 3, 3);
        drawSheet(p, QRectF(10, 3, 20, 15), Qt::white);
        drawSheet(p, QRectF(10, 26, 20, 11), Qt::white);
        p.setBrush(kLime);
        p.drawEllipse(QPointF(32, 21), 1.8, 1.8);
        break;
    }
    case Glyph::EditData: {
        drawSheet(p, QRectF(5, 4, 24, 32), Qt::white);
        // The rotation for the pencil is undone by restore(), so nothing drawn after it in this
        // case is turned.
        p.save();
        p.translate(26, 22);
        p.rotate(45);
        p.setPen(QPen(QColor(80, 50, 0), 1));
        p.setBrush(QColor(255, 200, 40));
        p.drawRect(QRectF(-3, -14, 6, 24));
        p.setBrush(QColor(240, 140, 140));
        p.drawRect(QRectF(-3, -17, 6, 4));
        p.restore();
        break;
    }
    case Glyph::OldReport: {
        drawSheet(p, QRectF(4, 4, 24, 32), QColor(255, 255, 220));
        p.setPen(QPen(kNavy, 1.8));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(28, 28), 9, 9);
        p.drawLine(QPointF(28, 28), QPointF(28, 22));
        p.drawLine(QPointF(28, 28), QPointF(32, 30));
        break;
    }
    case Glyph::BagIn: {
        QPainterPath bag;
        bag.moveTo(14, 10);
        bag.cubicTo(2, 22, 4, 37, 20, 37);
        bag.cubicTo(36, 37, 38, 22, 26, 10);
        bag.closeSubpath();
        p.setPen(QPen(QColor(100, 60, 20), 1.5));
        p.setBrush(QColor(205, 160, 100));
        p.drawPath(bag);
        p.setBrush(QColor(170, 120, 60));
        p.drawRect(QRectF(13, 6, 14, 5));
        p.setPen(QPen(QColor(90, 50, 10), 2.5));
        QFont f = p.font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(8, 16, 24, 20), Qt::AlignCenter, QStringLiteral("฿"));
        break;
    }
    // Both commands draw the same two coins. The sign's horizontal bar is common to both, and only
    // CoinIn adds the vertical bar, so CoinOut shows a red minus.
    case Glyph::CoinIn:
    case Glyph::CoinOut: {
        drawCoin(p, QPointF(15, 26), 11, QColor(240, 200, 40));
        drawCoin(p, QPointF(22, 17), 11, QColor(220, 220, 220));
        const QColor sign = g == Glyph::CoinIn ? QColor(0, 150, 0) : QColor(200, 0, 0);
        p.setPen(QPen(sign, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(28, 33), QPointF(38, 33));
        if (g == Glyph::CoinIn)
            p.drawLine(QPointF(33, 28), QPointF(33, 38));
        break;
    }
    case Glyph::Exit: {
        p.setPen(QPen(QColor(80, 40, 10), 1.5));
        p.setBrush(QColor(170, 110, 60));
        p.drawRect(QRectF(6, 4, 18, 32));
        p.setBrush(QColor(255, 220, 0));
        p.drawEllipse(QPointF(20, 21), 1.8, 1.8);
        p.setPen(QPen(QColor(200, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 20), QPointF(37, 20));
        p.drawLine(QPointF(31, 14), QPointF(37, 20));
        p.drawLine(QPointF(31, 26), QPointF(37, 20));
        break;
    }
    case Glyph::Edit: {
        p.setPen(QPen(QColor(80, 50, 0), 2));
        p.setBrush(QColor(255, 200, 40));
        p.translate(20, 20);
        p.rotate(45);
        p.drawRect(QRectF(-5, -17, 10, 28));
        p.setBrush(QColor(80, 50, 0));
        QPainterPath tip;
        tip.moveTo(-5, 11);
        tip.lineTo(5, 11);
        tip.lineTo(0, 19);
        tip.closeSubpath();
        p.drawPath(tip);
        break;
    }
    case Glyph::Save: {
        p.setPen(QPen(QColor(20, 20, 90), 2));
        p.setBrush(QColor(50, 80, 200));
        p.drawRoundedRect(QRectF(4, 4, 32, 32), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 4, 20, 12));
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(10, 24, 20, 12));
        break;
    }
    // One cross for both: red for Delete, grey for Cancel.
    case Glyph::Delete:
    case Glyph::Cancel: {
        const QColor c = g == Glyph::Delete ? QColor(200, 0, 0) : QColor(120, 120, 120);
        p.setPen(QPen(c, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(31, 31));
        p.drawLine(QPointF(31, 9), QPointF(9, 31));
        break;
    }
    }
    return pm;
}

// Glyph 0: link open (green plug and tick); glyph 1: link closed (cross on a grey plug).
QPixmap portGlyph(bool open) {
    // Drawn at 16 pixels to fit the 28-pixel status bar; the tick or cross is white on the green
    // or grey disc.
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(open ? QColor(0, 160, 0) : QColor(90, 90, 90));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (open) {
        p.drawLine(QPointF(4.5, 8.5), QPointF(7, 11));
        p.drawLine(QPointF(7, 11), QPointF(11.5, 5));
    } else {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return pm;
}

// The speed buttons' hints come up 100 ms after the mouse rests on a button, not after the usual 700 ms.
class QuickHintStyle : public QProxyStyle {
public:
    // Only the tooltip wake-up delay is changed; every other hint comes from the style being
    // proxied.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One instance is shared by all speed buttons and parented to the application, so it outlives
// them. The QPointer turns null if the style is deleted, and the next call then makes a new one.
QStyle* quickHintStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new QuickHintStyle;
        style->setParent(qApp);
    }
    return style;
}

// The 57-pixel button height is what the 61-pixel tool bar leaves inside its 2-pixel top and
// bottom margins.
QToolButton* makeSpeedButton(QWidget* parent, const QString& name, const QString& hint, Glyph glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStyle(quickHintStyle());
    b->setAutoRaise(true);
    b->setFixedSize(73, 57);
    b->setIcon(QIcon(toolGlyph(glyph)));
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

// The 18-pixel glyph matches the icon size set below; the style sheet gives the sky-blue face and
// a darker pressed state.
QPushButton* makeGlyphButton(QWidget* parent, const QString& name, const QString& caption, Glyph glyph) {
    auto* b = new QPushButton(QIcon(toolGlyph(glyph, 18)), caption, parent);
    b->setObjectName(name);
    b->setIconSize(QSize(18, 18));
    b->setMinimumHeight(30);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #5a7fa8; border-radius: 3px;"
                                    " padding: 3px 8px; } QPushButton:disabled { color: #7a8a9a; }"
                                    " QPushButton:pressed { background: #8fb4dc; }")
                         .arg(colourCss(kSkyBlue)));
    return b;
}

// An invalid QColor by default: the column gets no background of its own unless one is given.
plat::DataColumn gridColumn(const QString& field, const QString& title, int width, Qt::Alignment alignment,
                            const QColor& background = QColor(), bool bold = false) {
    plat::DataColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    c.background = background;
    c.bold = bold;
    return c;
}

// Booth IDs run to seven characters and are shown whole.
plat::DataColumn boothIdColumn(plat::DataColumn c) {
    c.wholeChars = 7;
    return c;
}

// The pixel size is fixed rather than set in points, so the captions keep their size whatever the
// screen's dpi.
QLabel* makeCaption(QWidget* parent, const QString& text, int pixelSize, bool bold = true) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// The minimum height is the font's pixel size plus 12: the 22-pixel booth ID entry is at least 34
// pixels high.
QLineEdit* makeEntry(QWidget* parent, const QString& name, int pixelSize) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    QFont f = e->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    e->setFont(f);
    e->setMinimumHeight(pixelSize + 12);
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// GlyphStatusPane

GlyphStatusPane::GlyphStatusPane(const QString& caption, QWidget* parent)
    : QFrame(parent), m_caption(caption), m_color(kSkyBlue) {
    // A sunken panel; the caption, glyph index, image list and colour are all kept by the setters
    // below, and each setter repaints.
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumHeight(24);
}

void GlyphStatusPane::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void GlyphStatusPane::setGlyphIndex(int index) {
    m_glyphIndex = index;
    update();
}

// Only the pointer is kept: the list must outlive the pane, which holds here because the panes use
// the window's own ImageList2.
void GlyphStatusPane::setImageList(const QList<QPixmap>* images) {
    m_images = images;
    update();
}

void GlyphStatusPane::setColor(const QColor& color) {
    m_color = color;
    update();
}

// The painter lives in its own block so that it has finished before QFrame::paintEvent paints the
// sunken frame over the fill, as one widget takes only one active painter at a time. The glyph is
// drawn only when a list is set and the index lies inside it; the caption then starts 5 pixels
// past it, at x = 6 + 16 + 5 = 27 for a 16-pixel glyph.
void GlyphStatusPane::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.fillRect(rect(), m_color);
        int x = 6;
        if (m_images && m_glyphIndex >= 0 && m_glyphIndex < m_images->size()) {
            const QPixmap& pm = m_images->at(m_glyphIndex);
            p.drawPixmap(x, (height() - pm.height()) / 2, pm);
            x += pm.width() + 5;
        }
        p.setPen(Qt::black);
        p.drawText(QRect(x, 0, width() - x - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    }
    QFrame::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmMain: construction

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ovex_Link"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With its frame, centred.
    plat::placeWindow(this, kWindowFrame);

    // Index 0 is the open-link glyph and index 1 the closed one, the order refreshPortPane and the
    // status panes use.
    ImageList2 = {portGlyph(true), portGlyph(false)};

    // The tables and menu actions must exist before the connections below, which take their
    // pointers.
    createTables();
    createMenus();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralPanel"));
    auto* vbox = new QVBoxLayout(central);
    vbox->setContentsMargins(0, 0, 0, 0);
    vbox->setSpacing(0);
    // The tool bar, count area and status bar are stacked top to bottom; only the count area takes
    // spare height.
    createToolBar();
    vbox->addWidget(ToolBar1);
    vbox->addWidget(createCountArea(), 1);
    createStatusBar();
    vbox->addWidget(status_bar);
    setCentralWidget(central);

    // Both timers start disabled.
    Timer1 = new plat::Timer(1000, this);
    Timer1->setEnabled(false);
    Timer2 = new plat::Timer(1000, this);
    Timer2->setEnabled(false);

    connect(Edt_BoothType, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothTypeChange);
    connect(edt_RouteOpt, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothTypeChange);
    connect(Edt_LOCATION_, &QLineEdit::textChanged, this, &TfrmMain::Edt_LOCATION_Change);
    connect(Clear1, &QAction::triggered, this, &TfrmMain::Clear1Click);
    connect(Menu_Q740, &QAction::triggered, this, &TfrmMain::Menu_Q740Click);
    connect(Menu_KEYPAD, &QAction::triggered, this, &TfrmMain::Menu_KEYPADClick);
    connect(menu_Printer, &QAction::triggered, this, &TfrmMain::menu_PrinterClick);
    connect(menu_endjob, &QAction::triggered, this, &QWidget::close);
    connect(SpeedButton6, &QToolButton::clicked, this, &QWidget::close);
    // These menu items click the tool buttons, so a menu and its button run the same handler, even
    // when that button is hidden.
    connect(N6, &QAction::triggered, btn_print, &QToolButton::click);
    connect(menu_RouthReport, &QAction::triggered, old_report, &QToolButton::click);
    // Puts back the display mode FormShow recorded at start.
    connect(N10, &QAction::triggered, this, [this] { DisplaySettings(32, FStartWidth, FStartHeight, FStartRefresh); });
    connect(DbgBooth, &QAbstractItemView::clicked, this, &TfrmMain::DbgBoothCellClick);
    // The summary follows the row the user makes current in the grid (arrow keys, page keys, the wheel), as a click
    // does; moves made by the program (a count, a refresh) show their own summary when they are done.
    connect(DbgBooth->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Skipped when the row is the same, the index is invalid, the grid lacks the focus
                // (a move the program made), or a count is running.
                if (current.row() == previous.row() || !current.isValid() || !DbgBooth->hasFocus() ||
                    (DmQ740 && DmQ740->count_running()))
                    return;
                try {
                    show_Boxdata();
                } catch (...) {
                    // Told here: the grid is in the middle of moving its cursor.
                    plat::handleException();
                }
                // The location column is cut on a 1024- or 1366-pixel screen: the row reached shows its whole
                // location at the cell.
                DbgBooth->showWholeText(current.sibling(current.row(), kLocationColumn));
            });
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
    wireJobCommands();
    wireBoothLookup();
    wireRouteClose();
    wireBagPanel();
    ovex::editionWindows().installMainWindow(*this);

    // Sees every event of the application before it is delivered (the wheel translation).
    qApp->installEventFilter(this);

    // FormCreate resets the booth warning before the dialogs and the view registration that
    // follow.
    FormCreate();
    // Made here, behind the sign-in, so that the first count costs no more than the others.
    banknoteDialog();
    // The view of the data module and the windows below from here on, once the window is whole.
    ovex::registerMainView(this);
}

// Static, so the sign-in can be centred on where the window will open before the window exists.
QRect TfrmMain::plannedGeometry() {
    return plat::plannedGeometry(kWindowFrame);
}

// The view is withdrawn and the application filter removed first, so that no event or data-module
// call reaches a window being taken apart.
TfrmMain::~TfrmMain() {
    ovex::withdrawMainView(this);
    qApp->removeEventFilter(this);
    if (frmMain == this)
        frmMain = nullptr;
}

// The five named tables are opened at once; TbOldReport is given only its alias, since its table
// name is set later.
void TfrmMain::createTables() {
    Tbworking_date = new plat::Table(plat::kMainAlias, QStringLiteral("Tbworking_route.DB"), this);
    TbCount = new plat::Table(plat::kMainAlias, QStringLiteral("TbCount.DB"), this);
    TbOld_report = new plat::Table(plat::kMainAlias, QStringLiteral("OldReport.db"), this);
    TbRoute_sum = new plat::Table(plat::kMainAlias, QStringLiteral("TbRoute_Sum.DB"), this);
    TbBag = new plat::Table(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"), this);
    for (plat::Table* t : {Tbworking_date, TbCount, TbOld_report, TbRoute_sum, TbBag})
        t->open();
    // Archive tables are named by number; the component is pointed at one when archiving.
    TbOldReport = new plat::Table(this);
    TbOldReport->setAlias(plat::kArchiveAlias);
}

// Stays closed while no table name has been set; once one is set, the first call opens it and
// later calls find it active.
plat::Table* TfrmMain::oldReportTable() {
    // Opened on the archive last made when first asked for after it was made.
    if (!TbOldReport->active() && !TbOldReport->tableName().isEmpty())
        TbOldReport->open();
    return TbOldReport;
}

// Does nothing when there is no data module. The grids show the module's QrCount and TbBag, not
// this window's own TbBag table.
void TfrmMain::bindDataModule() {
    if (!DmQ740)
        return;
    DbgBooth->setDataSet(DmQ740->QrCount);
    DBGrid1->setDataSet(DmQ740->TbBag);
}

void TfrmMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Each action is reparented to the window so that the window owns it rather than the menu that
    // shows it.
    auto item = [this](QMenu* menu, const QString& name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setParent(this);
        return a;
    };

    menu_job = bar->addMenu(QStringLiteral("ปฏิบัติงาน"));
    menu_job->setObjectName(QStringLiteral("menu_job"));
    menu_newjob = item(menu_job, QStringLiteral("menu_newjob"), QStringLiteral("เริ่มงานใหม่"));
    N2 = item(menu_job, QStringLiteral("N2"), QStringLiteral("รับถุงเหรียญ"));
    Clear1 = item(menu_job, QStringLiteral("Clear1"), QStringLiteral("Clear งานค้างนับ"));
    menu_job->addSeparator();
    menu_endjob = item(menu_job, QStringLiteral("menu_endjob"), QStringLiteral("ออกจากโปรแกรม"));

    menu_edit = bar->addMenu(QStringLiteral("แก้ไข"));
    menu_edit->setObjectName(QStringLiteral("menu_edit"));
    Menu_Password = item(menu_edit, QStringLiteral("Menu_Password"), QStringLiteral("แก้ไข-ปรับปรุง ผู้ใช้ระบบ"));
    N9 = item(menu_edit, QStringLiteral("N9"), QStringLiteral("แก้ไข-ปรับปรุงผู้ใช้งาน"));
    Menu_Route = item(menu_edit, QStringLiteral("Menu_Route"), QStringLiteral("แก้ไข-ปรับปรุง ROUTE"));
    Menu_modifyBoothType =
        item(menu_edit, QStringLiteral("Menu_modifyBoothType"), QStringLiteral("แก้ไข-ปรับปรุง ประเภทตู้"));
    N11 = item(menu_edit, QStringLiteral("N11"), QStringLiteral("เจ้าหน้าที่เก็บถุง"));
    // Route and booth-type editing are kept in the menu but hidden.
    Menu_Route->setVisible(false);
    Menu_modifyBoothType->setVisible(false);
    // Opened to administrators only; start-up sets it after the sign-in.
    Menu_Password->setEnabled(false);

    Menu_ImportRoute = bar->addAction(QStringLiteral("Import Route"));
    Menu_ImportRoute->setObjectName(QStringLiteral("Menu_ImportRoute"));
    Menu_ImportRoute->setParent(this);
    // A command on the menu bar itself rather than inside a menu, hidden like the tool button it
    // matches.
    Menu_ImportRoute->setVisible(false);

    menu_report = bar->addMenu(QStringLiteral("Report"));
    menu_report->setObjectName(QStringLiteral("menu_report"));
    N6 = item(menu_report, QStringLiteral("N6"), QStringLiteral("ออกรายงานปัจจุบัน"));
    menu_RouthReport = item(menu_report, QStringLiteral("menu_RouthReport"), QStringLiteral("ออกรายงานย้อนหลัง"));
    N12 = item(menu_report, QStringLiteral("N12"), QStringLiteral("ยอดสะสม"));

    menu_admin = bar->addMenu(QStringLiteral("Admin"));
    menu_admin->setObjectName(QStringLiteral("menu_admin"));
    menu_config = menu_admin->addMenu(QStringLiteral("Config"));
    menu_config->setObjectName(QStringLiteral("menu_config"));
    Menu_Q740 = item(menu_config, QStringLiteral("Menu_Q740"), QStringLiteral("Q740"));
    Menu_KEYPAD = item(menu_config, QStringLiteral("Menu_KEYPAD"), QStringLiteral("KEYPAD"));
    menu_Printer = item(menu_config, QStringLiteral("menu_Printer"), QStringLiteral("PRINTER"));
    Menu_ModifyCountData =
        item(menu_admin, QStringLiteral("Menu_ModifyCountData"), QStringLiteral("แก้ไขปรับปรุงข้อมูลการนับ"));
    menu_mapeboothtype = item(menu_admin, QStringLiteral("menu_mapeboothtype"), QStringLiteral("Mape ประเภทตู้"));
    // Shown to administrators only; start-up sets it after the sign-in.
    menu_admin->menuAction()->setVisible(false);

    menu_resolution = bar->addMenu(QStringLiteral("ปรับความละเอียดจอ"));
    menu_resolution->setObjectName(QStringLiteral("menu_resolution"));
    N8 = item(menu_resolution, QStringLiteral("N8"), QStringLiteral("ปรับความละเอียดจอ"));
    N10 = item(menu_resolution, QStringLiteral("N10"), QStringLiteral("คืนค่าความละเอียดจอ"));
    // The whole resolution menu is hidden; N10's restore is still reached through its connection
    // above.
    menu_resolution->menuAction()->setVisible(false);
}

void TfrmMain::createToolBar() {
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(61);
    ToolBar1->setAutoFillBackground(true);
    // The tool bar and its buttons' hover frames and tooltips are styled in one sheet, so the
    // sky-blue face applies to the frame named ToolBar1 only.
    ToolBar1->setStyleSheet(QStringLiteral("QFrame#ToolBar1 { background: %1; border-bottom: 1px solid #7f9db9; }"
                                           " QToolButton { border: 1px solid transparent; border-radius: 3px; }"
                                           " QToolButton:hover { border: 1px solid #4f7fb0; background: #c6dcf5; }"
                                           " QToolTip { background: #ffffe1; color: black; border: 1px solid black;"
                                           " border-radius: 6px; padding: 4px; }")
                                .arg(colourCss(kSkyBlue)));
    auto* h = new QHBoxLayout(ToolBar1);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(2);

    SpeedButton2 =
        makeSpeedButton(ToolBar1, QStringLiteral("SpeedButton2"), QStringLiteral("Import Route"), Glyph::Import);
    btn_print = makeSpeedButton(ToolBar1, QStringLiteral("btn_print"), QStringLiteral("Report"), Glyph::Report);
    Edit_BagData =
        makeSpeedButton(ToolBar1, QStringLiteral("Edit_BagData"), QStringLiteral("แก้ไขผลการนับ"), Glyph::EditData);
    old_report =
        makeSpeedButton(ToolBar1, QStringLiteral("old_report"), QStringLiteral("รายงานย้อนลหลัง"), Glyph::OldReport);
    SpeedButton5 = makeSpeedButton(ToolBar1, QStringLiteral("SpeedButton5"), QStringLiteral("รับถุงเหรียญ"), Glyph::BagIn);
    SpeedButton4 = makeSpeedButton(ToolBar1, QStringLiteral("SpeedButton4"), QStringLiteral("รับเหรียญ-ธนบัตรเข้าระบบ"),
                                   Glyph::CoinIn);
    SpeedButton3 = makeSpeedButton(ToolBar1, QStringLiteral("SpeedButton3"), QStringLiteral("จ่ายเหรียญ-ธนบัตรออกจากระบบ"),
                                   Glyph::CoinOut);
    Button3 = new QPushButton(QStringLiteral("ยอดเหรียญ"), ToolBar1);
    Button3->setObjectName(QStringLiteral("Button3"));
    SpeedButton6 = makeSpeedButton(ToolBar1, QStringLiteral("SpeedButton6"), QStringLiteral("Exit"), Glyph::Exit);
    Button1 = new QPushButton(QStringLiteral("Q740"), ToolBar1);
    Button1->setObjectName(QStringLiteral("Button1"));

    // Added left to right in this order; the stretch after them keeps the buttons packed at the
    // left edge.
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton2, btn_print, Edit_BagData, old_report, SpeedButton5,
                                                      SpeedButton4, SpeedButton3, Button3, SpeedButton6, Button1})
        h->addWidget(w);
    h->addStretch(1);

    // Commands of the other edition, or reached through the menus only.
    Edit_BagData->setVisible(false);
    old_report->setVisible(false);
    SpeedButton3->setVisible(false);
    Button3->setVisible(false);
    // Button3 is both hidden and disabled, so showing it alone does not make it usable.
    Button3->setEnabled(false);
    Button1->setVisible(false);
}

// Three rows of six columns: booth ID, type and route on the first, the location (spanning columns
// 1 to 3) and operator on the second, and the counter strip across all six on the third.
QWidget* TfrmMain::createBoothEntry() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("BoothPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#BoothPanel { background: #e8eef7; border-bottom: 1px solid #9fb3cc; }"
                       " QLineEdit { background: white; border: 1px solid #7f9db9; padding: 1px 4px; }"));
    auto* grid = new QGridLayout(panel);
    // Narrow margins: the window fits a 1024-pixel screen with its frame.
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);

    Edt_BoothID = makeEntry(panel, QStringLiteral("Edt_BoothID"), 22);
    Edt_BoothID->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; }").arg(colourCss(kYellow).toLower(), colourCss(kNavy)));
    // Fixed widths for the ID, type and route name; the location and operator entries take the
    // width that is left.
    Edt_BoothID->setFixedWidth(125);
    Edt_BoothType = makeEntry(panel, QStringLiteral("Edt_BoothType"), 16);
    Edt_BoothType->setFixedWidth(125);
    Edt_LOCATION_ = makeEntry(panel, QStringLiteral("Edt_LOCATION_"), 16);
    edt_RouteName = makeEntry(panel, QStringLiteral("edt_RouteName"), 16);
    edt_RouteName->setFixedWidth(110);
    edt_RouteOpt = makeEntry(panel, QStringLiteral("edt_RouteOpt"), 16);

    grid->addWidget(makeCaption(panel, QStringLiteral("ID"), 20), 0, 0, Qt::AlignRight);
    grid->addWidget(Edt_BoothID, 0, 1);
    grid->addWidget(makeCaption(panel, QStringLiteral("ประเภทตู้"), 15), 0, 2, Qt::AlignRight);
    grid->addWidget(Edt_BoothType, 0, 3);
    grid->addWidget(makeCaption(panel, QStringLiteral(" ROUTE: "), 15), 0, 4, Qt::AlignRight);
    grid->addWidget(edt_RouteName, 0, 5);
    grid->addWidget(makeCaption(panel, QStringLiteral("สถานที่ติดตั้ง"), 15), 1, 0, Qt::AlignRight);
    grid->addWidget(Edt_LOCATION_, 1, 1, 1, 3);
    grid->addWidget(makeCaption(panel, QStringLiteral(" เจ้าหน้าที่ "), 15), 1, 4, Qt::AlignRight);
    grid->addWidget(edt_RouteOpt, 1, 5, 1, 1);
    edt_RouteOpt->setMinimumWidth(110);

    // Counters: route, bags received / booths counted, grand total.
    auto* counters = new QFrame(panel);
    counters->setObjectName(QStringLiteral("CounterPanel"));
    counters->setStyleSheet(QStringLiteral("QFrame#CounterPanel { background: %1; border: 1px solid #4f7fb0;"
                                           " border-radius: 4px; } QLabel { color: %2; }")
                                .arg(colourCss(kSkyBlue), colourCss(kNavy)));
    auto* cg = new QGridLayout(counters);
    cg->setContentsMargins(12, 1, 12, 1);
    cg->setHorizontalSpacing(8);
    cg->setVerticalSpacing(2);
    // Label4 shows the route, Label5 the bags received, Label7 the booths counted and Label9 the
    // grand total; Clear1Click sets the last three back to "0".
    Label4 = makeCaption(counters, QStringLiteral("B005"), 26);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = makeCaption(counters, QStringLiteral("0"), 26);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label8 = makeCaption(counters, QStringLiteral("/"), 26);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label7 = makeCaption(counters, QStringLiteral("0"), 26);
    Label7->setObjectName(QStringLiteral("Label7"));
    LabelTotalCaption = makeCaption(counters, QStringLiteral("รวม"), 20);
    LabelTotalCaption->setObjectName(QStringLiteral("LabelTotalCaption"));
    Label9 = makeCaption(counters, QStringLiteral("0"), 26);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label9->setMinimumWidth(150);
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4->setMinimumWidth(90);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setMinimumWidth(40);
    Label7->setMinimumWidth(40);
    // One line under the booth fields: route, bags received / booths counted, grand total.
    cg->addWidget(Label4, 0, 0);
    auto* bags = new QHBoxLayout;
    bags->setSpacing(4);
    bags->addWidget(Label5);
    bags->addWidget(Label8);
    bags->addWidget(Label7);
    bags->addStretch(1);
    cg->addLayout(bags, 0, 1);
    cg->addWidget(LabelTotalCaption, 0, 2, Qt::AlignRight);
    cg->addWidget(Label9, 0, 3);
    // Column 1, the bag counts, takes the spare width, which keeps the total at the right-hand
    // end.
    cg->setColumnStretch(1, 1);

    grid->addWidget(counters, 2, 0, 1, 6);
    return panel;
}

// The left side stretches; the right side is fixed at 380 pixels, so any extra window width goes
// to the count grid.
QWidget* TfrmMain::createCountArea() {
    // Left: the booth entry above the count grid. Right, from the tool bar down to the status bar: the summary
    // above the bag panel, so that the bag list has the height of the window for the 10 to 30 routes of a job.
    auto* area = new QWidget(this);
    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 0, 4, 4);
    h->setSpacing(4);
    auto* left = new QWidget(area);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(4);
    lv->addWidget(createBoothEntry());
    h->addWidget(left, 1);

    // Count grid.
    DbgBooth = new plat::DBGrid(area);
    DbgBooth->setObjectName(QStringLiteral("DbgBooth"));
    const Qt::Alignment centre = Qt::AlignCenter;
    // Location must stay at index 4 (after Index, BoothID, BoothType and Route_Name) to match
    // kLocationColumn, which the stretch below and the whole-text display on a row change both
    // use.
    DbgBooth->setColumns({
        gridColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 40, centre, kYellow),
        boothIdColumn(gridColumn(QStringLiteral("BoothID"), QStringLiteral("ID"), 50, centre, kAqua)),
        gridColumn(QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 60, centre),
        gridColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 55, centre),
        gridColumn(QStringLiteral("Location"), QStringLiteral("สถานที่"), 230, Qt::AlignLeft | Qt::AlignVCenter),
        gridColumn(QStringLiteral("AmountCoin"), QStringLiteral("เหรียญ"), 55, centre),
        gridColumn(QStringLiteral("AmountBN"), QStringLiteral("ธนบัตร"), 55, centre),
        gridColumn(QStringLiteral("Total"), QStringLiteral("Total"), 60, centre),
    });
    QFont gridFont = DbgBooth->font();
    // Tahoma where it exists; Loma is the closest installed Thai face and keeps the rows compact.
    gridFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QApplication::font().family()});
    gridFont.setPixelSize(15);
    DbgBooth->setFont(gridFont);
    DbgBooth->setStyleSheet(
        QStringLiteral("QTableView { background: %1; gridline-color: #808080; }").arg(colourCss(kMoneyGreen)));
    DbgBooth->setReadOnly(true);
    // The location takes the room the other columns leave, so that the amounts stay in view on a 1024-pixel
    // screen.
    DbgBooth->horizontalHeader()->setSectionResizeMode(kLocationColumn, QHeaderView::Stretch);
    auto* gridMargin = new QHBoxLayout;
    gridMargin->setContentsMargins(4, 0, 0, 0);
    gridMargin->addWidget(DbgBooth);
    lv->addLayout(gridMargin, 1);

    // Summary memo and bag panel.
    auto* right = new QWidget(area);
    right->setFixedWidth(380);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    Memo1 = new QPlainTextEdit(right);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont memoFont;
    memoFont.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
    memoFont.setStyleHint(QFont::TypeWriter);
    memoFont.setFixedPitch(true);
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: black; }").arg(colourCss(kCream)));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The summary is always 17 lines: the memo shows them all, and no scroll bar for the empty line after them.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is 17 lines plus the frame on both sides, the document margin on both sides and 2
    // pixels. With a 16-pixel line, a 1-pixel frame and a 4-pixel margin that is 272 + 2 + 8 + 2 =
    // 284 pixels.
    const int frame = 2 * Memo1->frameWidth();
    const int margins = 2 * qCeil(Memo1->document()->documentMargin());
    // A line of the memo is as high as its font (ascent and descent); some faces give a line spacing below that.
    const QFontMetricsF metrics(memoFont);
    const int line = qCeil(qMax(metrics.height(), metrics.lineSpacing()));
    Memo1->setFixedHeight(line * 17 + frame + margins + 2);
    // Replaces the zero margins set above with a 4-pixel top margin, which lines the memo up below
    // the tool bar.
    v->setContentsMargins(0, 4, 0, 0);
    v->addWidget(Memo1, 0);
    v->addWidget(createBagPanel(), 1);
    h->addWidget(right);
    return area;
}

// The bag list sits under a sky-blue header and above four action buttons; only the list
// stretches.
QWidget* TfrmMain::createBagPanel() {
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);

    auto* header = new QFrame(panel);
    header->setObjectName(QStringLiteral("BagHeader"));
    header->setStyleSheet(
        QStringLiteral("QFrame#BagHeader { background: %1; border: 1px solid #4f7fb0; }").arg(colourCss(kSkyBlue)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(6, 2, 6, 2);
    LabelBagHeader = makeCaption(header, QStringLiteral("รายการรับถุง"), 15);
    LabelBagHeader->setObjectName(QStringLiteral("LabelBagHeader"));
    hh->addWidget(LabelBagHeader);
    chb_finish = new QRadioButton(QStringLiteral("Route ที่นับเสร็จแล้ว"), header);
    chb_finish->setObjectName(QStringLiteral("chb_finish"));
    chb_not_finish = new QRadioButton(QStringLiteral("Route ที่ยังนับไม่เสร็จ"), header);
    chb_not_finish->setObjectName(QStringLiteral("chb_not_finish"));
    // The unfinished-routes choice starts checked even though both choices are hidden.
    chb_not_finish->setChecked(true);
    hh->addWidget(chb_finish);
    hh->addWidget(chb_not_finish);
    hh->addStretch(1);
    // The list filters of the other edition; nothing to choose here.
    chb_finish->setVisible(false);
    chb_not_finish->setVisible(false);
    v->addWidget(header);

    DBGrid1 = new plat::DBGrid(panel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const Qt::Alignment centre = Qt::AlignCenter;
    // The column widths suit an 8-point Tahoma; the Thai faces here run wider, so the bag list widens its
    // columns a little to keep dates and statuses whole.
    const auto bagWidth = [](int width) { return width * 9 / 8; };
    DBGrid1->setColumns({
        gridColumn(QStringLiteral("Route_name"), QStringLiteral("ROUTE"), bagWidth(45), centre),
        gridColumn(QStringLiteral("Pickup_date"), QStringLiteral("วันที่ Service"), bagWidth(70), centre),
        gridColumn(QStringLiteral("Receive_date"), QStringLiteral("วันที่รับถุง"), bagWidth(65), centre),
        gridColumn(QStringLiteral("Receive_num"), QStringLiteral("ยอดรับ"), bagWidth(40), centre),
        gridColumn(QStringLiteral("Count_num"), QStringLiteral("นับแล้ว"), bagWidth(40), centre),
        gridColumn(QStringLiteral("Status"), QStringLiteral("สถานะ"), bagWidth(55), centre, QColor(), true),
    });
    DBGrid1->setReadOnly(true);
    QFont bagFont = DBGrid1->font();
    bagFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QApplication::font().family()});
    bagFont.setPixelSize(12);
    DBGrid1->setFont(bagFont);
    DBGrid1->horizontalHeader()->setFont(bagFont);
    // A row is the font's height plus 4 pixels, which keeps the 10 to 30 routes of a job on the
    // panel.
    DBGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(bagFont).height() + 4);
    v->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    RzBitBtn1 = makeGlyphButton(panel, QStringLiteral("RzBitBtn1"), QStringLiteral("แก้ไข"), Glyph::Edit);
    RzBitBtn2 = makeGlyphButton(panel, QStringLiteral("RzBitBtn2"), QStringLiteral("บันทึก"), Glyph::Save);
    RzBitBtn4 = makeGlyphButton(panel, QStringLiteral("RzBitBtn4"), QStringLiteral("ลบ"), Glyph::Delete);
    RzBitBtn3 = makeGlyphButton(panel, QStringLiteral("RzBitBtn3"), QStringLiteral("ยกเลิก"), Glyph::Cancel);
    // The save button starts disabled; the other three start enabled.
    RzBitBtn2->setEnabled(false);
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn4, RzBitBtn3})
        buttons->addWidget(b);
    v->addLayout(buttons);
    return panel;
}

// The three port panes keep a fixed share and start red, showing the closed glyph; the date, ID
// and name panes share the spare width equally.
void TfrmMain::createStatusBar() {
    status_bar = new QFrame(this);
    status_bar->setObjectName(QStringLiteral("status_bar"));
    status_bar->setFixedHeight(28);
    auto* h = new QHBoxLayout(status_bar);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    auto pane = [this, h](const QString& name, const QString& caption, int width, int stretch) {
        auto* p = new GlyphStatusPane(caption, status_bar);
        p->setObjectName(name);
        if (width > 0)
            p->setMinimumWidth(width);
        h->addWidget(p, stretch);
        return p;
    };
    s_m1 = pane(QStringLiteral("s_m1"), QStringLiteral("Q740"), 90, 0);
    s_m2 = pane(QStringLiteral("s_m2"), QStringLiteral("KEYPAD"), 100, 0);
    s_m3 = pane(QStringLiteral("s_m3"), QStringLiteral("EXTERNAL PRINTER"), 170, 0);
    for (GlyphStatusPane* p : {s_m1, s_m2, s_m3}) {
        p->setImageList(&ImageList2);
        p->setGlyphIndex(1);
        p->setColor(kRed);
    }
    disp_receive_date = pane(QStringLiteral("disp_receive_date"), kServicePrefix, 200, 1);
    disp_opt_id = pane(QStringLiteral("disp_opt_id"), QStringLiteral("ID:"), 120, 1);
    disp_opt_name = pane(QStringLiteral("disp_opt_name"), QStringLiteral("Name:"), 200, 1);
    s_brantix2010 = pane(QStringLiteral("s_brantix2010"), QStringLiteral("BRANTIX 2010"), 100, 0);
    // Made with the others but never shown.
    s_brantix2010->setVisible(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up

void TfrmMain::FormCreate() {
    // Resets the booth warning; the constructor calls this once.
    FBoothWarned = false;
}

// m_starting holds back closeEvent while FormShow runs. The drawing wait is taken only on the
// first showing. Catching here ensures m_starting is always cleared, else the window could never
// be closed.
void TfrmMain::showAtStart() {
    const bool wasShown = isVisible();
    // The window stays until its start is done: a close asked for while it is being drawn waits for the start.
    m_starting = true;
    show();
    // A box of the start (a pending count, an error) opens over the window, not on an empty screen before it.
    if (!wasShown)
        plat::waitUntilDrawn(this, 10000);
    try {
        FormShow();
    } catch (...) {
        plat::handleException();
    }
    m_starting = false;
}

// Records the display mode before anything can change it, then applies the sign-in outcome. A
// failed sign-in requests termination, yet the rest of the start still runs after the request.
void TfrmMain::FormShow() {
    // The sign-in at start has been answered before the window is shown (see ovex::startProgram).
    Edt_BoothID->setFocus();

    FRouteInBagList = true;
    DmQ740->show_updatedata();

    const plat::DisplayModeInfo mode = plat::displayMode()->currentMode();
    FStartHeight = mode.height;
    FStartWidth = mode.width;
    FStartRefresh = Read_Refresh_Rate();

    if (!FLoginOK) {
        ovex::requestTerminate();
    } else {
        Menu_Password->setEnabled(FIsAdmin);
        menu_admin->menuAction()->setVisible(FIsAdmin);
    }

    // When the edition takes over the start, the working date and the pending job are left to it.
    if (ovex::editionWindows().startUp(*this))
        return;

    updateWorkingDate();
    check_continue_job();

    // No count rows: no pending job to rebuild.
    plat::Query* count = DmQ740->QrCount;
    if (count->isEmpty())
        return;

    // The job is rebuilt from the last count row: nothing of it is stored elsewhere.
    count->last();
    disp_opt_id->setCaption(requiredText(count, QStringLiteral("O_id")));
    disp_opt_name->setCaption(requiredText(count, QStringLiteral("O_name")));
    disp_receive_date->setCaption(kServicePrefix + requiredText(count, QStringLiteral("Pickup_date")));

    // Each required field throws when empty, so a half-filled last row stops the start here rather
    // than restoring a job with blank dates.
    const QString pickup = requiredText(count, QStringLiteral("Pickup_date"));
    const QString received = requiredText(count, QStringLiteral("RCV_date"));
    DmQ740->restoreJobDates(pickup, received);
    FServiceDate = pickup;

    // The bag list is shown unfiltered, on its first row.
    DmQ740->TbBag->setFiltered(false);
    DmQ740->TbBag->first();
}

// Three cases: an empty table gets today appended; a stored date other than today is replaced and
// the edition's new-day work runs; today's date already stored writes nothing. Only the second
// case clears anything for a new day.
void TfrmMain::updateWorkingDate() {
    const QString today = plat::dateText(plat::Clock::today());
    try {
        // The date and what a new day clears out commit together: a failure leaves both for the next start.
        plat::Transaction transaction(plat::kMainAlias);
        Tbworking_date->first();
        if (!Tbworking_date->isEmpty()) {
            if (Tbworking_date->fieldByName(QStringLiteral("Working_date")).asString() != today) {
                Tbworking_date->edit();
                Tbworking_date->fieldByName(QStringLiteral("Working_date")).setAsString(today);
                Tbworking_date->postAndRefresh();
                ovex::edition().newWorkingDay(*DmQ740);
            }
        } else {
            Tbworking_date->append();
            Tbworking_date->fieldByName(QStringLiteral("Working_date")).setAsString(today);
            Tbworking_date->postAndRefresh();
        }
        transaction.commit();
    } catch (...) {
        // The start goes on with the stored rows as they were.
        ovex::rereadAfterRollback({Tbworking_date, DmQ740->TbBag});
        ovex::tellWriteFailure(ovex::WriteAction::WorkingDate, QString(), this);
    }
}

// No count rows sets both bag counters to "0". Otherwise the last row gives the route and dates, a
// warning names the pending route, and the bag counters are set from its receipt.
void TfrmMain::check_continue_job() {
    plat::Query* count = DmQ740->QrCount;
    if (count->isEmpty()) {
        FBagReceived = QStringLiteral("0");
        FBagCounted = QStringLiteral("0");
        return;
    }

    count->last();
    const QString route = requiredText(count, QStringLiteral("Route_name"));
    const QString serviceDate = requiredText(count, QStringLiteral("Pickup_date"));
    // The dates the pending counts were taken with are the ones the next counts take.
    DmQ740->setCountDates(serviceDate, requiredText(count, QStringLiteral("RCV_date")));

    plat::ShowWarning(QStringLiteral("Route:") + route + QStringLiteral("\r\n") + QStringLiteral("วันที่จัดเก็บ:") +
                          serviceDate + QStringLiteral("\r\n") + QStringLiteral("ค้างในระบบการนับ"),
                      this);

    disp_receive_date->setCaption(ovex::edition().servicePrefix() + serviceDate);

    // The pending route's receipt, read through a cursor of its own: the bag list stays as it is.
    plat::Table bag(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"));
    bag.open();
    // A receipt matches only when both its pickup date and its route match the pending ones; with
    // no match FBagReceived and FBagCounted keep their earlier values.
    bag.setFilterConditions({{QStringLiteral("Pickup_date"), serviceDate}, {QStringLiteral("Route_name"), route}});
    bag.setFiltered(true);
    if (!bag.isEmpty()) {
        FBagReceived = QString::number(bag.fieldByName(QStringLiteral("Receive_num")).asInteger());
        // The counted number is the count query's row count: 12 pending rows give "12".
        FBagCounted = QString::number(count->recordCount());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Closing, display mode

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Ignored while the start runs; see showAtStart.
    if (m_starting) {
        event->ignore();
        return;
    }
    // Give the screen back the mode it had when the program started.
    if (FStartWidth > 0 && FStartHeight > 0)
        DisplaySettings(32, FStartWidth, FStartHeight, FStartRefresh);
    event->accept();
}

// Each known failure code gets its own message box; success and any code not listed show nothing.
// The result is returned either way.
int TfrmMain::DisplaySettings(int bitsPerPixel, int width, int height, int frequency) {
    Q_UNUSED(bitsPerPixel) // the screens served run at 32 bits; the display layer keeps the depth
    const int result = plat::displayMode()->changeMode(width, height, frequency, true);
    QString message;
    switch (result) {
    case plat::DISP_CHANGE_RESTART:
        message = QStringLiteral("The computer must be restarted in order for the graphics mode to work.");
        break;
    case plat::DISP_CHANGE_FAILED:
        message = QStringLiteral("The display driver failed the specified graphics mode.");
        break;
    case plat::DISP_CHANGE_BADMODE:
        message = QStringLiteral("The graphics mode is not supported.");
        break;
    case plat::DISP_CHANGE_NOTUPDATED:
        message = QStringLiteral("Unable to write settings to the registry.");
        break;
    case plat::DISP_CHANGE_BADFLAGS:
        message = QStringLiteral("An invalid set of flags was passed in.");
        break;
    default:
        break;
    }
    if (!message.isEmpty())
        plat::ShowInformation(message, this);
    return result;
}

int TfrmMain::Read_Refresh_Rate() {
    return plat::displayMode()->currentMode().refreshRate;
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse wheel: one notch is one press of the up or down arrow, so the focused grid or list moves by one row.

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only a dialog or plain window whose parent belongs to this window counts; its hiding sends
    // the focus back to the booth ID entry.
    if (event->type() == QEvent::Hide) {
        // A window this one opened (dialog, message box, report window) goes: the next booth ID can be typed.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != this && w->isWindow() && w->parentWidget() && w->parentWidget()->window() == this &&
            (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window) && Edt_BoothID)
            Edt_BoothID->setFocus();
    }
    // One wheel event becomes one arrow key, whatever its size: a delta of +120 or +240 alike
    // sends a single Key_Up. The event is then consumed, so nothing scrolls by itself. Events with
    // no vertical delta pass on unchanged.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0) {
            // The key goes to the focused widget, or to the widget under the wheel when nothing
            // has the focus.
            QWidget* target = QApplication::focusWidget();
            if (!target)
                target = qobject_cast<QWidget*>(watched);
            if (target) {
                QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, wheel->modifiers());
                QCoreApplication::sendEvent(target, &key);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Booth entry fields

void TfrmMain::Edt_BoothTypeChange() {
    // A text starting with T or t is replaced by "Topup" and the call returns; any other text goes
    // to the data module, when there is one.
    const QString text = Edt_BoothType->text();
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('T') || text.at(0) == QLatin1Char('t'))) {
        Edt_BoothType->setText(QStringLiteral("Topup"));
        return;
    }
    if (DmQ740)
        DmQ740->setBoothType(text);
}

void TfrmMain::Edt_LOCATION_Change() {
    if (DmQ740)
        DmQ740->setLocation(Edt_LOCATION_->text());
}

// ---------------------------------------------------------------------------------------------------------------
// Pending count, summary, port panes

void TfrmMain::Clear1Click() {
    // Nothing is reset when clearing failed, so the counters still match the rows that stay.
    if (!clearPendingCounts())
        return;
    Label9->setText(QStringLiteral("0"));
    Label7->setText(QStringLiteral("0"));
    Label5->setText(QStringLiteral("0"));
    // The edition decides whether the bag list then shows only the receipts whose status is 'not
    // finish'.
    if (ovex::edition().clearingListsOpenReceipts()) {
        DmQ740->TbBag->setFilterText(QStringLiteral("status='not finish'"));
        DmQ740->TbBag->setFiltered(true);
    }
}

bool TfrmMain::clearPendingCounts() {
    try {
        empty_tbcount();
    } catch (...) {
        // After a failed clear, each data set drops its pending edit and rereads. Any error of its
        // own is swallowed so the others are still reset, and a single message reports the
        // failure.
        for (plat::DataSet* dataSet :
             {static_cast<plat::DataSet*>(DmQ740->QrCount), static_cast<plat::DataSet*>(TbOld_report),
              static_cast<plat::DataSet*>(TbRoute_sum), static_cast<plat::DataSet*>(DmQ740->TbRoute_Sum)}) {
            try {
                dataSet->cancel();
                dataSet->refresh();
            } catch (...) {
            }
        }
        ovex::tellWriteFailure(ovex::WriteAction::Clear, QString(), this);
        return false;
    }
    return true;
}

void TfrmMain::empty_tbcount() {
    // Counted money never leaves the records while it stays in the room stock: rows of a closed route whose
    // archive is still due, and rows that no archive holds yet, are archived before they go. When that fails the
    // rows stay.
    const int archived = ovex::archiveCountRowsOutsideArchive(plat::dateText(plat::Clock::today()));
    // The archive and route-sum tables are marked for a reread only when rows were actually
    // archived.
    if (archived > 0) {
        TbOld_report->refreshWhenUsed();
        DmQ740->TbRoute_Sum->refreshWhenUsed();
    }
    {
        // Scoped so the transaction ends right after commit; an exception from emptyCountTable
        // leaves the scope without commit and passes up to clearPendingCounts.
        plat::Transaction transaction(plat::kMainAlias);
        ovex::emptyCountTable();
        transaction.commit();
    }
    Memo1->clear();
    DmQ740->QrCount->refresh();
    DmQ740->QrCount->first();
}

// FSummary is replaced only when the input reads; on failure the previous summary, and the memo
// showing it, stay as they were.
bool TfrmMain::readSummary() {
    CountSummaryInput in;
    if (!readCountSummaryInput(DmQ740->QrCount, &in))
        return false;
    FSummary = in;
    return true;
}

void TfrmMain::show_Boxdata() {
    if (readSummary())
        show_text();
}

// Each line ends with a newline, so the text ends with an empty line after the 17; room for 17
// lines of 40 characters, 680 in all, is reserved up front.
QString TfrmMain::summaryMemoText() const {
    QString text;
    text.reserve(17 * 40);
    for (const QString& line : countSummaryLines(FSummary)) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

void TfrmMain::show_text() {
    Memo1->setPlainText(summaryMemoText());
}

// Forwards to the free MakeSp function.
QString TfrmMain::MakeSp(int n) const {
    return ::MakeSp(n);
}

// Open shows glyph 0 on lime; closed shows glyph 1 on red.
void TfrmMain::refreshPortPane(GlyphStatusPane* pane, bool open) {
    pane->setGlyphIndex(open ? 0 : 1);
    pane->setColor(open ? kLime : kRed);
}

// s_m1 follows VaComm1, s_m2 VaComm2 and s_m3 VaComm3; without a data module each pane shows
// closed.
void TfrmMain::show_Q740connect_status() {
    refreshPortPane(s_m1, DmQ740 && DmQ740->VaComm1->isOpen());
}

void TfrmMain::show_KEYPADconnect_status() {
    refreshPortPane(s_m2, DmQ740 && DmQ740->VaComm2->isOpen());
}

void TfrmMain::show_PRINTERconnect_status() {
    refreshPortPane(s_m3, DmQ740 && DmQ740->VaComm3->isOpen());
}

// The edition's window set decides what the list shows.
void TfrmMain::show_list() {
    ovex::editionWindows().showList(*this);
}

// A click shows the summary of the clicked row, also when that row was already current, which the
// row-change handler skips.
void TfrmMain::DbgBoothCellClick() {
    show_Boxdata();
}
