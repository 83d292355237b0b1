#include "core/CountSlip.h"
#include "core/uDmQ740.h"
#include "platform/Timer.h"
#include "shell/uDataQ740.h"
#include "shell/uMain.h"

// The hidden "Q740" button: four typed coin counts go through the counting machine's frame road.
void TfrmMain::Button1Click() {
    auto* window = new TfrmDataQ740(this); // frees itself when closed
    window->exec();
    if (!DmQ740)
        return;
    DmQ740->FQ740Frame = buildTestFrame(FTestC1, FTestC2, FTestC5, FTestC10);
    DmQ740->Timer6->setEnabled(true);
}
