// Booth lookup.
#include "core/uMain.h"

void TfrmMain::wireBoothLookup() {}
