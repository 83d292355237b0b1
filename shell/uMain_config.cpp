#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "shell/uExternalPrinter_Config.h"
#include "shell/uKeyPadConfig.h"
#include "shell/uMain.h"
#include "shell/uQ740_Config.h"

// Admin > Config: each settings window is shown modally and frees itself; afterwards the port flags are read
// again and the device's port is set up anew, so a changed port closes now and reopens 1000 ms later.

void TfrmMain::Menu_Q740Click() {
    (new TfrmQ740Config(this))->exec();
    DmQ740->TbComStatus->refresh();
    DmQ740->TbComStatus->first();
    DmQ740->Q740_ApplyConfig();
    show_Q740connect_status();
}

void TfrmMain::Menu_KEYPADClick() {
    (new TfrmConfigKeyPad(this))->exec();
    DmQ740->TbComStatus->refresh();
    DmQ740->TbComStatus->first();
    DmQ740->KeyPad_ApplyConfig();
    show_KEYPADconnect_status();
}

void TfrmMain::menu_PrinterClick() {
    (new TfrmExternalPrinterConfig(this))->exec();
    DmQ740->TbComStatus->refresh();
    DmQ740->TbComStatus->first();
    DmQ740->ExternalPrinter_ApplyConfig();
    show_PRINTERconnect_status();
}
