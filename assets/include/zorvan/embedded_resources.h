// The embedded pictures as the platform's resources: what every front-end and the simulated
// platform give the client to draw from.
#pragma once

#include "platform/platform.h"

namespace zorvan::assets {

class EmbeddedResources : public platform::Resources {
public:
    std::span<const std::uint8_t> gif(int id) const override;
    std::span<const std::uint8_t> named(const std::string& name) const override;
};

}  // namespace zorvan::assets
