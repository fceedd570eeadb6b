// The record file's plain-file layer on POSIX systems.
#include "platform/files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvan::platform::files {
namespace {

// Only regular files get an identity; a folder, device or pipe gives the empty Identity. The
// modification time is folded into nanoseconds: 3 s and 7 ns become 3000000007.
Identity IdentityOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

int Fd(std::intptr_t h) { return static_cast<int>(h); }

}  // namespace

Identity IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return IdentityOf(st);
}

// Read opens read-only; any other mode appends and creates the file with 0666 less the umask. On
// failure handle_ keeps its initial value, and missing_ is true only when the error was ENOENT.
File::File(const std::string& path, Mode mode) {
    const int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        missing_ = errno == ENOENT;
        return;
    }
    handle_ = fd;
}

File::~File() {
    if (ok()) ::close(Fd(handle_));
}

Identity File::identity() const {
    struct stat st {};
    if (!ok() || ::fstat(Fd(handle_), &st) != 0) return {};
    return IdentityOf(st);
}

// read, readAt and write all retry when a signal interrupts the call and otherwise return the
// system call's result: -1 on error, and possibly fewer bytes than asked.
std::int64_t File::read(void* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(Fd(handle_), buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

std::int64_t File::readAt(void* buf, std::size_t n, std::uint64_t offset) {
    for (;;) {
        ssize_t r = ::pread(Fd(handle_), buf, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

std::int64_t File::write(const void* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::write(Fd(handle_), buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// Succeeds only when ftruncate returns 0; the file may grow or shrink to size.
bool File::truncate(std::uint64_t size) { return ::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0; }

}  // namespace zorvan::platform::files
