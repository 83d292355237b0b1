#pragma once

#include "core/CountLimits.h"

#include <QList>
#include <QString>
#include <Qt>

class QGridLayout;
class QLineEdit;
class QWidget;

// The count fields every window that takes the nine counts of a booth by hand shares.
namespace countform {

// A count field: right-aligned, 90 pixels wide, "0" unless another text is given.
QLineEdit* countEdit(const QString& name, QWidget* parent, const QString& text = QStringLiteral("0"));

// Lays the nine count fields (coins of 1, 2, 5 and 10 baht, notes of 20 to 1000 baht, in that order) into the
// grid: the bold headings on headingRow, the coins below the left one and the notes below the right one, each
// row its face, its field and its unit ("เหรียญ" or "ฉบับ"), a gap column between the two halves.
void layOutCounts(QGridLayout* grid, int headingRow, const QString& coinHeading, const QString& noteHeading,
                  Qt::Alignment headingAlignment, const QList<QLineEdit*>& fields);

// The nine counts typed, in the order above; a text that is no whole number raises EConvertError (a number
// beyond the count limits is read as typed, for the limits to refuse).
ovex::BoothCounts typedCounts(const QList<QLineEdit*>& fields);

} // namespace countform
