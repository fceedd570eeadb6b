#include "records/ini.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/files.h"
#include "text/gbk.h"
#include "platform/paths.h"

namespace zorvan {

bool IniFileUsable(const std::string& path) {
    std::error_code ec;
    auto st = std::filesystem::status(platform::FsPath(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return false;
    return st.type() == std::filesystem::file_type::not_found || st.type() == std::filesystem::file_type::regular;
}

namespace {

std::string Trim(std::string_view s) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\0'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lo(a[i]) != lo(b[i])) return false;
    }
    return true;
}

// The file's lines as UTF-8 (empty when it cannot be read). Only a regular file is opened: a pipe
// would block the reader for ever, a folder or a device holds no lines.
std::vector<std::string> ReadLines(const std::string& path);
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// The section name of a "[name]" line, or false for other lines.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    std::size_t close = t.find(']');
    name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key of a "key=value" line (false for comments and lines without '=').
bool KeyOf(const std::string& line, std::string& key, std::string* value = nullptr) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string t = Trim(std::string_view(line).substr(0, eq));
    if (!t.empty() && t.front() == ';') return false;
    key = t;
    if (value) *value = Trim(std::string_view(line).substr(eq + 1));
    return true;
}

// Lines [begin, end) of the section's body; begin is npos when the section is missing.
struct Span { std::size_t header = std::string::npos, begin = 0, end = 0; };
Span FindSection(const std::vector<std::string>& lines, const std::string& section) {
    Span s;
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!SectionOf(lines[i], name)) continue;
        if (s.header != std::string::npos) {
            s.end = i;
            return s;
        }
        if (SameName(name, section)) {
            s.header = i;
            s.begin = i + 1;
        }
    }
    if (s.header != std::string::npos) s.end = lines.size();
    return s;
}

std::string OneLine(std::string v) {
    for (char& ch : v)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return v;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// What the file on disk is, as far as telling a change goes: a file replaced, rewritten or edited
// by anyone since it was indexed shows another identity, size or modification time.
using platform::files::Identity;
using platform::files::IdentityOfPath;

// An index of a file's sections, made on each whole read or rewrite: where each section's header
// starts, by lower-case name (the first of equal names, as lookups find it). With it a new
// section is appended without reading the file, and one section is read without the others, so
// the record file costs the same at the hundredth round as at the first.
struct SectionIndex {
    Identity id;
    // The bytes are exactly what a rewrite of the lines would write (GBK that converts back to
    // itself, every line ended by CR LF), so appending gives the bytes a rewrite would give.
    bool canonical = false;
    std::map<std::string, std::uint64_t> sections;
};

std::mutex gIndexMutex;
std::map<std::string, SectionIndex>& Indexes() {
    static std::map<std::string, SectionIndex> indexes;
    return indexes;
}

// The index of the file when it still describes the file on disk.
bool CurrentIndex(const std::string& path, SectionIndex& out) {
    Identity now = IdentityOfPath(path);
    std::lock_guard lock(gIndexMutex);
    auto it = Indexes().find(path);
    if (!now.exists && (it == Indexes().end() || !it->second.id.exists)) {
        // No file yet: an empty one, in rewrite form.
        out = SectionIndex{{}, true, {}};
        return true;
    }
    if (it == Indexes().end() || !(it->second.id == now)) return false;
    out = it->second;
    return true;
}

void StoreIndex(const std::string& path, SectionIndex index) {
    std::lock_guard lock(gIndexMutex);
    Indexes()[path] = std::move(index);
}

void DropIndex(const std::string& path) {
    std::lock_guard lock(gIndexMutex);
    Indexes().erase(path);
}

// Splits bytes into lines as UTF-8, noting where each section header starts and whether the bytes
// are in the form a rewrite gives.
std::vector<std::string> SplitLines(const std::string& bytes, std::uint64_t base, SectionIndex* index) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    std::string name;
    while (at < bytes.size()) {
        std::size_t nl = bytes.find('\n', at);
        std::string_view raw(bytes.data() + at, (nl == std::string::npos ? bytes.size() : nl) - at);
        bool crlf = nl != std::string::npos && !raw.empty() && raw.back() == '\r';
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines.push_back(text::GbkToUtf8(raw));
        if (index) {
            if (!crlf) index->canonical = false;
            if (index->canonical) {
                auto back = text::Utf8ToGbk(lines.back());
                if (back.size() != raw.size() || !std::equal(back.begin(), back.end(), raw.begin(),
                                                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
                    index->canonical = false;
            }
            if (SectionOf(lines.back(), name)) index->sections.emplace(Lower(name), base + at);
        }
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return lines;
}

std::string Encode(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        auto g = text::Utf8ToGbk(l);
        out.append(reinterpret_cast<const char*>(g.data()), g.size());
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> ReadLines(const std::string& path) {
    if (!IniFileUsable(path)) return {};
    platform::files::File file(path, platform::files::File::Mode::Read);
    if (!file.ok()) {
        if (file.missing()) StoreIndex(path, SectionIndex{{}, true, {}});
        return {};
    }
    std::string bytes;
    const Identity st = file.identity();
    bool ok = st.exists;
    if (ok) {
        char buf[65536];
        for (;;) {
            std::int64_t n = file.read(buf, sizeof buf);
            if (n < 0) ok = false;
            if (n <= 0) break;
            bytes.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (!ok) return {};
    SectionIndex index;
    index.canonical = true;
    auto lines = SplitLines(bytes, 0, &index);
    // Indexed only when the bytes read are the whole file as it stands.
    if (static_cast<std::int64_t>(bytes.size()) == st.size) {
        index.id = st;
        StoreIndex(path, std::move(index));
    }
    return lines;
}

// Written to a temporary file first and moved over the old one: a failed write never leaves a
// half-written file behind.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    DropIndex(path);
    if (!IniFileUsable(path)) return false;
    std::string tmp = path + ".tmp";
    if (!IniFileUsable(tmp)) return false;
    const std::string bytes = Encode(lines);
    {
        std::ofstream out(platform::FsPath(tmp), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(platform::FsPath(tmp), platform::FsPath(path), ec);
    if (ec) {
        std::filesystem::remove(platform::FsPath(tmp), ec);
        return false;
    }
    SectionIndex index;
    index.canonical = true;
    SplitLines(bytes, 0, &index);
    index.id = IdentityOfPath(path);
    if (index.id.exists && index.id.size == static_cast<std::int64_t>(bytes.size())) StoreIndex(path, std::move(index));
    return true;
}

// Every key of a section written in one pass over its lines: a key already there is replaced in
// place (its first occurrence), new keys follow the section's last non-empty line in the order
// given, as one write each would leave them.
void PutAll(std::vector<std::string>& lines, const std::string& section,
            const std::vector<std::pair<std::string, std::string>>& keys) {
    Span s = FindSection(lines, section);
    if (s.header == std::string::npos) {
        lines.push_back("[" + section + "]");
        s.header = lines.size() - 1;
        s.begin = s.end = lines.size();
    }
    std::map<std::string, std::size_t> existing;  // lower-case key -> line
    std::size_t last = s.begin;
    std::string k;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (KeyOf(lines[i], k)) existing.emplace(Lower(k), i);
        if (!Trim(lines[i]).empty()) last = i + 1;
    }
    // A key is looked up as given against the keys the lines hold, as a single write looks it up.
    std::vector<std::string> added;
    std::map<std::string, std::size_t> addedAt;  // lower-case key of an added line -> its place in added
    for (const auto& [key, value] : keys) {
        std::string line = OneLine(key) + "=" + OneLine(value);
        const std::string lookup = Lower(key);
        if (auto it = existing.find(lookup); it != existing.end()) {
            lines[it->second] = line;
        } else if (auto a = addedAt.find(lookup); a != addedAt.end()) {
            added[a->second] = line;
        } else {
            if (KeyOf(line, k)) addedAt.emplace(Lower(k), added.size());
            added.push_back(std::move(line));
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last), added.begin(), added.end());
}

// Appends a new section at the end of an indexed file in rewrite form: the bytes come out as a
// rewrite would leave them. On a failed write the file is cut back to what it was.
enum class Append { Done, Failed, NotPossible };
Append AppendSection(const std::string& path, const std::string& section,
                     const std::vector<std::pair<std::string, std::string>>& keys) {
    SectionIndex index;
    if (!CurrentIndex(path, index) || !index.canonical || index.sections.count(Lower(section))) return Append::NotPossible;
    std::vector<std::string> lines;
    PutAll(lines, section, keys);
    const std::string bytes = Encode(lines);
    platform::files::File file(path, platform::files::File::Mode::Append);
    if (!file.ok()) return index.id.exists ? Append::Failed : Append::NotPossible;
    Identity st = file.identity();
    if (!st.exists || st.size != index.id.size || (index.id.exists && st.ino != index.id.ino))
        return Append::NotPossible;
    const std::int64_t start = st.size;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        std::int64_t n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok) {
        // The half-written section is cut back off. Should that fail too, the dropped index makes
        // the next access read the whole file, whose complete sections are all still there.
        static_cast<void>(file.truncate(static_cast<std::uint64_t>(start)));
        DropIndex(path);
        return Append::Failed;
    }
    st = file.identity();
    ok = st.exists;
    if (ok && st.size == start + static_cast<std::int64_t>(bytes.size())) {
        index.id = st;
        index.sections.emplace(Lower(section), static_cast<std::uint64_t>(start));
        StoreIndex(path, std::move(index));
    } else {
        DropIndex(path);
    }
    return Append::Done;
}

// The lines of one section (header first) read from its place in an indexed file; false when the
// index does not hold for the file. An absent section gives true and no lines.
bool ReadIndexedSection(const std::string& path, const std::string& section, std::vector<std::string>& out) {
    SectionIndex index;
    if (!CurrentIndex(path, index)) return false;
    out.clear();
    auto it = index.sections.find(Lower(section));
    if (it == index.sections.end()) return true;
    platform::files::File file(path, platform::files::File::Mode::Read);
    if (!file.ok()) return false;
    std::string bytes;
    std::uint64_t at = it->second;
    char buf[8192];
    bool ok = true, complete = false;
    std::string name;
    std::size_t scanned = 0;  // bytes already looked at for the next section's header
    while (!complete) {
        std::int64_t n = file.readAt(buf, sizeof buf, at);
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
        // The section ends where the next header line begins.
        std::size_t line = bytes.find('\n');
        if (line == std::string::npos) continue;
        scanned = std::max(scanned, line + 1);
        while (scanned < bytes.size()) {
            std::size_t nl = bytes.find('\n', scanned);
            if (nl == std::string::npos) break;
            std::string_view raw(bytes.data() + scanned, nl - scanned);
            if (SectionOf(text::GbkToUtf8(raw), name)) {
                bytes.resize(scanned);
                complete = true;
                break;
            }
            scanned = nl + 1;
        }
    }
    if (!ok) return false;
    if (!complete) {
        // At the end of the file a last line without its line break may be a header too.
        std::size_t tail = bytes.rfind('\n');
        if (tail != std::string::npos && tail + 1 < bytes.size() &&
            SectionOf(text::GbkToUtf8(std::string_view(bytes).substr(tail + 1)), name))
            bytes.resize(tail + 1);
    }
    out = SplitLines(bytes, 0, nullptr);
    return true;
}

// The file's lines when they are wanted whole, or the one section's (header first) when the
// index allows reading it alone.
std::vector<std::string> SectionLines(const std::string& path, const std::string& section) {
    std::vector<std::string> lines;
    if (ReadIndexedSection(path, section, lines)) return lines;
    return ReadLines(path);
}

}  // namespace

bool classIniFile::WriteIniKey(const std::string& section, const std::string& key, const std::string& value) {
    return WriteIniKeys(section, {{key, value}});
}

bool classIniFile::WriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
    if (INIFileName.empty()) return false;
    if (!IniFileUsable(INIFileName)) return false;
    // A round's new section goes on the end of the file; anything else rewrites it once.
    switch (AppendSection(INIFileName, section, keys)) {
    case Append::Done: return true;
    case Append::Failed: return false;
    case Append::NotPossible: break;
    }
    auto lines = ReadLines(INIFileName);
    PutAll(lines, section, keys);
    return WriteLines(INIFileName, lines);
}

std::string classIniFile::GetIniKey(const std::string& section, const std::string& key) const {
    if (INIFileName.empty()) return {};
    auto lines = SectionLines(INIFileName, section);
    Span s = FindSection(lines, section);
    if (s.header == std::string::npos) return {};
    std::string k, v;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (!KeyOf(lines[i], k, &v) || !SameName(k, key)) continue;
        if (text::CharCount(v) > 1023) v = Trim(text::LeftChars(v, 1023));
        return v;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> classIniFile::GetIniSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (INIFileName.empty()) return out;
    auto lines = SectionLines(INIFileName, section);
    Span s = FindSection(lines, section);
    if (s.header == std::string::npos) return out;
    std::string k, v;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (!KeyOf(lines[i], k, &v)) continue;
        if (text::CharCount(v) > 1023) v = Trim(text::LeftChars(v, 1023));
        out.emplace_back(k, v);
    }
    return out;
}

void classIniFile::DelIniKey(const std::string& section, const std::string& key) {
    if (INIFileName.empty()) return;
    auto lines = ReadLines(INIFileName);
    Span s = FindSection(lines, section);
    if (s.header == std::string::npos) return;
    std::string k;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (KeyOf(lines[i], k) && SameName(k, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            WriteLines(INIFileName, lines);
            return;
        }
    }
}

void classIniFile::DelIniSec(const std::string& section) {
    if (INIFileName.empty()) return;
    auto lines = ReadLines(INIFileName);
    Span s = FindSection(lines, section);
    if (s.header == std::string::npos) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s.header), lines.begin() + static_cast<std::ptrdiff_t>(s.end));
    WriteLines(INIFileName, lines);
}

bool ParseIniNumber(const std::string& text, long long lo, long long hi, long long& out) {
    std::string t = Trim(text);
    if (t.empty() || t.size() > 18) return false;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace zorvan
