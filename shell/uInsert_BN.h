#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QHideEvent;
class QShowEvent;

// The banknote-count dialog of a count: the number of notes of each kind found in the booth's bag, written
// straight into the data module's note counts when "ตกลง" is pressed. Esc or the close box stores nothing. The
// edits start with the counts the data module already holds for the booth.
class TInsert_BN : public QDialog {
    Q_OBJECT
public:
    explicit TInsert_BN(QWidget* parent = nullptr);
    ~TInsert_BN() override;

    QLabel* Label13 = nullptr; // route of the booth
    QLabel* Label14 = nullptr; // booth ID
    QLineEdit* EdtBN20 = nullptr;
    QLineEdit* EdtBN50 = nullptr;
    QLineEdit* EdtBN100 = nullptr;
    QLineEdit* EdtBN500 = nullptr;
    QLineEdit* EdtBN1000 = nullptr;
    QPushButton* Btnsave = nullptr;

    // Polishes the dialog, makes its window and lays it out now rather than at its first showing, so that the first
    // count costs no more than the others. The route and bag labels then keep their laid-out size while a new text
    // fits it: a new booth ID does not lay the whole dialog out again.
    void prepare();

    void FormShow();
    // Key handling of the five edits: Enter moves on, Esc closes. True when the key was used.
    bool EdtBN20KeyPress(int key);
    bool EdtBN50KeyPress(int key);
    bool EdtBN100KeyPress(int key);
    bool EdtBN500KeyPress(int key);
    bool EdtBN1000KeyPress(int key);
    void BtnsaveClick();

public slots:
    // Hides the dialog rather than closing it: closing a window drops its native window, which the next count
    // would then make again.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool editKeyPress(QWidget* next, int key);
    void showLabelTexts(const QString& route, const QString& booth);

    QSize m_routeLabelSize; // the laid-out sizes the labels keep (empty until prepared)
    QSize m_boothLabelSize;
};

// The dialog while it is shown; nullptr otherwise.
extern TInsert_BN* Insert_BN;
