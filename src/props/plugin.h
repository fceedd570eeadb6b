// The prop plug-in bridge: starting the plug-in, its member calls (each traced with the state and
// the result; errors ignored), the pump's polling of its outgoing items and the round end it takes
// part in.
#pragma once
#include <string>

#include "protocol/commands.h"

namespace zorvan {
struct Client;
// The plug-in is started (state 1 or 2).
bool PluginLoaded(const Client& c);
int PluginState(const Client& c);
void ForwardToPlugin(Client& c, const Packet& p);  // Rec_MSG with the whole packet
void MarkScoreInfoReady(Client& c);                // cmd::PropScoreInfo: the score information is coming
void PluginRecState(Client& c, int code, bool on);  // rec_state
// The pump's plug-in step: outgoing items, the pending round end (score information, or the 30 s
// guard), the box countdown.
void PollPlugin(Client& c);
// The table is gone: a round end still waiting for the plug-in is dropped with it, and the next
// table tries the plug-in again (also after it was missing or refused here).
void PluginTableLeft(Client& c);
// InitExit(how) and state 0; the table's prop controls go.
void PluginShutdown(Client& c, int how);
void PluginFixBuffPos(Client& c);                   // FixBuffPos: the props follow the window
void PluginSetBankState(Client& c, int state);      // setbankstate (2: a table window opened or closed)
void PluginSetKeyDown(Client& c, int keyCode);      // SetKeyDown with a function key F1..F6
void PluginUpdateMyProp(Client& c, bool on);        // UpdataMyProp: the props are stored before leaving
void PluginClickUser(Client& c, int position);      // ClickUser: the player clicked an avatar
void PluginShowGif(Client& c, bool on);             // ShowGif(1, on): the boxes open / the count-up ended
// Command 9, the round end: settles at once or, with the plug-in active, keeps the packet and starts
// the plug-in's end-of-round display; the polling settles the kept packet once the plug-in has
// delivered its score information.
void HandleSettlement(Client& c, const Packet& p);
// How long a round end waits for the plug-in's score information before it settles without it.
inline constexpr int kScoreInfoGuardMs = 30000;

// The table's prop side (props/boxes.cpp).
void BuildPropControls(Client& c);   // ImgProp, LbProp, PropFly, the timers, Bank's events
void CreateBoxImages(Client& c);     // at the plug-in's start: the box and prize images
void HidePropControls(Client& c);    // boxes, prizes, label and flights hidden, timers stopped
void PlayBoxes(Client& c);           // the treasure-box game after the score information
void BoxCountdownStep(Client& c);    // the pump's second of the box countdown
void ClickBox(Client& c, int index);
void TimerPropTick(Client& c);
// Acts on one outgoing item of the plug-in (types 0..6).
struct PluginItem;
void ActOnPluginItem(Client& c, const PluginItem& item);
// Settles the kept round-end packet and tells the plug-in (InitShowNext False).
void SettleKeptPacket(Client& c);
}  // namespace zorvan
