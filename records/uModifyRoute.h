#pragma once

#include "records/ReferenceList.h"

// The route names.
class TfrmRouth : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmRouth(QWidget* parent = nullptr);
    ~TfrmRouth() override;
};

// The window while it exists; nullptr otherwise.
extern TfrmRouth* frmRouth;

// Opens the window modally and returns when it is closed.
void openRouteNameWindow(QWidget* parent);
