#pragma once

#include "platform/Report.h"

#include <QList>
#include <QVariantMap>

class QWidget;

// The two slips of the payout window, one page each: the payout slip of an accounting payout (A4 landscape,
// from a TbPay row) and the advance slip of an employee advance (200 by 130 mm, from a spend_adv row).
namespace reports {

// One page per payout row, in the order given; fields are read by their TbPay names.
plat::ReportDocument buildPayoutSlip(const QList<QVariantMap>& payRows);
// One page per advance row, in the order given; fields are read by their spend_adv names.
plat::ReportDocument buildAdvanceSlip(const QList<QVariantMap>& advanceRows);

// Prepare and open the preview; return when the preview is closed.
void showPayoutSlip(const QList<QVariantMap>& payRows, QWidget* parent = nullptr);
void showAdvanceSlip(const QList<QVariantMap>& advanceRows, QWidget* parent = nullptr);

} // namespace reports
