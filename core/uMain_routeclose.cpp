// Route close, archive and the route completion check.
#include "core/uMain.h"

void TfrmMain::wireRouteClose() {}
