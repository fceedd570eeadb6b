// The exit windows and the silent reconnect driver.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "ui/controls.h"

namespace zorvan {

// The exit confirmation ("您真的要退出吗？").
struct ExitForm : ui::Form {
    ExitForm() : ui::Form("frmExit") {}
    ui::Label Label1, Label2;
    ui::Image pbCloseMe, pbCancel;
};
// A message with leave / stay buttons (the server's reason, the lost link).
struct OtherExitForm : ui::Form {
    OtherExitForm() : ui::Form("frmOtherExit") {}
    ui::Label Label1;
    ui::Image imgOK, imgCancel;
};

// The exit windows and the silent reconnect driver (frmReconnect: loaded, never shown).
struct LeaveState {
    std::int16_t reconnectCountdown = 0, reconnectAttempts = 0;
    bool g_Reconnected = false;
    bool reconnectLoaded = false;             // frmReconnect is loaded
    std::unique_ptr<platform::Timer> TimerCount, TimerReconnect;
    // Created on first use and registered with the client's forms; unloading hides them.
    std::unique_ptr<ExitForm> frmExit;
    std::unique_ptr<OtherExitForm> frmOtherExit;
};

}  // namespace zorvan
