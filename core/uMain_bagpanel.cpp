// Bag panel, tool bar and count grid commands.
#include "core/uMain.h"

void TfrmMain::wireBagPanel() {}
