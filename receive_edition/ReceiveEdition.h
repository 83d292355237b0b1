#pragma once

#include "shell/EditionWindows.h"

#include <memory>

namespace receive {

// The second edition (Ovex_Link_Receive), both parts. What it does differently is listed in core/Edition.h and
// shell/EditionWindows.h; its executable installs it through ovex::runProgram, the tests through
// ovex::installEdition or ovex::startProgram.
ovex::Edition makeEdition();

} // namespace receive
