#pragma once

#include "records/ReferenceList.h"

// The requesters offered by the advances window.
class TfrmReceive_name : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmReceive_name(QWidget* parent = nullptr);
    ~TfrmReceive_name() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmReceive_name* frmReceive_name;

// Opens the window modally and returns when it is closed.
void openRequesterNameWindow(QWidget* parent);
