#pragma once

class QWidget;

namespace plat {

struct ReportDocument;

// The preview window itself; callers go through plat::showPreview, which honours the test hook.
void showPreviewWindow(const ReportDocument& document, QWidget* parent);

} // namespace plat
