#pragma once

#include <memory>

class QWidget;

namespace plat {

struct ReportDocument;
class ReportPages;

// The preview window itself; callers go through plat::showPreview, which honours the test hook.
void showPreviewWindow(const ReportDocument& document, QWidget* parent);
void showPreviewWindow(const std::shared_ptr<ReportPages>& pages, QWidget* parent);

} // namespace plat
