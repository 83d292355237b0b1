#pragma once

#include <QList>
#include <QStringList>

namespace plat {
struct ReportDocument;
struct ReportPage;
} // namespace plat

// Every text of the pages meant for one line that its box cannot hold on one line (it would wrap or be cut), as
// "text (needed mm > box mm)".
QStringList textsTooWide(const plat::ReportDocument& doc);

// What each text item of a page shows when the page is drawn at a resolution (dots per inch: a screen at a zoom,
// a printer, the PDF writer): the lines of the item as they are drawn, top to bottom, without a run of text that
// the drawing clips away. One list per text item, in the page's order.
QList<QStringList> linesDrawn(const plat::ReportPage& page, double dpi);
