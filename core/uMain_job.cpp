// New job and job start.
#include "core/uMain.h"

void TfrmMain::wireJobCommands() {}
