#pragma once

#include "records/ArchiveWindow.h"

#include <QWidget>

class QPushButton;

// The archive viewer for one day of archiving: lists the routes archived that day, shows the count rows of the
// chosen archive, prints its route count sheet and opens the correction of one of its rows. Shown without
// blocking; closing only hides it.
class TEdit_BagData : public archive::ArchiveWindow {
    Q_OBJECT
public:
    explicit TEdit_BagData(QWidget* parent = nullptr);
    ~TEdit_BagData() override;

    QPushButton* RzBitBtn1 = nullptr; // "Print"
    QPushButton* RzBitBtn5 = nullptr; // "Exit"

    void RzBitBtn1Click();
    void RzBitBtn5Click();
};

// The main window's tool button "Edit_BagData": a new viewer each time, shown without blocking.
TEdit_BagData* openEditBagDataWindow(QWidget* parent);
