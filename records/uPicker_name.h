#pragma once

#include "records/ReferenceList.h"

// The pickers named on bag receipts.
class TfrmPicker_name : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmPicker_name(QWidget* parent = nullptr);
    ~TfrmPicker_name() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmPicker_name* frmPicker_name;

// Opens the window modally and returns when it is closed.
void openPickerNameWindow(QWidget* parent);
