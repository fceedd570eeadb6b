// Pictures that arrive at run time as GIF bytes (the prop plug-in's boxes, prizes and props).
// A stored picture is named by its content, so a name always shows the same picture and a
// renderer may cache it by name like the embedded ones.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace zorvan::ui {

inline constexpr const char* kStoredPicturePrefix = "stored:";

// Keeps the bytes and returns the picture's name ("stored:" + a hash of the bytes); "" for no bytes.
std::string StorePicture(std::span<const std::uint8_t> gif);
// The bytes of a stored picture; empty when the name is unknown.
std::span<const std::uint8_t> StoredPicture(const std::string& name);

}  // namespace zorvan::ui
