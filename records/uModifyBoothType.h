#pragma once

#include "records/ReferenceList.h"

// The booth types.
class TfrmBoothType : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmBoothType(QWidget* parent = nullptr);
    ~TfrmBoothType() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmBoothType* frmBoothType;

// Opens the window modally and returns when it is closed.
void openBoothTypeWindow(QWidget* parent);
