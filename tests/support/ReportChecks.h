#pragma once

#include <QStringList>

namespace plat {
struct ReportDocument;
}

// Every text of the pages meant for one line that its box cannot hold on one line (it would wrap or be cut), as
// "text (needed mm > box mm)".
QStringList textsTooWide(const plat::ReportDocument& doc);
