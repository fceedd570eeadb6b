// Plain files as the record file's index needs them: what identifies a file on disk (to tell a
// change by anyone since it was indexed), reads at an offset, appends and cutting back. One
// implementation per operating system: frontends/unix/files_posix.cpp and
// frontends/win32/files_win32.cpp (library zorvan_files). Paths are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zorvan::platform::files {

// A regular file's device and file number, size and modification time; exists is false for a
// missing file and for anything that is not a regular file.
struct Identity {
    bool exists = false;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOfPath(const std::string& path);

// One open file. Opening never blocks (a pipe or a device is opened without waiting and then shows
// no identity) and the handle is not inherited by child processes.
class File {
public:
    enum class Mode { Read, Append };
    // Append creates the file when it is missing; writes go to its end.
    File(const std::string& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return handle_ != kNone; }
    // The open failed because the file does not exist.
    bool missing() const { return missing_; }
    Identity identity() const;
    // Bytes read (0 at the end) or -1 on an error; interrupted calls are retried.
    std::int64_t read(void* buf, std::size_t n);
    std::int64_t readAt(void* buf, std::size_t n, std::uint64_t offset);
    // Bytes written or -1 on an error.
    std::int64_t write(const void* buf, std::size_t n);
    bool truncate(std::uint64_t size);

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
    bool missing_ = false;
};

}  // namespace zorvan::platform::files
