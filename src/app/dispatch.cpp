#include "app/dispatch.h"

#include <exception>

#include "core/client.h"
#include "app/startup.h"
#include "core/trace.h"
#include "props/plugin.h"
#include "records/settle.h"
#include "round/bottom.h"
#include "round/deal.h"
#include "round/trick.h"
#include "round/trump.h"
#include "social/chat.h"
#include "table/leave.h"
#include "table/seats.h"
#include "table/table.h"

namespace zorvan {
namespace {

// Plug-in traffic goes to the plug-in; without one it is traced, so that a trace shows what the
// table did not show.
void ToPluginOrTrace(Client& c, const Packet& p) {
    if (PluginLoaded(c)) ForwardToPlugin(c, p);
    else Trace(c, "no plug-in: cmd=" + std::to_string(CommandOf(p)) + " not shown");
}

}  // namespace

void RoutePacket(Client& c, const Packet& p) {
    switch (CommandOf(p)) {
    case cmd::Deal: HandleDeal(c, p); break;
    case cmd::Trump: HandleTrumpDecision(c, p); break;
    case cmd::Bottom: HandleBottom(c, p); break;
    case cmd::Play: HandlePlay(c, p); break;
    case cmd::RoundEnd: HandleSettlement(c, p); break;
    case cmd::Table: HandleTableAnnounce(c, p); break;
    case cmd::Login: HandleLoginResult(c, p); break;
    case cmd::Chat:
        if (IsPluginChat(p)) ToPluginOrTrace(c, p);
        else HandleChat(c, p);
        break;
    case cmd::PlayerInfo: HandlePlayerInfo(c, p); break;
    case cmd::PlayerLeft: HandlePlayerLeft(c, p); break;
    case cmd::TableClosed: HandleTableClosed(c, p); break;
    case cmd::PlayerReady: HandlePlayerReady(c, p); break;
    case cmd::ReconnectResult: HandleReconnectResult(c, p); break;
    case cmd::PropScoreInfo:
        if (PluginLoaded(c)) MarkScoreInfoReady(c);
        ToPluginOrTrace(c, p);
        break;
    default:  // the prop commands and every command without a handler belong to the plug-in
        ToPluginOrTrace(c, p);
        break;
    }
}

void DispatchPacket(Client& c) {
    // The handlers get a copy: g_RxPacket may be reused while a handler waits.
    const Packet p = c.net.g_RxPacket;
    TracePacket(c, "recv", p);
    try {
        // Every packet but the answer to a reconnect sets the echo bytes the client sends back.
        if (CommandOf(p) != cmd::ReconnectResult) {
            c.net.g_EchoBytes[0] = U8(p, kEchoBytes);
            c.net.g_EchoBytes[1] = U8(p, kEchoBytes + 1);
        }
        RoutePacket(c, p);
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (const std::exception& e) {
        FatalError(c, std::string("while handling command ") + std::to_string(CommandOf(p)) + ": " + e.what());
    } catch (...) {
        FatalError(c, "while handling command " + std::to_string(CommandOf(p)));
    }
}

}  // namespace zorvan
