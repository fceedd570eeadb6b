// One table client: the platform it runs on, its windows and all its state, grouped by subsystem.
// Subsystem code is free functions taking the Client& they work on.
#pragma once
#include <vector>

#include "platform/platform.h"
#include "state/core.h"
#include "state/leave.h"
#include "state/main_form.h"
#include "state/media.h"
#include "state/props.h"
#include "state/records.h"
#include "state/round.h"
#include "state/shell.h"
#include "state/social.h"
#include "state/table.h"

namespace zorvan {

struct Client {
    explicit Client(platform::Platform& os);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    platform::Platform& os;
    MainForm main;

    NetState net;
    LoginState login;
    PumpState pump;
    LayoutState layout;
    TableState table;
    TableActions tableActions;
    LeaveState leave;
    Seats seats;
    RoundState round;
    SettleState settle;
    ImageTables images;
    SoundState sound;
    ShellState shell;
    ChatState chat;
    PropsState props;

    // Every form the client has created, for the front-end and the screen dump.
    std::vector<ui::Form*> forms;
};

}  // namespace zorvan
