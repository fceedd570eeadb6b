// File-system paths from the core's UTF-8 strings. A std::filesystem::path made from a plain
// std::string takes the system's narrow code page on Windows (936 on a Chinese system), which
// garbles a folder name outside ASCII; made from UTF-8 code units it names the same file on every
// system, and the streams open it through the wide-character calls there.
#pragma once
#include <filesystem>
#include <string>

namespace zorvan::platform {

inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Path(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace zorvan::platform
