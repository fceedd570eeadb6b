/*
 * Keeps GIF bytes that arrive at run time in one process-wide map guarded by a mutex. Each picture
 * is named by a hash and the length of its bytes, so equal content always gets an equal name.
 */
#include "ui/picture_store.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace zorvan::ui {
namespace {

struct Store {
    std::mutex lock;
    std::map<std::string, std::vector<std::uint8_t>> pictures;
};

Store& TheStore() {
    static Store s;
    return s;
}

}  // namespace

std::string StorePicture(std::span<const std::uint8_t> gif) {
    // No bytes store nothing and return an empty name.
    if (gif.empty()) return {};
    // FNV-1a over the bytes, with the length: two pictures of one name would show the wrong one.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : gif) h = (h ^ b) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "%s%016llx-%zu", kStoredPicturePrefix, static_cast<unsigned long long>(h),
                  gif.size());
    auto& s = TheStore();
    std::lock_guard g(s.lock);
    // A name already present keeps the bytes that were stored first.
    auto [it, fresh] = s.pictures.try_emplace(name);
    if (fresh) it->second.assign(gif.begin(), gif.end());
    return name;
}

std::span<const std::uint8_t> StoredPicture(const std::string& name) {
    auto& s = TheStore();
    std::lock_guard g(s.lock);
    auto it = s.pictures.find(name);
    if (it == s.pictures.end()) return {};
    // The span points into the map's entry, which this file never erases or refills once it is
    // stored.
    return it->second;
}

}  // namespace zorvan::ui
