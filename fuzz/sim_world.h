// What the client-side fuzz targets share: a client core started on the simulated platform with
// a lobby window, and the input fed to its socket in segments.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/client.h"
#include "app/startup.h"
#include "sim/sim_platform.h"

namespace zorvan::fuzz {

// A client started with `cmdline` whose lobby window exists; 300 ms of virtual time have run, so
// its connection is up.
struct SimWorld {
    sim::SimLoop loop;
    sim::SimDesktop desk;
    sim::SimPlatform sim{loop, desk};
    std::unique_ptr<Client> c;
    explicit SimWorld(const std::string& cmdline) {
        sim.system.cmdline = cmdline;
        // The record file of a settled round goes to a folder of the fuzzer's, not the working one.
        static const std::string dir = [] {
            const auto d = std::filesystem::temp_directory_path() / "zorvan-fuzz";
            std::filesystem::create_directories(d);
            return d.string();
        }();
        sim.system.dir = dir;
        desk.addRecorder("Quenlo山庄");
        c = std::make_unique<Client>(sim.os);
        StartUp(*c);
        loop.runFor(300);
    }
};

// Feeds a fuzz input to the simulated socket as a server or proxy would send it: in segments of
// lengths from a fixed sequence seeded by the input's size (1 to maxSegment bytes), with the
// event loop running a while between them, until the input is used up or the program ended.
inline void FeedInSegments(sim::SimPlatform& sim, sim::SimLoop& loop, const std::uint8_t* data, std::size_t size,
                           std::uint32_t maxSegment, std::uint32_t basePauseMs, std::uint32_t pauseSpreadMs) {
    std::uint32_t cut = static_cast<std::uint32_t>(size) * 2654435761u;
    for (std::size_t at = 0; at < size && !sim.ended;) {
        cut = cut * 1103515245u + 12345u;
        const std::size_t len = std::min<std::size_t>(size - at, 1 + (cut >> 16) % maxSegment);
        sim.socket.deliver(std::vector<std::uint8_t>(data + at, data + at + len));
        loop.runFor(basePauseMs + (cut >> 8) % pauseSpreadMs);
        at += len;
    }
}

}  // namespace zorvan::fuzz
