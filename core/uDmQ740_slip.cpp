#include "core/CountSlip.h"
#include "core/KeptStatements.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SerialLink.h"

#include <QPointer>

// The count slip on the slip printer, and the booth-type look-ups it shares with the booth lookup.

bool TDmQ740::print_slip(const QString& BoothID, const QString& BoothType, const QString& /*MapeBoothType*/,
                         const QString& Route_Name, const QString& /*Route_OptName*/, const QString& /*Location*/,
                         const ovex::BoothCounts& Counts, const QString& /*MCTYPE*/, const QString& OperatorID,
                         const QString& /*Branch_Name*/, const QString& /*Pickup_Date*/,
                         const QString& /*Count_Date*/) {
    // The slip names the booth type as the mapping table calls it; a type without a mapping prints as it is.
    // The select is prepared once: a slip is printed for every booth.
    static QPointer<KeptStatements> kept;
    if (!kept || kept->parent() != this) {
        delete kept;
        kept = new KeptStatements(this);
    }
    QVariantList mapping;
    const QString typeName =
        kept->firstRow(
            QStringLiteral("select MapeName from TbMapeBoothType where BoothType = ? order by rowid limit 1"),
            {BoothType}, &mapping)
            ? mapping.value(0).toString()
            : BoothType;

    CountSlipValues slip;
    slip.operatorId = OperatorID;
    slip.routeName = Route_Name;
    slip.boothId = BoothID;
    slip.boothTypeName = typeName;
    slip.counts = Counts;
    slip.date = plat::Clock::today();
    slip.time = plat::Clock::now().time();
    // One write; a closed printer port drops it without notice.
    return VaComm3->writeText(countSlipText(slip));
}

QString TDmQ740::get_boothtype(const QString& boothType) {
    return boothTypeCategory(boothType);
}

QString TDmQ740::GetBootType(const QString& boothType) {
    // Re-read: the mapping is edited through other windows' own table components.
    if (Table2->active())
        Table2->refresh();
    else
        Table2->open();
    if (!Table2->locate(QStringLiteral("BoothType"), {boothType}, plat::loCaseInsensitive))
        return QString();
    return Table2->fieldByName(QStringLiteral("MapeName")).asString();
}
