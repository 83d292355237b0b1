// What an edition's window steps change in the main window, and what they read of it.
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "shell/uMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// The menu is cleared first, so calling this again replaces the edition's actions instead of
// adding a second copy; new job stays first and Clear1 and end job stay last.
void TfrmMain::addJobCommands(const QList<QAction*>& beforeBagReceipt, const QList<QAction*>& afterBagReceipt) {
    menu_job->clear();
    menu_job->addAction(menu_newjob);
    menu_job->addSeparator();
    menu_job->addActions(beforeBagReceipt);
    menu_job->addAction(N2);
    menu_job->addActions(afterBagReceipt);
    menu_job->addSeparator();
    menu_job->addAction(Clear1);
    menu_job->addAction(menu_endjob);
}

void TfrmMain::addMenuBeforeAdmin(QMenu* menu) {
    // Inserting before the admin menu's action keeps admin to the right of every menu added this
    // way.
    menuBar()->insertMenu(menu_admin->menuAction(), menu);
}

void TfrmMain::showImportAndResolutionMenus() {
    Menu_ImportRoute->setVisible(true);
    menu_resolution->menuAction()->setVisible(true);
}

// The archive viewer takes Edit_BagData's size and icons, so it looks like the button it replaces
// in the bar.
void TfrmMain::arrangeBooksToolBar(QToolButton* archiveViewer, QToolButton* adjustment) {
    archiveViewer->setAutoRaise(true);
    archiveViewer->setFixedSize(Edit_BagData->size());
    archiveViewer->setIcon(Edit_BagData->icon());
    archiveViewer->setIconSize(Edit_BagData->iconSize());
    if (auto* bar = qobject_cast<QBoxLayout*>(ToolBar1->layout())) {
        const QList<QWidget*> order{SpeedButton2, btn_print,    old_report, archiveViewer, SpeedButton5,
                                    SpeedButton4, SpeedButton3, adjustment, Button3,       SpeedButton6};
        // Every listed widget is taken out before any is put back, so each index below refers to
        // the new order; Edit_BagData and Button1 leave the layout for good.
        for (QWidget* b : order)
            bar->removeWidget(b);
        bar->removeWidget(Edit_BagData);
        bar->removeWidget(Button1);
        for (int i = 0; i < order.size(); ++i)
            bar->insertWidget(i, order.at(i));
    }
    // These visibility changes apply even when the bar's layout is not a box layout and the order
    // was left unchanged.
    Edit_BagData->setVisible(false);
    old_report->setVisible(true);
    SpeedButton3->setVisible(false);
    Button3->setVisible(true);
    Button3->setEnabled(true);
}

void TfrmMain::placeTestControls(const QList<QWidget*>& extra, const std::function<void()>& frameTest) {
    QWidget* boothPanel = Edt_BoothID->parentWidget();
    Button1->setParent(boothPanel);
    Button1->setVisible(false);
    for (QWidget* control : extra) {
        control->setParent(boothPanel);
        control->setVisible(false);
    }
    // Dropping every earlier connection from Button1 to this window keeps a repeated call from
    // running frameTest twice per click.
    disconnect(Button1, nullptr, this, nullptr);
    connect(Button1, &QPushButton::clicked, this, frameTest);
}

void TfrmMain::showBagListUnshaded() {
    DBGrid1->setCellColours({});
}

QString TfrmMain::listedReceiptStatus() const {
    // When both boxes are checked, "finish" wins; when neither is checked, the result is empty.
    if (chb_finish->isChecked())
        return QStringLiteral("finish");
    if (chb_not_finish->isChecked())
        return QStringLiteral("not finish");
    return QString();
}

plat::Table* TfrmMain::ownReceiptsWhere(const QList<QPair<QString, QString>>& conditions) {
    // The filter is switched off before its conditions change and on again afterwards, so the new
    // conditions take effect.
    TbBag->setFiltered(false);
    TbBag->setFilterConditions(conditions);
    TbBag->setFiltered(true);
    TbBag->refresh();
    return TbBag;
}

void TfrmMain::deleteFinishedReceipt() {
    // Other cursors post to the same table; see what is there now.
    TbBag->refresh();
    // Only the first finished receipt in cursor order is deleted; when there is none, nothing
    // happens.
    if (TbBag->locate(QStringLiteral("Status"), {QStringLiteral("finish")}, plat::loCaseInsensitive))
        TbBag->deleteRecord();
}

void TfrmMain::showOperator(const QString& id, const QString& name) {
    disp_opt_id->setCaption(id);
    disp_opt_name->setCaption(name);
}
