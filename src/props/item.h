// One outgoing item of the plug-in, copied out of the plug-in's memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zorvan {
struct PluginItem {
    int type = -1;
    std::vector<std::uint8_t> picture;  // GIF bytes
    std::string text;                   // UTF-8 (from GBK)
    std::vector<std::uint8_t> bytes;
    std::vector<int> ints, ints2;
};
}  // namespace zorvan
