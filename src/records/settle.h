// Round settlement (cmd::RoundEnd): the score sheet, coins and levels, the hero board, the revealed
// bottom, the sound of the result, the record of the round and the countdown to the next round.
#pragma once
#include <string>

#include "protocol/commands.h"

namespace zorvan {
struct Client;
// A round end arrived: the settlement pause starts, the turn countdown stops and the sheet is emptied.
// The round end itself is taken by HandleSettlement (props/plugin.h), which settles at once or,
// with the prop plug-in active, after the plug-in's end-of-round display.
void BeginSettlement(Client& c);
// Settles one round-end packet (SuanFen): the sheet, coins, levels, the revealed bottom, the record
// and the ready countdown. False when the table went during one of its pauses. A packet whose levels
// are broken shows the fault, leaves the table and ends the program.
bool SuanFen(Client& c, const Packet& p);
void ClearHeroTotals(Client& c);  // clears the four total-score labels of the hero board
int SettledRounds(const Client& c);  // juNum: rounds settled at the current table

// The level names "第一级" .. "第四十级" (level 1..40); empty for another level.
std::string LevelName(int level);
// A number as the score sheet prints it: the shortest decimal form.
std::string SheetNumber(double v);
}  // namespace zorvan
