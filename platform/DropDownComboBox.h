#pragma once

#include <QComboBox>

// An editable combo box that says when its list is about to drop down, so the list can be filled afresh.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget* parent = nullptr);
    void showPopup() override;

signals:
    void dropDown();
};
