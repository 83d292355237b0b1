#pragma once

#include "core/Edition.h"

#include <memory>

namespace receive {

// The second edition (Ovex_Link_Receive). What it does differently is listed in core/Edition.h; its executable
// installs it through ovex::runProgram, the tests through ovex::installEdition or ovex::startProgram.
std::unique_ptr<ovex::EditionBehaviour> makeEdition();

} // namespace receive
