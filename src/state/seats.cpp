#include "state/seats.h"

#include "rules/card.h"
#include "state/client.h"

namespace zorvan {

// A seat bit becomes its index the way a suit bit does.
std::int16_t SeatIndex(int bit) { return rules::BitIndex(bit); }

std::int16_t ScreenPosition(const Client& c, int bit) {
    return static_cast<std::int16_t>((SeatIndex(bit) - SeatIndex(OwnSeatBit(c))) & 3);
}

int OwnSeatBit(const Client& c) { return c.seats.player[0].seat; }

std::string PositionName(const Client& c, int position) {
    if (position < 0 || position > 3) return {};
    return c.seats.info[static_cast<std::size_t>(position)].nickname;
}

}  // namespace zorvan
