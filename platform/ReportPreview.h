#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace plat {

struct ReportDocument;
class ReportPages;

// The preview window itself; callers go through plat::showPreview, which honours the test hook.
void showPreviewWindow(const ReportDocument& document, QWidget* parent);
void showPreviewWindow(const std::shared_ptr<ReportPages>& pages, QWidget* parent);

// The file name the preview proposes for a report's pages: its title with the suffix; characters that a file name
// cannot hold ("/" of a date among them) become "-", and a report without a title is "report".
QString reportFileName(const QString& title, const QString& suffix);

// Asks for a file to save to (save) or to open, in Thai: Debian ships no Thai translation of Qt's own dialogs, so
// this is Qt's widget dialog with its texts set here, and the question before replacing a file is asked here too.
// A name typed without the filter's suffix gets it. Empty when the user cancels.
QString askFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filter, bool save);

} // namespace plat
