#pragma once

#include "records/ReferenceList.h"

// The department codes offered by the payout window.
class TfrmDep_name : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmDep_name(QWidget* parent = nullptr);
    ~TfrmDep_name() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmDep_name* frmDep_name;

// Opens the window modally and returns when it is closed.
void openDepartmentNameWindow(QWidget* parent);
