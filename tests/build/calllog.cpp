// A library for LD_PRELOAD that notes, in the order the program makes them, the calls that put
// bytes into files of one folder, flush them and rename them: a test reads the log to see that no
// file is renamed into place before its bytes were flushed. $CALLLOG_FOLDER names the folder
// (ending in "/"), $CALLLOG_OUT the log; each line is "data", "fsync", "syncfs" or "rename" and
// the path (for a rename, the path it had and the path it got), separated by tabs, for the calls
// that succeeded on a path in the folder.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The path a descriptor names, or "" (AT_FDCWD: the working folder).
std::string PathOf(int fd) {
    char link[64], path[PATH_MAX];
    if (fd == AT_FDCWD)
        return ::getcwd(path, sizeof path) ? path : "";
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

std::string At(int dirFd, const char* name) {
    return name[0] == '/' ? name : PathOf(dirFd) + "/" + name;
}

bool InFolder(const std::string& path) {
    const char* folder = std::getenv("CALLLOG_FOLDER");
    return folder && path.rfind(folder, 0) == 0;
}

// Adds one line to the log; errno is kept for the caller.
void Note(const std::string& what, const std::string& path, const std::string& more = {}) {
    const char* out = std::getenv("CALLLOG_OUT");
    if (!out || !(InFolder(path) || InFolder(more)))
        return;
    const int saved = errno;
    const std::string line = what + "\t" + path + (more.empty() ? "" : "\t" + more) + "\n";
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd >= 0) {
        ::syscall(SYS_write, fd, line.data(), line.size());
        ::syscall(SYS_close, fd);
    }
    errno = saved;
}

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t n = next(fd, bytes, count);
    if (n > 0)
        Note("data", PathOf(fd));
    return n;
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t n = next(fd, bytes, count, offset);
    if (n > 0)
        Note("data", PathOf(fd));
    return n;
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count,
                        unsigned flags) {
    static auto next =
        Next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
    const ssize_t n = next(in, inOffset, out, outOffset, count, flags);
    if (n > 0)
        Note("data", PathOf(out));
    return n;
}

int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    const int result = next(fd);
    if (result == 0)
        Note("fsync", PathOf(fd));
    return result;
}

int fdatasync(int fd) {
    static auto next = Next<int (*)(int)>("fdatasync");
    const int result = next(fd);
    if (result == 0)
        Note("fsync", PathOf(fd));
    return result;
}

int syncfs(int fd) {
    static auto next = Next<int (*)(int)>("syncfs");
    const int result = next(fd);
    if (result == 0)
        Note("syncfs", PathOf(fd) + "/");
    return result;
}

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    const std::string source = At(AT_FDCWD, from), target = At(AT_FDCWD, to);
    const int result = next(from, to);
    if (result == 0)
        Note("rename", source, target);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const std::string source = At(fromDir, from), target = At(toDir, to);
    const int result = next(fromDir, from, toDir, to);
    if (result == 0)
        Note("rename", source, target);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const std::string source = At(fromDir, from), target = At(toDir, to);
    const int result = next(fromDir, from, toDir, to, flags);
    if (result == 0)
        Note("rename", source, target);
    return result;
}

} // extern "C"
