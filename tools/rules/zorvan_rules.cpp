// zorvan-rules: sort, analyse, check, hint and encode plays from the command line.
// One JSON object on stdout per call; errors are {"error": "..."} with exit status 2.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rules/analysis.h"
#include "rules/hand.h"
#include "rules/notation.h"
#include "rules/play.h"
#include "rules/prompt.h"

using namespace zorvan::rules;

namespace {

// Thrown for every input the tool rejects; main turns its message into the {"error": ...} object
// and exits with status 2.
struct Failure {
    std::string message;
};

constexpr const char* kUsage =
    "usage: zorvan-rules COMMAND [options] CARDS...\n"
    "\n"
    "The client's own rules on plays, for disputes: one JSON object on standard output; an error is\n"
    "{\"error\": ...} with exit status 2. Cards are written face then suit: 2-9, T, J, Q, K, A and\n"
    "S, H, C, D (5H, TC, AS), SJ and BJ for the small and big joker; #N after a card picks its copy.\n"
    "\n"
    "Commands:\n"
    "  sort CARDS                      the cards in the order the hand shows them\n"
    "  analyze CARDS                   the play's suit, type and groups (singles, pairs, runs)\n"
    "  check --hand CARDS --raise CARDS\n"
    "                                  whether the raised cards may be played, and the bytes sent\n"
    "  hint --hand CARDS [--raised CARDS]\n"
    "                                  the cards the hint raises\n"
    "  encode CARDS                    a throw's groups as the play packet carries them\n"
    "\n"
    "Options:\n"
    "  --rank R                        the trump rank (2-9, 10, J, Q, K, A)\n"
    "  --suit S                        the trump suit (S, H, C, D) or none\n"
    "  --threes-a S, --threes-b S      suits whose threes are trumps\n"
    "  --lead NUM,TYPE,HS,ZHU,KIND     the trick's lead as the client keeps it (check, hint)\n"
    "  --lead-singles N                the lead's single cards (hint)\n"
    "  --lead-runs L,...               the lengths of the lead's runs of pairs (hint)\n"
    "  --as S|trump                    analyse the cards as played in that suit\n"
    "  --detail plain                  analyse without joining pairs into runs\n"
    "  -h, --help                      this text\n";

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Writes two lowercase hex digits per byte, so bytes 0x0A 0xFF give "0aff"; the three-byte buffer
// holds the two digits and snprintf's terminator.
std::string Hex(const std::uint8_t* begin, const std::uint8_t* end) {
    std::string s;
    char buf[3];
    for (const std::uint8_t* p = begin; p < end; ++p) {
        std::snprintf(buf, sizeof buf, "%02x", *p);
        s += buf;
    }
    return s;
}

// Cards as written on the command line, with the value each stands for.
struct Written {
    std::vector<std::string> text;
    std::vector<CardValue> value;
};

// Splits one argument on commas and spaces, so "5H,6H" and "5H 6H" each add two cards; empty
// pieces from repeated separators are skipped, and the first piece ParseCard rejects aborts the
// whole call.
void AddCards(Written& w, const std::string& arg) {
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        const auto c = ParseCard(cur);
        if (!c) throw Failure{"not a card: " + cur};
        w.text.push_back(cur);
        w.value.push_back(*c);
        cur.clear();
    };
    for (char ch : arg) {
        if (ch == ',' || ch == ' ') flush();
        else cur += ch;
    }
    flush();
}

// Each entry of order is an index into text, so the output keeps the user's own spelling
// (including any #N) in the order given.
std::string CardArray(const std::vector<std::string>& text, const std::vector<int>& order) {
    std::string s = "[";
    for (std::size_t i = 0; i < order.size(); ++i) s += (i ? ", " : "") + Quote(text[static_cast<std::size_t>(order[i])]);
    return s + "]";
}

// Accepts only a string stoi consumes completely: "12x" and out-of-range values both end in the
// same "bad ..." Failure, since stoi's own exceptions are swallowed.
int ParseInt(const std::string& s, const std::string& what) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used);
        if (used == s.size()) return v;
    } catch (...) {
    }
    throw Failure{"bad " + what + ": " + s};
}

// ORs one bit per suit letter, so "SH" selects two suits; "none" or an empty string gives 0, and
// any letter SuitOfLetter maps to 0 rejects the whole value.
int SuitMask(const std::string& s, const std::string& what) {
    if (s == "none" || s.empty()) return 0;
    int mask = 0;
    for (char c : s) {
        const int bit = SuitOfLetter(c);
        if (!bit) throw Failure{"bad " + what + ": " + s};
        mask |= bit;
    }
    return mask;
}

struct Options {
    TrumpSettings t;
    std::string command;
    Written positional, hand, raise, raised;
    std::optional<LeadRecord> lead;
    LeadStructure structure;
    std::optional<std::string> as;
    bool detailPlain = false;
};

// Options are applied as they are met and card words are collected into whichever list the last
// --hand, --raise or --raised chose.
Options Parse(int argc, char** argv) {
    Options o;
    if (argc < 2) throw Failure{"usage: zorvan-rules sort|analyze|check|hint|encode [options] CARDS..."};
    o.command = argv[1];
    // Card words go to the positional list until a --hand, --raise or --raised switches the
    // target; there is no way back, so "check --hand 5H 6H --raise 5H" gives hand [5H, 6H] and
    // raise [5H].
    Written* cards = &o.positional;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Failure{"missing value for " + a};
            return argv[++i];
        };
        if (a == "--rank") {
            const std::string v = value();
            // One character is looked up with FaceOfLetter and "10" is taken as 10; a result of 0
            // means the rank was not recognised.
            const int f = v.size() == 1 ? FaceOfLetter(v[0]) : (v == "10" ? 10 : 0);
            if (!f) throw Failure{"bad rank: " + v};
            o.t.g_ZhuPaiMian = static_cast<std::int16_t>(f);
        } else if (a == "--suit") {
            const std::string v = value();
            const int s = SuitMask(v, "suit");
            // SuitMask alone would accept several letters, so this also requires a single letter
            // unless the value is "none".
            if (v != "none" && (v.size() != 1)) throw Failure{"bad suit: " + v};
            o.t.g_zhuhuase = static_cast<std::int16_t>(s);
        } else if (a == "--threes-a") {
            o.t.g_TrumpThreeMaskA = static_cast<std::int16_t>(SuitMask(value(), "threes"));
        } else if (a == "--threes-b") {
            o.t.g_TrumpThreeMaskB = static_cast<std::int16_t>(SuitMask(value(), "threes"));
        } else if (a == "--lead") {
            const std::string v = value();
            std::vector<int> f;
            std::stringstream ss(v);
            std::string part;
            while (std::getline(ss, part, ',')) f.push_back(ParseInt(part, "lead"));
            if (f.size() != 5) throw Failure{"--lead wants NUM,TYPE,HS,ZHU,KIND"};
            LeadRecord l;
            l.formerNum = static_cast<std::int16_t>(f[0]);
            l.formerType = static_cast<std::int16_t>(f[1]);
            l.formerHS = static_cast<std::int16_t>(f[2]);
            l.formerZhu = f[3] != 0;
            l.formerKind = static_cast<std::int16_t>(f[4]);
            o.lead = l;
        } else if (a == "--lead-singles") {
            o.structure.g_LeadSingles = static_cast<std::int16_t>(ParseInt(value(), "lead singles"));
        } else if (a == "--lead-runs") {
            std::stringstream ss(value());
            std::string part;
            while (std::getline(ss, part, ',')) {
                // Checked before the write, so a thirteenth length throws instead of indexing past
                // the twelve slots.
                if (o.structure.g_LeadRuns >= 12) throw Failure{"at most 12 lead runs"};
                o.structure.g_LeadRunLengths[static_cast<std::size_t>(o.structure.g_LeadRuns++)] =
                    static_cast<std::int16_t>(ParseInt(part, "lead run"));
            }
        } else if (a == "--as") {
            o.as = value();
        } else if (a == "--detail") {
            const std::string v = value();
            if (v != "plain") throw Failure{"bad detail: " + v};
            o.detailPlain = true;
        } else if (a == "--hand") {
            cards = &o.hand;
        } else if (a == "--raise") {
            cards = &o.raise;
        } else if (a == "--raised") {
            cards = &o.raised;
        } else if (a.rfind("--", 0) == 0) {
            throw Failure{"unknown option: " + a};
        } else {
            AddCards(*cards, a);
        }
    }
    // Runs after every option is read, so a lead suit above 8 is replaced by the trump suit even
    // when --suit comes after --lead.
    if (o.lead && o.lead->formerHS > 8) o.lead->formerHS = o.t.g_zhuhuase;
    return o;
}

// Matches written cards to hand slots: by identifier when one was given, else the first
// unmatched copy of the card.
std::vector<int> MatchSlots(const Written& hand, const Written& pick, const char* what) {
    // Each hand slot can be matched once, so naming 5H three times against two copies fails on the
    // third.
    std::vector<bool> used(hand.value.size(), false);
    std::vector<int> slots;
    for (std::size_t k = 0; k < pick.value.size(); ++k) {
        const CardValue v = pick.value[k];
        const bool byId = pick.text[k].find('#') != std::string::npos;
        int found = -1;
        for (std::size_t i = 0; i < hand.value.size() && found < 0; ++i) {
            if (used[i] || !SameCard(hand.value[i], v)) continue;
            // With #N the copy's ind must match too; without it the first unused copy that
            // SameCard accepts is taken, so hand "5H 5H#2" and pick "5H" gives slot 0.
            if (byId && ind(hand.value[i]) != ind(v)) continue;
            found = static_cast<int>(i);
        }
        if (found < 0) throw Failure{std::string(what) + " card not in the hand: " + pick.text[k]};
        used[static_cast<std::size_t>(found)] = true;
        slots.push_back(found);
    }
    return slots;
}

// Hands over kHandSlots cards are refused here, before Hand::Dealt sees them.
Hand HandFrom(const Written& w) {
    if (w.value.size() > static_cast<std::size_t>(kHandSlots)) throw Failure{"a hand holds at most 33 cards"};
    return Hand::Dealt(w.value);
}

std::string Sort(const Options& o) {
    Hand h = HandFrom(o.positional);
    // The spare byte of each value carries the card's written position through the sorts,
    // which never read it.
    for (int i = 0; i < h.count; ++i) {
        auto b = CardToBytes(h.card[i].value);
        h.card[i].value = CardFromBytes(b[0], b[1], static_cast<std::uint8_t>(i), b[3]);
    }
    // The order printed is what sortbyval leaves after sortbyhs has run on the same hand.
    sortbyhs(h, h.count, o.t);
    sortbyval(h, h.count, o.t);
    std::vector<int> order;
    for (int s = 0; s < h.count; ++s) order.push_back(CardToBytes(h.card[s].value)[2]);
    return "{\"sorted\": " + CardArray(o.positional.text, order) + "}";
}

std::string Analyze(const Options& o) {
    const auto& list = o.positional.value;
    if (list.empty()) throw Failure{"no cards"};
    if (list.size() > 25) throw Failure{"a play holds at most 25 cards"};
    // The reported suit is always PlaySuit's; --as changes only the suit the groups are analysed
    // under.
    const int suit = PlaySuit(list, o.t);
    int chuPaiHS = suit;
    // "trump" means the current trump suit; any other value must be one suit letter.
    if (o.as) {
        if (*o.as == "trump") chuPaiHS = o.t.g_zhuhuase;
        else if (o.as->size() == 1 && SuitOfLetter((*o.as)[0])) chuPaiHS = SuitOfLetter((*o.as)[0]);
        else throw Failure{"bad --as: " + *o.as};
    }
    // --detail plain uses newchupaidetail, which per the usage text does not join pairs into runs.
    const Analysis a = o.detailPlain ? newchupaidetail(list, chuPaiHS, o.t) : AnalyzePlay(list, chuPaiHS, o.t);
    std::string rows;
    // Only rows with cards are written, keyed by row number as a string, e.g. "4": {"count": 2,
    // "kind": ...}.
    for (int r = kFirstRow; r <= kLastRow; ++r) {
        const PaiRow& x = a.row(r);
        if (x.count == 0) continue;
        rows += (rows.empty() ? "" : ", ") + Quote(std::to_string(r)) + ": {\"count\": " + std::to_string(x.count) +
                ", \"kind\": " + std::to_string(x.kind) + "}";
    }
    // Further groups of a rank (different 3s of one trump-three rank), in the order they are sent.
    std::string extra;
    for (const RankGroup& g : a.m_Extra)
        extra += std::string(extra.empty() ? "" : ", ") + "{\"rank\": " + std::to_string(g.rank) +
                 ", \"count\": " + std::to_string(g.row.count) + ", \"kind\": " + std::to_string(g.row.kind) + "}";
    return "{\"suit\": " + std::to_string(suit) + ", \"type\": " + std::to_string(PlayType(list, o.t)) +
           ", \"kindMask\": " + std::to_string(a.m_KindMask) + ", \"ldLength\": " + std::to_string(a.m_LDlength) +
           ", \"rows\": {" + rows + "}" + (extra.empty() ? "" : ", \"extra\": [" + extra + "]") + "}";
}

std::string Check(const Options& o) {
    const Hand h = HandFrom(o.hand);
    const auto slots = MatchSlots(o.hand, o.raise, "raised");
    // Flags are indexed by hand slot, which is why the raised cards are first resolved through
    // MatchSlots.
    std::array<bool, kHandSlots> raised{};
    for (int s : slots) raised[static_cast<std::size_t>(s)] = true;
    // Without --lead the raised cards are judged as a lead (the true argument) and the default
    // LeadRecord is passed alongside.
    const auto r = judgechupai(h, raised, !o.lead.has_value(), o.lead.value_or(LeadRecord{}), o.t);
    // Every outcome other than Send is reported as a refusal carrying judgechupai's reason.
    if (r.outcome != JudgeResult::Outcome::Send) return "{\"accepted\": false, \"reason\": " + Quote(r.reason) + "}";
    // Only the packet bytes from offset 15 up to r.end are printed.
    return "{\"accepted\": true, \"bytes\": " + Quote(Hex(r.packet.data() + 15, r.packet.data() + r.end)) + "}";
}

std::string HintCmd(const Options& o) {
    const Hand h = HandFrom(o.hand);
    // Every slot starts at the baseline; the cards named by --raised are then marked as already
    // raised.
    Baseline base = AllAtBaseline();
    for (int s : MatchSlots(o.hand, o.raised, "raised")) base[static_cast<std::size_t>(s)] = false;
    // A --lead makes the hint one for following that lead, shaped by --lead-singles and
    // --lead-runs; otherwise LeadHint picks cards to lead.
    auto slots = o.lead ? FollowHint(h, base, *o.lead, o.structure, o.t) : LeadHint(h, base);
    // Sorting the slot numbers makes the output follow the order the hand was written in, not the
    // order the hint chose.
    std::sort(slots.begin(), slots.end());
    return "{\"raise\": " + CardArray(o.hand.text, slots) + "}";
}

std::string Encode(const Options& o) {
    const auto& list = o.positional.value;
    if (list.empty()) throw Failure{"no cards"};
    if (list.size() > 25) throw Failure{"a play holds at most 25 cards"};
    // A mixed-suit play is refused here, before EncodeThrow runs.
    if (PlaySuit(list, o.t) == kMixedSuit) throw Failure{"cards of several suits cannot be led as a throw"};
    const auto bytes = EncodeThrow(list, o.t);
    return "{\"bytes\": " + Quote(Hex(bytes.data(), bytes.data() + bytes.size())) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    // Help is checked before parsing, so -h or --help anywhere prints the usage and exits 0, even
    // where it would be an option's value.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const Options o = Parse(argc, argv);
        std::string out;
        if (o.command == "sort") out = Sort(o);
        else if (o.command == "analyze") out = Analyze(o);
        else if (o.command == "check") out = Check(o);
        else if (o.command == "hint") out = HintCmd(o);
        else if (o.command == "encode") out = Encode(o);
        else throw Failure{"unknown command: " + o.command};
        std::cout << out << "\n";
        return 0;
    } catch (const Failure& f) {
        std::cout << "{\"error\": " << Quote(f.message) << "}\n";
        // Errors whose message starts with "unknown" (an unknown option or command) also print the
        // usage on standard error.
        if (f.message.rfind("unknown", 0) == 0) std::cerr << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cout << "{\"error\": " << Quote(e.what()) << "}\n";
        return 2;
    }
}
