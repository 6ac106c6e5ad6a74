/* A fault-injection shim loaded with LD_PRELOAD: makes the N-th open, write, fsync or rename on
 * files under given folders fail with a chosen errno (or kills the process there, or runs a
 * command there first), so the tests can check that copying and converting lose nothing and
 * leave nothing half-written whatever call fails.
 *
 * Environment:
 *   LV_FAULT_PATHS   colon-separated folders; only calls on files beneath them are counted
 *   LV_FAULT_CALL    open | write | fsync | rename   (the kind whose calls are counted)
 *   LV_FAULT_AT      N: the N-th counted call is hit; "N+" hits it and every later one; 0 never
 *   LV_FAULT_ERRNO   ENOSPC | EIO | EACCES | a number (default EIO)
 *   LV_FAULT_ACTION  fail (default) | kill (SIGKILL at that call) | run:COMMAND (run it, then
 *                    let the call go through)
 *   LV_FAULT_COUNTS  a file that receives "open=… write=… fsync=… rename=…" at exit
 * Kinds: open covers open/open64/openat/openat64/creat; write covers write/pwrite/pwrite64/
 * writev/fwrite; fsync covers fsync/fdatasync; rename covers rename/renameat/renameat2/link.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

enum { K_OPEN, K_WRITE, K_FSYNC, K_RENAME, K_COUNT };
static const char* const kNames[K_COUNT] = {"open", "write", "fsync", "rename"};

static long counts[K_COUNT];
static int target = -1;
static long faultAt = 0;
static int faultOnwards = 0;
static int faultErrno = EIO;
static const char* action = "fail";
static const char* paths = NULL;
static int actionDone = 0;

__attribute__((constructor)) static void readEnvironment(void) {
    paths = getenv("LV_FAULT_PATHS");
    const char* call = getenv("LV_FAULT_CALL");
    for (int k = 0; call && k < K_COUNT; ++k)
        if (strcmp(call, kNames[k]) == 0) target = k;
    const char* at = getenv("LV_FAULT_AT");
    if (at) {
        char* end = NULL;
        faultAt = strtol(at, &end, 10);
        faultOnwards = end && *end == '+';
    }
    const char* e = getenv("LV_FAULT_ERRNO");
    if (e) {
        if (strcmp(e, "ENOSPC") == 0)
            faultErrno = ENOSPC;
        else if (strcmp(e, "EIO") == 0)
            faultErrno = EIO;
        else if (strcmp(e, "EACCES") == 0)
            faultErrno = EACCES;
        else
            faultErrno = atoi(e);
    }
    if (getenv("LV_FAULT_ACTION")) action = getenv("LV_FAULT_ACTION");
}

static int underPaths(const char* path) {
    if (!paths || !path) return 0;
    const char* p = paths;
    while (*p) {
        const char* end = strchr(p, ':');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n > 0 && strncmp(path, p, n) == 0 && (path[n] == '/' || path[n] == '\0')) return 1;
        if (!end) break;
        p = end + 1;
    }
    return 0;
}

static int fdUnderPaths(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return underPaths(path);
}

static int atUnderPaths(int dirfd, const char* path) {
    if (!path) return 0;
    if (path[0] == '/' || dirfd == AT_FDCWD) return underPaths(path);
    return fdUnderPaths(dirfd);
}

/* Counts a call of kind k on a watched file; returns nonzero when it must fail (errno set). */
static int hit(int k) {
    long n = __atomic_add_fetch(&counts[k], 1, __ATOMIC_SEQ_CST);
    if (k != target || faultAt <= 0) return 0;
    if (!(n == faultAt || (faultOnwards && n > faultAt))) return 0;
    if (strcmp(action, "kill") == 0) {
        kill(getpid(), SIGKILL);
    } else if (strncmp(action, "run:", 4) == 0) {
        if (!__atomic_exchange_n(&actionDone, 1, __ATOMIC_SEQ_CST)) {
            unsetenv("LD_PRELOAD"); /* the command runs without the shim */
            int rc = system(action + 4);
            (void)rc;
        }
        return 0;
    }
    errno = faultErrno;
    return 1;
}

#define REAL(name, type)     \
    static type real = NULL; \
    if (!real) real = (type)dlsym(RTLD_NEXT, name)

static int openCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    typedef int (*OpenAt)(int, const char*, int, ...);
    REAL(name, OpenAt);
    if (atUnderPaths(dirfd, path) && hit(K_OPEN)) return -1;
    return real(dirfd, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon("openat", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon("openat64", AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon("openat64", dirfd, path, flags, mode);
}
int creat(const char* path, mode_t mode) {
    return openCommon("openat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t write(int fd, const void* buffer, size_t n) {
    typedef ssize_t (*Fn)(int, const void*, size_t);
    REAL("write", Fn);
    if (fdUnderPaths(fd) && hit(K_WRITE)) return -1;
    return real(fd, buffer, n);
}
ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
    typedef ssize_t (*Fn)(int, const void*, size_t, off_t);
    REAL("pwrite", Fn);
    if (fdUnderPaths(fd) && hit(K_WRITE)) return -1;
    return real(fd, buffer, n, at);
}
ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t at) {
    typedef ssize_t (*Fn)(int, const void*, size_t, off_t);
    REAL("pwrite64", Fn);
    if (fdUnderPaths(fd) && hit(K_WRITE)) return -1;
    return real(fd, buffer, n, at);
}
ssize_t writev(int fd, const struct iovec* v, int count) {
    typedef ssize_t (*Fn)(int, const struct iovec*, int);
    REAL("writev", Fn);
    if (fdUnderPaths(fd) && hit(K_WRITE)) return -1;
    return real(fd, v, count);
}
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    typedef size_t (*Fn)(const void*, size_t, size_t, FILE*);
    REAL("fwrite", Fn);
    if (stream && fdUnderPaths(fileno(stream)) && hit(K_WRITE)) return 0;
    return real(buffer, size, count, stream);
}

int fsync(int fd) {
    typedef int (*Fn)(int);
    REAL("fsync", Fn);
    if (fdUnderPaths(fd) && hit(K_FSYNC)) return -1;
    return real(fd);
}
int fdatasync(int fd) {
    typedef int (*Fn)(int);
    REAL("fdatasync", Fn);
    if (fdUnderPaths(fd) && hit(K_FSYNC)) return -1;
    return real(fd);
}

int rename(const char* from, const char* to) {
    typedef int (*Fn)(const char*, const char*);
    REAL("rename", Fn);
    if ((underPaths(from) || underPaths(to)) && hit(K_RENAME)) return -1;
    return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    typedef int (*Fn)(int, const char*, int, const char*);
    REAL("renameat", Fn);
    if ((atUnderPaths(fromDir, from) || atUnderPaths(toDir, to)) && hit(K_RENAME)) return -1;
    return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    typedef int (*Fn)(int, const char*, int, const char*, unsigned);
    REAL("renameat2", Fn);
    if ((atUnderPaths(fromDir, from) || atUnderPaths(toDir, to)) && hit(K_RENAME)) return -1;
    return real(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    typedef int (*Fn)(const char*, const char*);
    REAL("link", Fn);
    if ((underPaths(from) || underPaths(to)) && hit(K_RENAME)) return -1;
    return real(from, to);
}

__attribute__((destructor)) static void writeCounts(void) {
    const char* file = getenv("LV_FAULT_COUNTS");
    if (!file) return;
    FILE* f = fopen(file, "w");
    if (!f) return;
    fprintf(f, "open=%ld write=%ld fsync=%ld rename=%ld\n", counts[K_OPEN], counts[K_WRITE],
            counts[K_FSYNC], counts[K_RENAME]);
    fclose(f);
}
