// The fault-injection shim: an LD_PRELOAD library that counts the file-system calls a program makes
// on the files of one folder, and fails or kills it at a chosen one. The save path's tests run a
// small saving program under it for every call and every error, and once killed at every call.
//
// Environment (read once, at the first call):
//   ZODIRID_FAULT_DIR     the folder whose files (and the folder itself) count; nothing counts without it
//   ZODIRID_FAULT_AT      fail the counted call with this number (1 = the first); 0 or unset: none
//   ZODIRID_FAULT_ERRNO   the error: EIO (default), ENOSPC, EACCES, EROFS, EDQUOT
//   ZODIRID_FAULT_MODE    once (default): only that call; persist: that call and every later one
//   ZODIRID_FAULT_KILL_AT SIGKILL the program just before the counted call with this number
//   ZODIRID_FAULT_LOG     a file to which every counted call is appended as "number name result"
//   ZODIRID_FAULT_ONLY    a call name (open, close, ...): only calls of that name can fail, and
//                         ZODIRID_FAULT_AT counts them alone (the third open: 3)
//
// Counted calls: open, open64, openat, openat64, mkdir and the path calls rename, link, unlink on
// paths in the folder; read, write, fsync, fdatasync and close on what was opened there. This file is
// built without sanitizers: it runs before their runtime's interceptors and calls on to them.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFd = 65536;

struct State {
    bool ready = false;
    char dir[4096] = {};
    size_t dirLength = 0;
    long faultAt = 0, killAt = 0;
    int error = EIO;
    bool persist = false;
    int logFd = -1;
    char only[32] = {};
    std::atomic<long> count{0}, onlyCount{0};
    bool tracked[kMaxFd] = {};
};

State state;

void Init() {
    if (state.ready) return;
    state.ready = true;
    if (const char* d = std::getenv("ZODIRID_FAULT_DIR"); d && *d) {
        std::strncpy(state.dir, d, sizeof(state.dir) - 1);
        state.dirLength = std::strlen(state.dir);
        while (state.dirLength > 1 && state.dir[state.dirLength - 1] == '/') state.dir[--state.dirLength] = '\0';
    }
    if (const char* a = std::getenv("ZODIRID_FAULT_AT")) state.faultAt = std::atol(a);
    if (const char* k = std::getenv("ZODIRID_FAULT_KILL_AT")) state.killAt = std::atol(k);
    if (const char* m = std::getenv("ZODIRID_FAULT_MODE")) state.persist = std::strcmp(m, "persist") == 0;
    if (const char* e = std::getenv("ZODIRID_FAULT_ERRNO")) {
        if (!std::strcmp(e, "ENOSPC")) state.error = ENOSPC;
        else if (!std::strcmp(e, "EACCES")) state.error = EACCES;
        else if (!std::strcmp(e, "EROFS")) state.error = EROFS;
        else if (!std::strcmp(e, "EDQUOT")) state.error = EDQUOT;
    }
    if (const char* o = std::getenv("ZODIRID_FAULT_ONLY"); o && *o) std::strncpy(state.only, o, sizeof(state.only) - 1);
    if (const char* l = std::getenv("ZODIRID_FAULT_LOG"); l && *l)
        state.logFd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, l, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

bool InDir(const char* path) {
    Init();
    if (!path || state.dirLength == 0) return false;
    if (std::strncmp(path, state.dir, state.dirLength) != 0) return false;
    return path[state.dirLength] == '\0' || path[state.dirLength] == '/';
}

bool Tracked(int fd) {
    Init();
    return fd >= 0 && fd < kMaxFd && state.tracked[fd];
}

void Log(long n, const char* name, bool failed) {
    if (state.logFd < 0) return;
    char line[128];
    const int len = std::snprintf(line, sizeof line, "%ld %s %s\n", n, name, failed ? "FAULT" : "ok");
    if (len > 0) syscall(SYS_write, state.logFd, line, static_cast<size_t>(len));
}

// A counted call: kills or decides whether it fails (errno set when it does).
bool Fails(const char* name) {
    const long n = ++state.count;
    if (state.killAt > 0 && n == state.killAt) {
        Log(n, name, false);
        syscall(SYS_kill, getpid(), SIGKILL);
    }
    long at = n;
    if (state.only[0]) at = std::strcmp(name, state.only) == 0 ? ++state.onlyCount : 0;
    const bool fail = state.faultAt > 0 && at > 0 && (at == state.faultAt || (state.persist && at > state.faultAt));
    Log(n, name, fail);
    if (fail) errno = state.error;
    return fail;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int OpenCommon(const char* name, int (*real)(const char*, int, ...), const char* path, int flags, mode_t mode) {
    const bool counted = InDir(path);
    if (counted && Fails(name)) return -1;
    const int fd = real(path, flags, mode);
    if (counted && fd >= 0 && fd < kMaxFd) state.tracked[fd] = true;
    return fd;
}

int OpenAtCommon(const char* name, int (*real)(int, const char*, int, ...), int dirfd, const char* path, int flags,
                 mode_t mode) {
    const bool counted = InDir(path);
    if (counted && Fails(name)) return -1;
    const int fd = real(dirfd, path, flags, mode);
    if (counted && fd >= 0 && fd < kMaxFd) state.tracked[fd] = true;
    return fd;
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static auto real = Next<int (*)(const char*, int, ...)>("open");
    return OpenCommon("open", real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static auto real = Next<int (*)(const char*, int, ...)>("open64");
    return OpenCommon("open", real, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    return OpenAtCommon("openat", real, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
    return OpenAtCommon("openat", real, dirfd, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (Tracked(fd) && Fails("read")) return -1;
    return real(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Tracked(fd) && Fails("write")) return -1;
    return real(fd, buffer, size);
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    if (Tracked(fd) && Fails("fsync")) return -1;
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    if (Tracked(fd) && Fails("fdatasync")) return -1;
    return real(fd);
}

int close(int fd) {
    static auto real = Next<int (*)(int)>("close");
    if (Tracked(fd)) {
        state.tracked[fd] = false;
        // The descriptor goes either way, as the kernel's close does.
        const bool fail = Fails("close");
        const int result = real(fd);
        if (fail) {
            errno = state.error;
            return -1;
        }
        return result;
    }
    return real(fd);
}

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    if ((InDir(from) || InDir(to)) && Fails("rename")) return -1;
    return real(from, to);
}

int link(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("link");
    if ((InDir(from) || InDir(to)) && Fails("link")) return -1;
    return real(from, to);
}

int unlink(const char* path) {
    static auto real = Next<int (*)(const char*)>("unlink");
    if (InDir(path) && Fails("unlink")) return -1;
    return real(path);
}

int mkdir(const char* path, mode_t mode) {
    static auto real = Next<int (*)(const char*, mode_t)>("mkdir");
    if (InDir(path) && Fails("mkdir")) return -1;
    return real(path, mode);
}

}  // extern "C"
