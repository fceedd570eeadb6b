// UTF-8 (the core's text) to and from the system's UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace zorvan::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace zorvan::win
