// Seats and the player roster: seat bits, screen positions, the players' records.
#pragma once
#include <cstdint>
#include <string>

#include "protocol/commands.h"
#include "state/seats.h"

namespace zorvan {
struct Client;
struct UserInfo;

// Hides the ready mark and clears the avatar, name, coins and level of a screen position.
void ClearPositionControls(Client& c, int pos);

// Fills one record from a command-20 packet.
void ReadUserInfo(UserInfo& info, const Packet& p);
// 0 below 20000 coins, 1 from 20000, 2 from 60000.
int CoinTier(double coins);
// The avatar index 0..19 of an avatar code ("m1".."m10", "w1".."w10"); a code whose digits do
// not give 1..10 uses index 0 (+10 for "w").
int AvatarIndex(const std::string& code);

void HandlePlayerInfo(Client& c, const Packet& p);   // command 20: a player sits down
void HandlePlayerLeft(Client& c, const Packet& p);   // command 21: a player left the table
void HandlePlayerReady(Client& c, const Packet& p);  // command 23: a player is ready
// Clears positions 1 to 3 of the round data and the round's idle markers.
void ResetPlayers(Client& c);
// Picks the voice slots of the four players (done at the fourth player's information).
void ChooseVoices(Client& c);
// lbwealth shows the smallest positive multiplier of the positions.
void ShowPositionMultipliers(Client& c);
}  // namespace zorvan
