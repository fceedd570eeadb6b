/*
 * Serves the embedded pictures to the platform: each lookup, by number or by name, becomes a byte
 * span, which is empty when no blob matches.
 */
#include "zorvan/embedded_resources.h"

#include "zorvan/assets.h"

namespace zorvan::assets {
namespace {
std::span<const std::uint8_t> Bytes(const Blob* b) {
    return b ? std::span(b->data, b->size) : std::span<const std::uint8_t>();
}
}  // namespace

std::span<const std::uint8_t> EmbeddedResources::gif(int id) const { return Bytes(assets::gif(id)); }
std::span<const std::uint8_t> EmbeddedResources::named(const std::string& name) const {
    return Bytes(assets::named(name));
}

}  // namespace zorvan::assets
