#pragma once

#include "records/ReferenceList.h"

// The branch codes offered by the payout window.
class TfrmBrance_name : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmBrance_name(QWidget* parent = nullptr);
    ~TfrmBrance_name() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmBrance_name* frmBrance_name;

// Opens the window modally and returns when it is closed.
void openBranchNameWindow(QWidget* parent);
