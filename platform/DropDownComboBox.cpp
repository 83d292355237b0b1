/*
 * Emits dropDown before the list opens, so slots can refill it first.
 */
#include "platform/DropDownComboBox.h"

DropDownComboBox::DropDownComboBox(QWidget* parent) : QComboBox(parent) {}

void DropDownComboBox::showPopup() {
    emit dropDown();
    QComboBox::showPopup();
}
