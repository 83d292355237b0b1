/*
 * Wraps SQLite's default file system in one that forwards every call and puts a counter in front
 * of each write, truncate and sync. Each FaultyFile is this struct followed directly by the base
 * file system's own file object, which is why szOsFile is the sum of both; vOpen points real at
 * that tail, and every method forwards through it. The counters are process-wide atomics shared by
 * all files and threads: arm() resets them and the fault mode, check() advances them, and
 * operations() and fired() read them. Only files opened after install() pass through vOpen.
 */
#include "support/FaultyVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

// arm() clears this before resetting the other values and sets it last, so a check that starts
// after arm() returns sees the new count and target.
std::atomic<bool> armed{false};
std::atomic<int> counted{0};
// Zero or negative means operations are counted but none fails.
std::atomic<int> failAt{0};
std::atomic<bool> diskFull{false};
// Stays set until the next arm(), disarm included.
std::atomic<bool> hasFired{false};

sqlite3_vfs* baseVfs = nullptr;
sqlite3_vfs faultyVfs;
// Indexed by version 1 to 3, element 0 unused; vOpen picks the table matching the base file, so
// SQLite never calls a shared-memory or fetch method the base file lacks.
sqlite3_io_methods faultyMethods[4]; // one table per version of the methods the base file uses

struct FaultyFile {
    // Must be first, so the pointer SQLite holds can be cast to FaultyFile.
    sqlite3_file base;  // what SQLite sees
    sqlite3_file* real; // the base file system's file, right after this struct
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<FaultyFile*>(f)->real;
}

// Counts one write, sync or truncate; SQLITE_OK when it may go ahead, else the error to return.
int check(int ioError) {
    if (!armed.load())
        return SQLITE_OK;
    // Example: arm(3, IoError) lets operations 1 and 2 through, fails 3 with the caller's error
    // (SQLITE_IOERR_WRITE for a write), and lets 4 onward through; arm(3, DiskFull) fails 3 and
    // every later one with SQLITE_FULL.
    const int n = ++counted;
    const int at = failAt.load();
    if (at > 0 && (n == at || (diskFull.load() && n > at))) {
        hasFired = true;
        return diskFull.load() ? SQLITE_FULL : ioError;
    }
    return SQLITE_OK;
}

int fClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    // The base file has no methods when its open failed; then nothing is closed.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int fRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buf, amount, offset);
}
int fWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    // The write is counted before it is forwarded, so a failed one never reaches the file.
    if (const int rc = check(SQLITE_IOERR_WRITE))
        return rc;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, amount, offset);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = check(SQLITE_IOERR_TRUNCATE))
        return rc;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    if (const int rc = check(SQLITE_IOERR_FSYNC))
        return rc;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int fFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<FaultyFile*>(f);
    // SQLite allocates szOsFile bytes for each file, so the base file's object fits right after
    // this struct.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // pMethods must be valid or null after xOpen whether it succeeds or fails; null here stands
    // until the base file shows methods.
    file->base.pMethods = nullptr;
    const int rc = baseVfs->xOpen(baseVfs, name, file->real, flags, outFlags);
    const sqlite3_io_methods* realMethods = file->real->pMethods;
    if (realMethods) {
        // Clamps the base version to 1..3; a base file of version 4 or more is served by table 3.
        const int version = realMethods->iVersion < 1 ? 1 : (realMethods->iVersion > 3 ? 3 : realMethods->iVersion);
        file->base.pMethods = &faultyMethods[version];
    }
    // The base file system's result goes back unchanged, failure included.
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return baseVfs->xDelete(baseVfs, name, syncDir);
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return baseVfs->xAccess(baseVfs, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return baseVfs->xFullPathname(baseVfs, name, size, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) {
    return baseVfs->xDlOpen(baseVfs, name);
}
void vDlError(sqlite3_vfs*, int size, char* out) {
    baseVfs->xDlError(baseVfs, size, out);
}
void (*vDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return baseVfs->xDlSym(baseVfs, handle, symbol);
}
void vDlClose(sqlite3_vfs*, void* handle) {
    baseVfs->xDlClose(baseVfs, handle);
}
int vRandomness(sqlite3_vfs*, int size, char* out) {
    return baseVfs->xRandomness(baseVfs, size, out);
}
int vSleep(sqlite3_vfs*, int micro) {
    return baseVfs->xSleep(baseVfs, micro);
}
int vCurrentTime(sqlite3_vfs*, double* out) {
    return baseVfs->xCurrentTime(baseVfs, out);
}
int vGetLastError(sqlite3_vfs*, int size, char* out) {
    // The base file system may have no such method; 0 is returned then.
    return baseVfs->xGetLastError ? baseVfs->xGetLastError(baseVfs, size, out) : 0;
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return baseVfs->xCurrentTimeInt64(baseVfs, out);
}
int vSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return baseVfs->xSetSystemCall(baseVfs, name, call);
}
sqlite3_syscall_ptr vGetSystemCall(sqlite3_vfs*, const char* name) {
    return baseVfs->xGetSystemCall(baseVfs, name);
}
const char* vNextSystemCall(sqlite3_vfs*, const char* name) {
    return baseVfs->xNextSystemCall(baseVfs, name);
}

} // namespace

namespace FaultyVfs {

void install() {
    // A second call keeps the layer already registered.
    if (baseVfs)
        return;
    sqlite3_initialize();
    // Taken before registering, while the default is still the base file system.
    baseVfs = sqlite3_vfs_find(nullptr);
    for (int version = 1; version <= 3; ++version) {
        sqlite3_io_methods& m = faultyMethods[version];
        // Zeroing leaves every method beyond this version null.
        std::memset(&m, 0, sizeof m);
        m.iVersion = version;
        m.xClose = fClose;
        m.xRead = fRead;
        m.xWrite = fWrite;
        m.xTruncate = fTruncate;
        m.xSync = fSync;
        m.xFileSize = fFileSize;
        m.xLock = fLock;
        m.xUnlock = fUnlock;
        m.xCheckReservedLock = fCheckReservedLock;
        m.xFileControl = fFileControl;
        m.xSectorSize = fSectorSize;
        m.xDeviceCharacteristics = fDeviceCharacteristics;
        if (version >= 2) {
            m.xShmMap = fShmMap;
            m.xShmLock = fShmLock;
            m.xShmBarrier = fShmBarrier;
            m.xShmUnmap = fShmUnmap;
        }
        if (version >= 3) {
            m.xFetch = fFetch;
            m.xUnfetch = fUnfetch;
        }
    }
    std::memset(&faultyVfs, 0, sizeof faultyVfs);
    faultyVfs.iVersion = 3;
    // Room for the wrapper plus the base file's own object, which vOpen places behind it.
    faultyVfs.szOsFile = int(sizeof(FaultyFile)) + baseVfs->szOsFile;
    faultyVfs.mxPathname = baseVfs->mxPathname;
    faultyVfs.zName = "ovex-faulty";
    faultyVfs.xOpen = vOpen;
    faultyVfs.xDelete = vDelete;
    faultyVfs.xAccess = vAccess;
    faultyVfs.xFullPathname = vFullPathname;
    faultyVfs.xDlOpen = vDlOpen;
    faultyVfs.xDlError = vDlError;
    faultyVfs.xDlSym = vDlSym;
    faultyVfs.xDlClose = vDlClose;
    faultyVfs.xRandomness = vRandomness;
    faultyVfs.xSleep = vSleep;
    faultyVfs.xCurrentTime = vCurrentTime;
    faultyVfs.xGetLastError = vGetLastError;
    faultyVfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    faultyVfs.xSetSystemCall = vSetSystemCall;
    faultyVfs.xGetSystemCall = vGetSystemCall;
    faultyVfs.xNextSystemCall = vNextSystemCall;
    // The second argument makes it the default, so connections that name no file system open
    // through it.
    sqlite3_vfs_register(&faultyVfs, 1);
}

void arm(int n, Fault fault) {
    armed = false;
    counted = 0;
    failAt = n;
    diskFull = fault == Fault::DiskFull;
    hasFired = false;
    armed = true;
}

// The count and fired flag are kept, so operations() and fired() can still be read afterwards.
void disarm() {
    armed = false;
}

int operations() {
    return counted.load();
}

bool fired() {
    return hasFired.load();
}

} // namespace FaultyVfs
