#pragma once

#include "records/ReferenceList.h"

class QToolButton;

// The names printed on slips for each booth type of the route details. The grid stays disabled until Add or
// Edit; the buttons act on the table's state as it is and are never switched off.
class TfrmMapeBoothType : public TReferenceGridForm {
    Q_OBJECT
public:
    explicit TfrmMapeBoothType(QWidget* parent = nullptr);
    ~TfrmMapeBoothType() override;

    QToolButton* AddBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CanCelBtn = nullptr;
    QToolButton* CloseBtn = nullptr;

    void FormCreate();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void SaveBtnClick();
    void CanCelBtnClick();
    void CloseBtnClick();
};

// The window while it exists; nullptr otherwise.
extern TfrmMapeBoothType* frmMapeBoothType;

// Opens the window modally and returns when it is closed.
void openMapeBoothTypeWindow(QWidget* parent);
