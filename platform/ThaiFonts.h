#pragma once

#include <QString>

namespace plat {

// Where a Thai face of this system is used.
enum class ThaiFontUse {
    Windows, // the application's font
    Reports  // the stand-in for the report layouts' Windows Thai fonts
};

// The first installed of the Thai faces this system installs (Garuda, Loma, Norasi), in the order the use
// prefers them; empty when none is installed.
QString thaiFontFamily(ThaiFontUse use);

} // namespace plat
