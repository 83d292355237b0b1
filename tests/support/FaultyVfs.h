#pragma once

// A SQLite file system for tests that fails one chosen disk operation: a thin layer over the default one that
// counts every write, sync and truncate of every file SQLite opens (database, write-ahead log, journal) while it
// is armed, and fails the N-th of them. SQLite's library is shared by the program's own handle and Qt's SQLite
// driver, so installing it as the default before a connection opens puts every connection of the test process
// over it; disarmed, it only passes everything on.
namespace FaultyVfs {

enum class Fault {
    IoError,  // the N-th operation fails as an I/O error, the others succeed
    DiskFull, // the N-th operation and every one after it fail as a full disk, until disarmed
};

// Registers the layer as SQLite's default file system (once; later calls do nothing). Call before any
// connection opens.
void install();
// Starts counting from zero; the operation numbered failAt (1-based) fails as the fault says.
void arm(int failAt, Fault fault);
// Stops counting and failing.
void disarm();
// Operations counted since the last arm().
int operations();
// Whether an operation has failed since the last arm().
bool fired();

} // namespace FaultyVfs
