#pragma once

#include "records/ReferenceList.h"

// The operators who run counting jobs (ID and name, as the job-start dialog lists them).
class TfrmOPList : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmOPList(QWidget* parent = nullptr);
    ~TfrmOPList() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmOPList* frmOPList;

// Opens the window modally and returns when it is closed.
void openOperatorListWindow(QWidget* parent);
