#pragma once

namespace ovex {

// The two programs built from this tree. The executable chooses one at start; the second edition's
// variants are reached through the points that ask edition().
enum class Edition { Main, Receive };

Edition edition();
void setEdition(Edition e);
inline bool isReceiveEdition() { return edition() == Edition::Receive; }

} // namespace ovex
