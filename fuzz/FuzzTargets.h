#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Entry points shared by the libFuzzer targets and the corpus replay: each takes one input as the device would
// send it and aborts when an invariant of the code under test breaks. Rubbish in is expected; a crash, a
// sanitizer report or an abort is a finding.
namespace ovexfuzz {

// Aborts with what broke: the fuzzer records the input as a finding.
inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Counting-machine bytes: gathered in pieces and whole, every body decoded and converted.
void frames(const uint8_t* data, size_t size);

// Keypad bytes: one gathered message, split and parsed.
void keypad(const uint8_t* data, size_t size);

// A workbook file of either format (the content tells which), read row by row and whole (FuzzWorkbook.cpp).
void workbook(const uint8_t* data, size_t size);

} // namespace ovexfuzz
