// State of the prop plug-in bridge and of the table's prop effects (treasure boxes, prop label,
// prop flights).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ZvPluginApi;

namespace zorvan {

// The box data the plug-in gave at its start, copied and checked.
struct BoxData {
    bool boxes = false;           // box positions: 30 values
    std::array<int, 30> boxPos{};
    bool centre = false;          // 2 values
    std::array<int, 2> centrePt{};
    bool prizeDest = false;       // 8 values
    std::array<int, 8> dest{};
    bool anchor = false;          // 2 values
    std::array<int, 2> anchorPt{};
    int countUpMs = 50, countUpTicks = 20;  // at least 10 ms and 1 tick
    std::string boxPicture, prizePicture;  // stored picture names ("" when none)
    bool boxSize = false, prizeSize = false;
    std::array<int, 2> boxWH{}, prizeWH{};
};

// A picture flying from one avatar to another (a prop given).
struct PropFlight {
    bool active = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int steps = 1, step = 0, stepMs = 40, holdMs = 0, heldMs = 0;
};

struct PropsState {
    // -1 none at this table, 0 not started, 1 props, 2 props and treasure boxes.
    int g_PluginState = 0;
    bool tried = false;                 // the start was tried at this table
    const ZvPluginApi* api = nullptr;   // the plug-in's members while it is started
    // Settlement with the plug-in: 0 none, 1 pending, 2 done; a shutdown asked for meanwhile.
    int settleState = 0;
    bool exitAfterSettle = false;
    bool scoreInfoReady = false;        // command 46 announced the score information
    bool scoreInfoIn = false;           // GetScoreInfo reported 1: the box game or the sheet follows
    std::int64_t settleSinceMs = 0;     // the round end that started the pending settlement
    BoxData box;
    int lastCheckResult = -2, lastScoreResult = -2;  // the polled members' last answers (for the trace)

    // The box game.
    std::array<int, 4> choice{-1, -1, -1, -1};
    bool boxChosen = false;
    bool ownGame = false;               // the own position picks (else the others' boxes play)
    bool countdownOn = false;
    int countdownSeconds = 0, countdownTicks = 0;
    bool countUpOn = false;
    int countUpTick = 0, countUpTicks = 1;
    std::array<double, 4> running{}, stepAmount{};
    // The label shown for a while (item type 1).
    bool timedLabel = false;
    int labelTicks = 0, labelTarget = 0;

    bool bankHovered = false;
    std::vector<PropFlight> flights;    // by PropFly index
};

}  // namespace zorvan
