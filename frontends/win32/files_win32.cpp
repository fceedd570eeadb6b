// The record file's plain-file layer on Windows: handles of CreateFileW, the volume serial number
// and file index as the file's identity, the last write time as its modification time.
#include "platform/files.h"

#include <windows.h>

#include "win_text.h"

namespace zorvan::platform::files {
namespace {

// Handles are kept as std::intptr_t in the shared header; this turns one back into a Win32 HANDLE.
HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Builds the identity of an open handle: an empty Identity for anything that is not a disk file (a
// pipe, a console) or is a directory; otherwise valid, volume serial, 64-bit file index, size and
// modification time, in that order.
Identity IdentityOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return {};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    auto u64 = [](DWORD hi, DWORD lo) { return (static_cast<std::uint64_t>(hi) << 32) | lo; };
    const std::uint64_t ticks = u64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    // The last write time counts 100-nanosecond ticks, so times 100 gives nanoseconds; high and
    // low halves join as u64(1, 16) = 4294967312.
    return {true, info.dwVolumeSerialNumber, u64(info.nFileIndexHigh, info.nFileIndexLow),
            static_cast<std::int64_t>(u64(info.nFileSizeHigh, info.nFileSizeLow)),
            static_cast<std::int64_t>(ticks) * 100};
}

}  // namespace

Identity IdentityOfPath(const std::string& path) {
    // Asks only for attributes and shares read, write and delete, so taking the identity needs no
    // read rights and never blocks other users of the file.
    HANDLE h = CreateFileW(win::Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    Identity id = IdentityOfHandle(h);
    CloseHandle(h);
    return id;
}

File::File(const std::string& path, Mode mode) {
    const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = mode == Mode::Read ? OPEN_EXISTING : OPEN_ALWAYS;
    HANDLE h = CreateFileW(win::Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only file-not-found or path-not-found marks the file missing; another failure, such as
    // denied access, leaves it just not open.
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        missing_ = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

File::~File() {
    if (ok()) CloseHandle(H(handle_));
}

Identity File::identity() const { return ok() ? IdentityOfHandle(H(handle_)) : Identity{}; }

std::int64_t File::read(void* buf, std::size_t n) {
    DWORD got = 0;
    if (!ReadFile(H(handle_), buf, static_cast<DWORD>(n), &got, nullptr)) return -1;
    return got;
}

// A positioned read; a start at or past the end fails with ERROR_HANDLE_EOF, which returns 0 like
// the end of file in read().
std::int64_t File::readAt(void* buf, std::size_t n, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(H(handle_), buf, static_cast<DWORD>(n), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

// Every write appends: the pointer moves to the end first, wherever a read or truncate left it.
std::int64_t File::write(const void* buf, std::size_t n) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(H(handle_), zero, nullptr, FILE_END)) return -1;
    DWORD put = 0;
    if (!WriteFile(H(handle_), buf, static_cast<DWORD>(n), &put, nullptr)) return -1;
    return put;
}

bool File::truncate(std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    // Cuts or extends the file at size; the pointer then stays at size.
    return SetFilePointerEx(H(handle_), at, nullptr, FILE_BEGIN) && SetEndOfFile(H(handle_));
}

}  // namespace zorvan::platform::files
