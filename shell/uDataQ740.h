#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The test input window: four coin counts typed by hand, sent through the counting machine's frame road.
class TfrmDataQ740 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDataQ740(QWidget* parent = nullptr);
    ~TfrmDataQ740() override;

    QLineEdit* c1 = nullptr;
    QLineEdit* c2 = nullptr;
    QLineEdit* c5 = nullptr;
    QLineEdit* c10 = nullptr;
    QPushButton* Button1 = nullptr; // "Send"

    // Enter moves to the next edit, from c10 to "Send". True when the key was used.
    bool c1KeyPress(int key);
    bool c2KeyPress(int key);
    bool c5KeyPress(int key);
    bool c10KeyPress(int key);
    // "Send": the four texts as typed go to the main window's test counts; the window closes.
    void Button1Click();
    void FormClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The window while it exists; nullptr otherwise.
extern TfrmDataQ740* frmDataQ740;
