/*
 * Shows a report's pages in a modal preview window. PreviewDialog holds the shared ReportPages and
 * a 0-based current page index, and one PageView inside a scroll area draws that page at a zoom
 * factor. Buttons, the page spin box and keyboard shortcuts all lead into goToPage, stepZoom or
 * refresh. refresh picks the page to show, updates the page count and hands the page and zoom to
 * the view. askFileName and reportFileName supply the paths for opening, saving and PDF export.
 */
#include "platform/ReportPreview.h"

#include "platform/Dialogs.h"
#include "platform/Report.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>

namespace plat {

namespace {

// Used on every side of the page, so the view is always 2 * 12 = 24 pixels wider and taller than
// the paper it draws.
constexpr int kPageGap = 12; // pixels of grey around the page

// Draws one page of the document at a zoom factor (1.0: the paper's real size on the screen).
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {
        // paintPage fills the whole widget itself, so Qt's own background fill would only be
        // painted over.
        setAutoFillBackground(false);
        setObjectName(QStringLiteral("ReportPageView"));
    }

    // The fixed size is what makes the scroll area show scroll bars. For example, 210 mm wide at
    // zoom 1.0 and 96 dpi gives 210 * 96 / 25.4 ≈ 793.7, truncated to 793, plus 24 = 817 px. Any
    // earlier highlight is dropped so that a search hit never shows on another page.
    void setPage(const ReportPage& page, bool shown, double zoom) {
        m_page = page;
        m_shown = shown;
        m_zoom = zoom;
        m_highlight = QRectF();
        const QSizeF size = pageSizePx();
        setFixedSize(int(size.width()) + 2 * kPageGap, int(size.height()) + 2 * kPageGap);
        update();
    }

    // The rectangle is in millimetres of the page, as the report items' rects are; paintPage
    // scales it to pixels.
    void setHighlight(const QRectF& rectMm) {
        m_highlight = rectMm;
        update();
    }

    // Converts the highlight's centre from millimetres to view pixels, adding the gap. At 3.78
    // px/mm, a centre of (100, 50) mm becomes (378, 189) + 12 = (390, 201). findText scrolls to
    // this point.
    QPoint highlightCentre() const {
        const QPointF c = m_highlight.center() * dotsPerMm();
        return QPoint(int(c.x()) + kPageGap, int(c.y()) + kPageGap);
    }

    // Uses the horizontal DPI for both axes.
    double dotsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

    // Called once, after the first page has been drawn.
    void setFirstPainted(const std::function<void()>& done) { m_firstPainted = done; }

protected:
    // The callback is queued with a zero timer so that it runs after this paint has returned. It
    // is cleared at once so it fires only one time, and it waits until a page is actually shown.
    void paintEvent(QPaintEvent*) override {
        paintPage();
        if (m_shown && m_firstPainted) {
            QTimer::singleShot(0, this, m_firstPainted);
            m_firstPainted = nullptr;
        }
    }

private:
    void paintPage() {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        if (!m_shown)
            return;
        const QSizeF size = pageSizePx();
        const QRectF paper(kPageGap, kPageGap, size.width(), size.height());
        // The dark shadow is offset 3 px right and down and is drawn before the white paper, so
        // the paper covers all of it except its right and bottom edges.
        painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(paper, Qt::white);
        // After this translation, paintReportPage draws in page coordinates whose origin is the
        // paper's top-left corner.
        painter.translate(paper.topLeft());
        paintReportPage(&painter, m_page, dotsPerMm());
        // Drawn after the page content in yellow with alpha 90, so the matched text still shows
        // through. A default QRectF is invalid and means no highlight.
        if (m_highlight.isValid()) {
            const double d = dotsPerMm();
            const QRectF r(m_highlight.x() * d, m_highlight.y() * d, m_highlight.width() * d, m_highlight.height() * d);
            painter.fillRect(r, QColor(255, 220, 0, 90));
        }
    }

    // With no page, the size is zero, so setPage shrinks the view to just the 24 × 24 px of gap.
    QSizeF pageSizePx() const {
        if (!m_shown)
            return QSizeF(0, 0);
        return m_page.sizeMm * dotsPerMm();
    }

    // A copy of the page last given to setPage; it is drawn only while m_shown is true.
    ReportPage m_page;
    bool m_shown = false;
    std::function<void()> m_firstPainted;
    double m_zoom = 1.0;
    QRectF m_highlight;
};

// What the help command of the preview says: its buttons and its keys.
QString previewHelpText() {
    return QStringLiteral("ปุ่ม\r\n"
                          "  รายการขนาด, - และ +: พอดีความกว้าง ทั้งหน้า หรือขนาด 50% ถึง 300%\r\n"
                          "  |<  <  >  >| และเลขหน้า: หน้าแรก หน้าก่อน หน้าถัดไป หน้าสุดท้าย หรือหน้าที่เลือก\r\n"
                          "  ค้นหา: ค้นหาข้อความในรายงาน\r\n"
                          "  เปิด: เปิดรายงานที่บันทึกไว้\r\n"
                          "  บันทึก: บันทึกรายงานไว้เปิดดูภายหลัง\r\n"
                          "  วิธีใช้: รายการนี้\r\n"
                          "  พิมพ์: พิมพ์รายงาน\r\n"
                          "  PDF: บันทึกรายงานเป็นไฟล์ PDF\r\n"
                          "  ปิด: ปิดหน้าตัวอย่าง\r\n"
                          "\r\n"
                          "แป้นพิมพ์\r\n"
                          "  Page Down, Page Up: หน้าถัดไปและหน้าก่อน\r\n"
                          "  Ctrl+Home, Ctrl+End: หน้าแรกและหน้าสุดท้าย\r\n"
                          "  Ctrl+F: ค้นหา\r\n"
                          "  Ctrl+P: พิมพ์\r\n"
                          "  F1: รายการนี้\r\n"
                          "  Esc: ปิดหน้าตัวอย่าง");
}

} // namespace

QString askFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filter, bool save) {
    // Takes the text between the first "*" and the next ")". "Saved (*.ovr)" gives ".ovr". A
    // filter without "*" gives an empty suffix, and then nothing is appended.
    const QString suffix = filter.section(QStringLiteral("*"), 1).section(QLatin1Char(')'), 0, 0);
    // The suggested path is both the dialog's starting place and, when saving, the preselected
    // file name.
    QFileDialog dialog(parent, title, suggested, filter);
    dialog.setObjectName(QStringLiteral("PreviewFileDialog"));
    // The widget dialog is needed for the label texts below to apply. The dialog's own overwrite
    // check is off because it would test the name before the suffix is added; the loop asks
    // instead.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !suggested.isEmpty())
        dialog.selectFile(suggested);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("โฟลเดอร์:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ชื่อไฟล์:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดไฟล์:"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("บันทึก") : QStringLiteral("เปิด"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
    // Each pass shows the dialog again, so answering no to the overwrite question returns to the
    // dialog rather than cancelling.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        QString path = dialog.selectedFiles().constFirst();
        // The check ignores case, so "a.OVR" is kept as it is, while "a" becomes "a.ovr".
        if (save && !suffix.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
            path += suffix;
        // Opening never asks about overwriting, and ExistingFile already limits it to files that
        // exist.
        if (!save || !QFileInfo::exists(path))
            return path;
        if (AskYesNo(QStringLiteral("มีไฟล์ %1 อยู่แล้ว\r\nต้องการเขียนทับไฟล์เดิมหรือไม่?").arg(QDir::toNativeSeparators(path)),
                     parent))
            return path;
    }
}

namespace {

class PreviewDialog : public QDialog {
public:
    // Builds the toolbar and the scroll area, wires every control to the navigation methods and
    // sizes the window. m_pages is shared with the caller until openPages replaces it.
    PreviewDialog(const std::shared_ptr<ReportPages>& pages, QWidget* parent) : QDialog(parent), m_pages(pages) {
        const QString title = m_pages->title();
        setWindowTitle(title.isEmpty() ? QStringLiteral("ตัวอย่างก่อนพิมพ์") : QStringLiteral("ตัวอย่างก่อนพิมพ์ - ") + title);
        setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);

        auto* bar = new QHBoxLayout;
        auto button = [this, bar](const QString& text, const QString& tip) {
            auto* b = new QToolButton(this);
            b->setText(text);
            b->setToolTip(tip);
            b->setAutoRaise(true);
            bar->addWidget(b);
            return b;
        };
        m_zoomBox = new QComboBox(this);
        // The item data encodes the zoom. -1 means fit width, -2 means whole page, and a positive
        // value is the factor itself, so 50% is stored as 0.5. zoomFactor tells the two fit modes
        // apart by testing below -1.5.
        m_zoomBox->addItem(QStringLiteral("พอดีความกว้าง"), -1.0);
        m_zoomBox->addItem(QStringLiteral("ทั้งหน้า"), -2.0);
        for (int percent : {50, 75, 100, 125, 150, 200, 300})
            m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
        bar->addWidget(m_zoomBox);
        QToolButton* zoomOut = button(QStringLiteral("-"), QStringLiteral("ย่อ"));
        QToolButton* zoomIn = button(QStringLiteral("+"), QStringLiteral("ขยาย"));
        bar->addSpacing(12);
        QToolButton* firstPage = button(QStringLiteral("|<"), QStringLiteral("หน้าแรก"));
        QToolButton* prevPage = button(QStringLiteral("<"), QStringLiteral("หน้าก่อน"));
        m_pageBox = new QSpinBox(this);
        // This is only a placeholder range; showPageCount sets the real one during the first
        // refresh.
        m_pageBox->setRange(1, 1);
        bar->addWidget(m_pageBox);
        m_pageCount = new QLabel(this);
        bar->addWidget(m_pageCount);
        QToolButton* nextPage = button(QStringLiteral(">"), QStringLiteral("หน้าถัดไป"));
        QToolButton* lastPage = button(QStringLiteral(">|"), QStringLiteral("หน้าสุดท้าย"));
        bar->addSpacing(12);
        QToolButton* find = button(QStringLiteral("ค้นหา"), QStringLiteral("ค้นหาข้อความ (Ctrl+F)"));
        QToolButton* open = button(QStringLiteral("เปิด"), QStringLiteral("เปิดรายงานที่บันทึกไว้"));
        QToolButton* save = button(QStringLiteral("บันทึก"), QStringLiteral("บันทึกรายงานไว้เปิดดูภายหลัง"));
        QToolButton* help = button(QStringLiteral("วิธีใช้"), QStringLiteral("ปุ่มและแป้นของหน้าตัวอย่าง (F1)"));
        help->setObjectName(QStringLiteral("PreviewHelp"));
        bar->addStretch(1);
        auto* printButton = new QPushButton(QStringLiteral("พิมพ์"), this);
        printButton->setObjectName(QStringLiteral("PreviewPrint"));
        auto* pdfButton = new QPushButton(QStringLiteral("PDF"), this);
        pdfButton->setObjectName(QStringLiteral("PreviewPdf"));
        auto* closeButton = new QPushButton(QStringLiteral("ปิด"), this);
        closeButton->setObjectName(QStringLiteral("PreviewClose"));
        bar->addWidget(printButton);
        bar->addWidget(pdfButton);
        bar->addWidget(closeButton);

        m_scroll = new QScrollArea(this);
        // Centres a page that is narrower than the viewport; a taller page starts at its top.
        m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_view = new PageView(m_scroll);
        m_scroll->setWidget(m_view);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addLayout(bar);
        layout->addWidget(m_scroll, 1);

        connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
        connect(zoomIn, &QToolButton::clicked, this, [this] { stepZoom(+1); });
        connect(zoomOut, &QToolButton::clicked, this, [this] { stepZoom(-1); });
        // The spin box counts pages from 1 and goToPage from 0. showPageCount blocks this signal
        // when it sets the value, so updating the box never starts another page change.
        connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { goToPage(value - 1); });
        connect(firstPage, &QToolButton::clicked, this, [this] { goToPage(0); });
        // On the first page this asks for index -1. goToPage raises it to 0, finds it already
        // shown and does nothing.
        connect(prevPage, &QToolButton::clicked, this, [this] { goToPage(m_page - 1); });
        connect(nextPage, &QToolButton::clicked, this, [this] { goToPage(m_page + 1); });
        connect(lastPage, &QToolButton::clicked, this, [this] { goToLastPage(); });
        connect(find, &QToolButton::clicked, this, [this] { findText(); });
        connect(open, &QToolButton::clicked, this, [this] { openPages(); });
        connect(save, &QToolButton::clicked, this, [this] { savePages(); });
        connect(help, &QToolButton::clicked, this, [this] { ShowInformation(previewHelpText(), this); });
        connect(printButton, &QPushButton::clicked, this, [this] { printPages(); });
        connect(pdfButton, &QPushButton::clicked, this, [this] { savePdf(); });
        connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

        // These duplicate the buttons. Being children of the dialog, they act only while it is the
        // active window.
        new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { goToPage(m_page + 1); });
        new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { goToPage(m_page - 1); });
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, [this] { goToPage(0); });
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, [this] { goToLastPage(); });
        new QShortcut(QKeySequence::Find, this, [this] { findText(); });
        new QShortcut(QKeySequence::Print, this, [this] { printPages(); });
        new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { ShowInformation(previewHelpText(), this); });

        // Starts at 85% of the primary screen's available area, or at 1000 × 700 when there is no
        // primary screen.
        if (const QScreen* screen = QApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            resize(int(area.width() * 0.85), int(area.height() * 0.85));
        } else {
            resize(1000, 700);
        }
        // Makes Enter close the preview.
        closeButton->setDefault(true);
        // Runs before the first paint, so the view already has a page and a size when the dialog
        // first shows.
        refresh();
        // Once the first page is on the screen, a few pages further are laid out, so that a short report shows
        // its page count; a long one shows the pages found so far until the last page is asked for.
        m_view->setFirstPainted([this] {
            m_pages->countMore(kPagesCountedAhead);
            showPageCount();
        });
    }

protected:
    // Only the two fit modes (negative data) depend on the viewport's size, so fixed zoom levels
    // skip the refresh.
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        if (m_zoomBox->currentData().toDouble() < 0)
            refresh();
    }

private:
    // With no page shown, the fit modes fall back to 1.0, since there is no page to fit. Example:
    // an A4 width of 210 mm at 96 dpi is 793.7 px. In a 900 px wide scroll area with a 16 px
    // scroll bar, the room is 900 - 24 - 16 - 6 = 854, so the zoom is 854 / 793.7 ≈ 1.076. The
    // result is clamped to the range 0.1 to 8.
    double zoomFactor() const {
        const double chosen = m_zoomBox->currentData().toDouble();
        if (chosen > 0 || !m_pageShown)
            return chosen > 0 ? chosen : 1.0;
        const QSizeF pageMm = m_current.sizeMm;
        const double pxPerMm = logicalDpiX() / 25.4;
        // Leave room for the scroll bars, which the fitted page must not bring up.
        const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Takes off the gap on both sides, one scroll bar's width (on the width only) and 6 more
        // pixels.
        const QSize room = m_scroll->size() - QSize(2 * kPageGap + bar + 6, 2 * kPageGap + 6);
        double zoom = room.width() / (pageMm.width() * pxPerMm);
        // Only whole page (-2) also fits the height, taking the smaller of the two ratios.
        if (chosen < -1.5)
            zoom = std::min(zoom, room.height() / (pageMm.height() * pxPerMm));
        return std::clamp(zoom, 0.1, 8.0);
    }

    // Moves to the nearest fixed percentage strictly above or below the factor now in use, with a
    // 0.001 tolerance so the current level is not picked again. From a fit width of 1.076, +
    // chooses 125% and - chooses 100%. At 300%, + finds nothing and the box stays as it is.
    void stepZoom(int direction) {
        const double now = zoomFactor();
        int best = -1;
        for (int i = 0; i < m_zoomBox->count(); ++i) {
            const double z = m_zoomBox->itemData(i).toDouble();
            if (z <= 0)
                continue;
            if (direction > 0 && z > now + 1e-3 && (best < 0 || z < m_zoomBox->itemData(best).toDouble()))
                best = i;
            if (direction < 0 && z < now - 1e-3 && (best < 0 || z > m_zoomBox->itemData(best).toDouble()))
                best = i;
        }
        if (best >= 0)
            m_zoomBox->setCurrentIndex(best);
    }

    void goToPage(int index) {
        index = std::max(0, index);
        // A page beyond the last one goes to the last one (laying pages out up to it finds it).
        if (!m_pages->hasPage(index))
            index = m_pages->pagesKnown() - 1;
        if (index < 0)
            return;
        // Refreshes even on the same page when the spin box shows another number. If 999 is typed
        // while 15 pages are known, the index becomes 14 and the box is reset to 15.
        if (index == m_page && m_pageBox->value() == index + 1)
            return;
        m_page = index;
        refresh();
    }

    void goToLastPage() {
        // pageCount() is called only for its effect on pagesKnown(), which is read next. The wait
        // cursor shows for as long as it runs.
        if (!m_pages->pageCountKnown()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_pages->pageCount();
            QApplication::restoreOverrideCursor();
        }
        goToPage(m_pages->pagesKnown() - 1);
    }

    // Shows "/ 12+" while more pages may follow and "/ 12" once the count is final. The blocker
    // keeps setValue from emitting valueChanged and calling goToPage again.
    void showPageCount() {
        const int known = m_pages->pagesKnown();
        const bool final = m_pages->pageCountKnown();
        {
            const QSignalBlocker block(m_pageBox);
            // While the last page is not found yet, any number may be asked for: past the end is the last page.
            m_pageBox->setRange(1, final ? std::max(1, known) : std::numeric_limits<int>::max());
            m_pageBox->setValue(m_page + 1);
        }
        m_pageCount->setText(final ? QStringLiteral("/ %1").arg(known) : QStringLiteral("/ %1+").arg(known));
    }

    // Falls back to the last known page when the current one does not exist. m_current must be set
    // before zoomFactor is called, because the fit modes read its size.
    void refresh() {
        m_pageShown = m_pages->hasPage(m_page);
        if (!m_pageShown) {
            m_page = std::max(0, m_pages->pagesKnown() - 1);
            m_pageShown = m_pages->hasPage(m_page);
        }
        m_current = m_pageShown ? m_pages->page(m_page) : ReportPage();
        showPageCount();
        m_view->setPage(m_current, m_pageShown, zoomFactor());
    }

    void findText() {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("ค้นหา"), QStringLiteral("ข้อความ:"),
                                                   QLineEdit::Normal, m_findText, &ok);
        if (!ok || text.isEmpty())
            return;
        // A new search text starts at the current page's first item. Repeating the same text
        // resumes just after the last hit.
        if (text != m_findText) {
            m_findText = text;
            m_findPage = m_page;
            m_findItem = -1;
        }
        // Search forward from the last hit, page by page as they are laid out, wrapping round once.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool wrapped = false;
        // Only the first page visited starts at item from; every later page starts at item 0.
        for (int p = m_findPage, from = m_findItem + 1;; ++p, from = 0) {
            // Past the last page, the search wraps to page 0 once. It stops if it has already
            // wrapped, or if page 0 itself is missing, meaning there are no pages at all.
            if (!m_pages->hasPage(p)) {
                if (wrapped || p == 0)
                    break;
                wrapped = true;
                p = 0;
            }
            // After wrapping, the start page is searched again from item 0 and the search ends
            // there, so a lone hit is found again.
            if (wrapped && p > m_findPage)
                break;
            const ReportPage page = p == m_page && m_pageShown ? m_current : m_pages->page(p);
            for (int i = from; i < page.items.size(); ++i) {
                const ReportItem& item = page.items.at(i);
                if (item.kind == ReportItem::Text && item.text.contains(text, Qt::CaseInsensitive)) {
                    // The cursor is restored on each way out, this return and the one after the
                    // loop.
                    QApplication::restoreOverrideCursor();
                    m_findPage = p;
                    m_findItem = i;
                    m_page = p;
                    refresh();
                    // The highlight is set after refresh, because setPage clears it.
                    m_view->setHighlight(item.rect);
                    const QPoint c = m_view->highlightCentre();
                    m_scroll->ensureVisible(c.x(), c.y(), 50, 50);
                    return;
                }
            }
        }
        QApplication::restoreOverrideCursor();
        // After a miss, the next search with the same text starts again at the first item of
        // m_findPage.
        m_findItem = -1;
        ShowInformation(QStringLiteral("ไม่พบข้อความ \"%1\"").arg(text), this);
    }

    QString defaultName(const QString& suffix) const {
        // Proposes a file named after the report title in the current working directory.
        return QDir::current().filePath(reportFileName(m_pages->title(), suffix));
    }

    void openPages() {
        const QString path =
            askFileName(this, QStringLiteral("เปิดรายงาน"), QString(), QStringLiteral("รายงานที่บันทึกไว้ (*.ovr)"), false);
        if (path.isEmpty())
            return;
        ReportDocument loaded;
        // When reading fails, the report already shown stays in place.
        if (!loadReport(path, &loaded)) {
            ShowWarning(QStringLiteral("อ่านไฟล์ %1 ไม่ได้\r\nCannot read %1").arg(QDir::toNativeSeparators(path)), this);
            return;
        }
        m_pages = documentPages(loaded);
        m_page = 0;
        refresh();
    }

    void savePages() {
        const QString path = askFileName(this, QStringLiteral("บันทึกรายงาน"), defaultName(QStringLiteral(".ovr")),
                                         QStringLiteral("รายงานที่บันทึกไว้ (*.ovr)"), true);
        if (path.isEmpty())
            return;
        if (!saveReport(*m_pages, path))
            ShowWarning(QStringLiteral("เขียนไฟล์ %1 ไม่ได้\r\nCannot write %1").arg(QDir::toNativeSeparators(path)), this);
    }

    void savePdf() {
        const QString path = askFileName(this, QStringLiteral("บันทึกเป็นไฟล์ PDF"), defaultName(QStringLiteral(".pdf")),
                                         QStringLiteral("PDF (*.pdf)"), true);
        if (path.isEmpty())
            return;
        if (!writePdf(*m_pages, path))
            ShowWarning(QStringLiteral("เขียนไฟล์ %1 ไม่ได้\r\nCannot write %1").arg(QDir::toNativeSeparators(path)), this);
    }

    void printPages() {
        // A report with no pages opens no print dialog.
        if (!m_pages->hasPage(0))
            return;
        QPrinter printer(QPrinter::HighResolution);
        const QSizeF size = m_pages->page(0).sizeMm;
        // The paper size is given short side first, and the orientation is set separately from the
        // first page. A 297 × 210 mm page becomes 210 × 297 paper in landscape.
        printer.setPageSize(
            QPageSize(QSizeF(std::min(size.width(), size.height()), std::max(size.width(), size.height())),
                      QPageSize::Millimeter));
        printer.setPageOrientation(size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setDocName(m_pages->title());
        QPrintDialog dialog(&printer, this);
        // The page range allows any number while the count is not final.
        dialog.setMinMax(1, m_pages->pageCountKnown() ? std::max(1, m_pages->pagesKnown())
                                                      : std::numeric_limits<int>::max());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() == QDialog::Accepted)
            print(*m_pages, &printer);
        // Runs even after a cancel, so the page count shown catches up with any pages laid out in
        // the meantime.
        showPageCount();
    }

    // The number of pages asked for with countMore once the first page has been painted.
    static constexpr int kPagesCountedAhead = 10;

    std::shared_ptr<ReportPages> m_pages;
    ReportPage m_current; // the page shown
    bool m_pageShown = false;
    int m_page = 0;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    QString m_findText;
    // The page and item of the last hit. An item of -1 means the search begins at item 0 of that
    // page.
    int m_findPage = 0;
    int m_findItem = -1;
};

} // namespace

QString reportFileName(const QString& title, const QString& suffix) {
    // simplified() trims the title and collapses runs of whitespace. "  Stock:  A/B " becomes
    // "Stock: A/B", then "Stock- A-B", and then the suffix is added.
    QString base = title.simplified();
    for (QChar& ch : base)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.category() == QChar::Other_Control)
            ch = QLatin1Char('-');
    if (base.isEmpty())
        base = QStringLiteral("report");
    return base + suffix;
}

// exec() runs the dialog's own event loop and returns when the dialog closes; the dialog lives on
// the stack only for that call.
void showPreviewWindow(const std::shared_ptr<ReportPages>& pages, QWidget* parent) {
    PreviewDialog dialog(pages, parent);
    dialog.setModal(true);
    dialog.exec();
}

void showPreviewWindow(const ReportDocument& document, QWidget* parent) {
    showPreviewWindow(documentPages(document), parent);
}

} // namespace plat
