#include "records/record.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/client.h"
#include "platform/paths.h"
#include "records/boards.h"
#include "core/trace.h"
#include "records/ini.h"

namespace zorvan {
namespace {

std::string NameKey(int p) { return "name( " + std::to_string(p) + " )"; }
std::string AvatarKey(int p) { return "PicIndex( " + std::to_string(p) + " )"; }
std::string CountKey(int i) { return "count( " + std::to_string(i) + " )"; }
std::string LineKey(int i, int j) { return CountKey(i) + "( " + std::to_string(j) + " )"; }
std::string ColourKey(int p) { return CountKey(p) + " ForeColor"; }

// A list in a file edited by hand may claim any count: more lines than a sheet can have are not
// believed.
constexpr long long kMaxLines = 2000;

classIniFile RecordIni(const Client& c) {
    classIniFile ini;
    ini.INIFileName = RecordFilePath(c);
    return ini;
}

}  // namespace

std::string ProgramRecordPath(const Client& c) {
    std::string dir = c.os.system.programDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "info.qn";
}

std::string FallbackRecordPath(const Client& c) {
    std::string base = c.os.system.getEnv("XDG_STATE_HOME");
    if (base.empty()) {
        std::string home = c.os.system.getEnv("HOME");
        if (home.empty()) return {};
        base = home + "/.local/state";
    }
    // One file per program folder, so that clients installed side by side keep their own rounds.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : c.os.system.programDir()) h = (h ^ ch) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "info-%016llx.qn", static_cast<unsigned long long>(h));
    return base + "/zorvan/" + name;
}

std::string RecordFilePath(const Client& c) {
    return c.settle.g_RecordFallback ? FallbackRecordPath(c) : ProgramRecordPath(c);
}

std::string RoundSection(int n) { return "juNum:" + std::to_string(n); }

void WriteJuInfo(Client& c, int n) {
    auto& s = ScoreBoard(c);
    const auto& na = c.seats.g_NameAvatar;
    std::vector<std::pair<std::string, std::string>> keys;
    for (int p = 0; p < 4; ++p) {
        keys.emplace_back(NameKey(p), s.ID[p].Caption);
        keys.emplace_back(AvatarKey(p), na[static_cast<std::size_t>(p)].second);
    }
    for (int i = 0; i < 8; ++i) {
        const auto& items = s.State[i].items;
        keys.emplace_back(CountKey(i), std::to_string(items.size()));
        for (std::size_t j = 0; j < items.size(); ++j) keys.emplace_back(LineKey(i, static_cast<int>(j)), items[j]);
    }
    for (int p = 0; p < 4; ++p) keys.emplace_back(ColourKey(p), std::to_string(ColourNumber(s.State[p].ForeColor)));
    if (RecordIni(c).WriteIniKeys(RoundSection(n), keys) || c.settle.g_RecordFallback) return;
    // The program folder refuses the record (read-only, full, or not a regular file in its place):
    // the table's rounds go to the per-user folder from now on, and are read back from there.
    std::string fallback = FallbackRecordPath(c);
    if (fallback.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(platform::FsPath(fallback).parent_path(), ec);
    c.settle.g_RecordFallback = true;
    Trace(c, "record file not writable in the program folder; using " + fallback);
    RecordIni(c).WriteIniKeys(RoundSection(n), keys);
}

void ReadJuInfo(Client& c, int n) {
    if (n == 0) return;
    auto& s = ScoreBoard(c);
    // One read of the section; the first of equal keys counts, as for single reads.
    std::map<std::string, std::string> values;
    for (auto& [k, v] : RecordIni(c).GetIniSection(RoundSection(n))) values.emplace(k, v);
    auto get = [&values](const std::string& key) {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    for (int p = 0; p < 4; ++p) {
        s.ID[p].Caption = get(NameKey(p));
        long long avatar = 0;
        std::string a = get(AvatarKey(p));
        if (!a.empty() && ParseIniNumber(a, 0, 19, avatar)) ShowAvatar(c, s.Tou[p], static_cast<int>(avatar));
    }
    for (int i = 0; i < 8; ++i) {
        long long count = 0;
        if (!ParseIniNumber(get(CountKey(i)), 0, kMaxLines, count)) return;
        auto& items = s.State[i].items.edit();
        items.resize(static_cast<std::size_t>(count), " ");
        for (int j = 0; j < count; ++j) {
            std::string v = get(LineKey(i, j));
            items[static_cast<std::size_t>(j)] = v.empty() ? " " : v;
        }
    }
    for (int p = 0; p < 4; ++p) {
        long long colour = 0;
        if (ParseIniNumber(get(ColourKey(p)), 0, 16777215, colour))
            s.State[p].ForeColor = ColourFromNumber(static_cast<long>(colour));
    }
}

void DeleteRecordFile(Client& c) {
    // Only a regular file is ours to delete: whatever else sits under the name stays.
    for (const auto& path : {ProgramRecordPath(c), FallbackRecordPath(c)}) {
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(platform::FsPath(path), ec))
            std::filesystem::remove(platform::FsPath(path), ec);
    }
    c.settle.g_RecordFallback = false;
}

}  // namespace zorvan
