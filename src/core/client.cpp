/*
 * Implements the fatal path and the guards that send callback errors into it. RunGuarded lets
 * ProgramEnded pass up unchanged and turns every other exception into FatalError with its text.
 */
#include "core/client.h"

#include <exception>

#include "core/lobby.h"

namespace zorvan {

void FatalError(Client& c, const std::string& why) {
    c.os.system.trace("fatal: " + why);
    try {
        RestoreLobby(c);
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (...) {
    }
    c.os.EndProgram();
}

void RunGuarded(Client& c, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (const std::exception& e) {
        FatalError(c, e.what());
    } catch (...) {
        FatalError(c, "unknown error");
    }
}

std::function<void()> Guarded(Client& c, std::function<void()> fn) {
    return [&c, fn = std::move(fn)] { RunGuarded(c, fn); };
}

bool WaitMs(Client& c, int ms) {
    // A changed generation means the table was left or closed while waiting.
    auto generation = c.table.g_TableGeneration;
    c.os.loop.waitMs(ms);
    return generation == c.table.g_TableGeneration;
}

}  // namespace zorvan
