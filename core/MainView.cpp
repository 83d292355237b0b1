/*
 * Keeps one process-wide MainView pointer. The first view registered holds it until that same view
 * withdraws, and until then or afterwards the lookups give nullptr.
 */
#include "core/MainView.h"

namespace ovex {

namespace {
MainView* g_view = nullptr;
} // namespace

MainView* mainView() {
    return g_view;
}

QWidget* mainViewWidget() {
    return g_view ? g_view->viewWidget() : nullptr;
}

void registerMainView(MainView* view) {
    if (!g_view)
        g_view = view;
}

void withdrawMainView(MainView* view) {
    if (g_view == view)
        g_view = nullptr;
}

} // namespace ovex
