/*
 * Builds the count fields and their grid placement for every window that takes a booth's nine
 * counts by hand. The same fields are then read back as counts through ovex::countsFromTexts.
 */
#include "records/CountForm.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace countform {

QLineEdit* countEdit(const QString& name, QWidget* parent, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(90);
    return edit;
}

void layOutCounts(QGridLayout* grid, int headingRow, const QString& coinHeading, const QString& noteHeading,
                  Qt::Alignment headingAlignment, const QList<QLineEdit*>& fields) {
    QWidget* parent = grid->parentWidget();
    auto* coins = new QLabel(coinHeading, parent);
    auto* notes = new QLabel(noteHeading, parent);
    QFont strong = coins->font();
    strong.setBold(true);
    coins->setFont(strong);
    notes->setFont(strong);
    grid->addWidget(coins, headingRow, 0, 1, 3, headingAlignment);
    grid->addWidget(notes, headingRow, 4, 1, 3, headingAlignment);
    grid->setColumnMinimumWidth(3, 24);

    const char* const faces[] = {"1 บาท",  "2 บาท",   "5 บาท",   "10 บาท",  "20 บาท",
                                 "50 บาท", "100 บาท", "500 บาท", "1000 บาท"};
    // With fewer than nine fields only those given are placed; fields beyond the ninth are
    // ignored.
    for (int i = 0; i < 9 && i < fields.size(); ++i) {
        const bool coin = i < 4;
        // For i = 3 (10 baht) the row is headingRow + 4 in column 0. For i = 5 (50 baht) it is
        // headingRow + 2 in column 4. The notes therefore run one row deeper than the coins.
        const int row = headingRow + 1 + (coin ? i : i - 4);
        const int col = coin ? 0 : 4;
        grid->addWidget(new QLabel(QString::fromUtf8(faces[i]), parent), row, col);
        grid->addWidget(fields[i], row, col + 1);
        grid->addWidget(new QLabel(coin ? QStringLiteral("เหรียญ") : QStringLiteral("ฉบับ"), parent), row, col + 2);
    }
}

ovex::BoothCounts typedCounts(const QList<QLineEdit*>& fields) {
    QStringList texts;
    for (const QLineEdit* field : fields)
        texts.append(field->text());
    // Every field is read, in list order, so the list order decides which face each count belongs
    // to.
    return ovex::countsFromTexts(texts);
}

} // namespace countform
