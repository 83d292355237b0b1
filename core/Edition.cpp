#include "core/Edition.h"

namespace ovex {

namespace {
Edition g_edition = Edition::Main;
}

Edition edition() { return g_edition; }
void setEdition(Edition e) { g_edition = e; }

} // namespace ovex
