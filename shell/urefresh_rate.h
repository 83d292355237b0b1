#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmMain;

// The display modes offered, in list order; an entry without a mode (the empty last one) has an empty size.
struct ResolutionEntry {
    QString text;
    QSize size;
};
QList<ResolutionEntry> resolutionEntries();

// Switches the display to one of the fixed modes or back to the mode the screen had at start-up, through the
// main window's display change (which reports a refused mode).
class Tfrmrefresh_rate : public QDialog {
    Q_OBJECT
public:
    // main: the window whose start-up mode and display change are used (the program's main window by default).
    explicit Tfrmrefresh_rate(QWidget* parent = nullptr, TfrmMain* main = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* cb_refresh_rate = nullptr;
    QPushButton* btn_refresh_rate = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void FormCreate();
    void cb_refresh_rateChange();
    void btn_refresh_rateClick();
    void Button1Click();
    void Button2Click();

    int resolutionIndex() const { return FResolutionIndex; }

private:
    TfrmMain* m_main;
    int FResolutionIndex = 0;
};

// Opens the screen resolution window modally and returns when it has been closed.
void openRefreshRateWindow(QWidget* parent);
