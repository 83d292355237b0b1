#include "support/ReportChecks.h"

#include "platform/Report.h"

QStringList textsTooWide(const plat::ReportDocument& doc) {
    QStringList tooWide;
    for (const plat::ReportPage& page : doc.pages)
        for (const plat::ReportItem& item : page.items) {
            if (item.kind != plat::ReportItem::Text || item.text.isEmpty() || item.text.contains(QLatin1Char('\n')))
                continue;
            plat::ReportItem oneLine = item;
            oneLine.text = QStringLiteral("X");
            if (item.rect.height() >= 2 * plat::ReportBuilder::textHeight(oneLine))
                continue; // a box for several lines
            const double needed = plat::ReportBuilder::textWidth(item);
            if (needed > item.rect.width())
                tooWide << QStringLiteral("%1 (%2 > %3)")
                               .arg(item.text)
                               .arg(needed, 0, 'f', 1)
                               .arg(item.rect.width(), 0, 'f', 1);
        }
    return tooWide;
}
