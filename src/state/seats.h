// The seat mapping: seat bits (1, 2, 4, 8) to screen positions (0 the player, 1 left, 2 top,
// 3 right) and back to the players sitting there.
#pragma once
#include <cstdint>
#include <string>

namespace zorvan {
struct Client;

// Times the bit can be halved while above 1: 1 -> 0, 2 -> 1, 4 -> 2, 8 -> 3.
std::int16_t SeatIndex(int bit);
// (SeatIndex(bit) - SeatIndex(own bit)) mod 4: 0 the player, 1 left, 2 top, 3 right.
std::int16_t ScreenPosition(const Client& c, int bit);
// The own seat bit (PlayerRecord(0).seat), 0 while not yet known.
int OwnSeatBit(const Client& c);
// The nickname of a screen position (empty for a position out of range).
std::string PositionName(const Client& c, int position);

}  // namespace zorvan
