/*
 * Translates between card values and fixed packet layouts. It reads card identifiers out of bury
 * and play commands, writes plays and failed throws, and builds the player-info, account, prize,
 * settlement and table packets from field offsets in the protocol headers. A play is written from
 * its client-side judgement: the type, suit, trump and kind bytes are copied from it, and its
 * cards become face-suit pairs. A throw within one class is regrouped into singles, pairs and runs
 * on both reading and writing, while every other play is a flat card list. The Table members read
 * seats, levels, trump settings and the standing call, and they mark seats as bit masks.
 */
#include "server/packets.h"

#include <algorithm>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "protocol/settle.h"
#include "protocol/table.h"

namespace zorvan::server {

using namespace zorvan::rules;

namespace {

// The card of `cards` with identifier `id` (0 when none has it).
CardValue CardWithId(const Cards& cards, int id) {
    for (CardValue v : cards)
        if (ind(v) == id) return v;
    return CardValue{0};
}

// A throw's groups from the client's encoding (identifiers at `PlayCardsFields::kCards` of
// `j.packet`) turned into face-suit groups at `off` of `p`.
void PutThrowGroups(Packet& p, std::size_t off, const JudgeResult& j) {
    using F = PlayCardsFields;
    // Input groups hold card identifiers. A single is the group byte plus one id in 3 bytes, a
    // pair takes 4 bytes, and a run is the group byte, a pair count and 2k ids in 3 + 2k bytes.
    // Output uses two bytes per card, so a single takes 4, a pair 6 and a run 3 + 4k.
    const Packet& in = j.packet;
    std::size_t i = F::kCards, w = off;
    // j.end bounds the read. An end below kCards leaves nothing to read.
    const std::size_t end = static_cast<std::size_t>(std::max(static_cast<int>(F::kCards), j.end));
    // Stops at a zero or unknown group byte, or once fewer than eight bytes remain before the
    // turn-seconds field, which this writing must not overwrite.
    while (i < end && in[i] != 0 && w + 7 < PlayFields::kTurnSeconds) {
        const int g = in[i];
        if (g == CardGroup::kSingle) {
            p[w] = CardGroup::kSingle;
            PutCard(p, w + 1, CardWithId(j.cards, in[i + 1]));
            w += 4;
            i += 3;
        } else if (g == CardGroup::kPair) {
            p[w] = CardGroup::kPair;
            PutCard(p, w + 1, CardWithId(j.cards, in[i + 1]));
            PutCard(p, w + 3, CardWithId(j.cards, in[i + 2]));
            w += 6;
            i += 4;
        } else if (g == CardGroup::kRun) {
            const std::size_t pairs = in[i + 1];
            p[w] = CardGroup::kRun;
            p[w + 1] = Byte(static_cast<int>(pairs));
            for (std::size_t k = 0; k < 2 * pairs; ++k) PutCard(p, w + 2 + 2 * k, CardWithId(j.cards, in[i + 2 + k]));
            w += 3 + 4 * pairs;
            i += 3 + 2 * pairs;
        } else {
            break;
        }
    }
}

// Face-suit groups of parts (a failed throw's attempt).
void PutParts(Packet& p, std::size_t off, const std::vector<Part>& parts) {
    // Parts are written in PartsOf order. A single or pair writes its size as the group byte and
    // advances 2 + 2n. A run writes kRun and its pair count and advances 3 + 2n. Example: a run of
    // three pairs has 6 cards and advances 15 bytes.
    std::size_t w = off;
    for (const Part& part : parts) {
        if (part.size <= 2) {
            p[w] = Byte(part.size);
            for (std::size_t k = 0; k < part.cards.size(); ++k) PutCard(p, w + 1 + 2 * k, part.cards[k]);
            w += 2 + 2 * part.cards.size();
        } else {
            p[w] = CardGroup::kRun;
            p[w + 1] = Byte(part.size / 2);
            for (std::size_t k = 0; k < part.cards.size(); ++k) PutCard(p, w + 2 + 2 * k, part.cards[k]);
            w += 3 + 2 * part.cards.size();
        }
    }
}

// The identifiers of a throw's groups (command 7); nullopt when the groups do not give `n` cards.
std::optional<std::vector<int>> ThrowGroupIds(const Packet& p, int n) {
    // Gathers groups until n identifiers are read. A run of fewer than two pairs, a group past the
    // packet's end, or an unknown group byte rejects the play. A group that overshoots n fails the
    // final size check. Example: n = 5 as a pair plus a two-pair run gives 6 ids, so the result is
    // nullopt.
    std::vector<int> ids;
    std::size_t i = PlayCardsFields::kCards;
    while (static_cast<int>(ids.size()) < n) {
        if (i + 2 >= p.size()) return std::nullopt;
        const int g = p[i];
        if (g == CardGroup::kSingle) {
            ids.push_back(p[i + 1]);
            i += 3;
        } else if (g == CardGroup::kPair) {
            ids.push_back(p[i + 1]);
            ids.push_back(p[i + 2]);
            i += 4;
        } else if (g == CardGroup::kRun) {
            const std::size_t pairs = p[i + 1];
            if (pairs < 2 || i + 3 + 2 * pairs > p.size()) return std::nullopt;
            for (std::size_t k = 0; k < 2 * pairs; ++k) ids.push_back(p[i + 2 + k]);
            i += 3 + 2 * pairs;
        } else {
            return std::nullopt;
        }
    }
    if (static_cast<int>(ids.size()) != n) return std::nullopt;
    return ids;
}

}  // namespace

// Writes two bytes per card, pm(v) and then hs(v). This is the face-suit form the play and
// settlement fields use.
void PutCard(Packet& p, std::size_t off, CardValue v) {
    Put8(p, off, Byte(pm(v)));
    Put8(p, off + 1, Byte(hs(v)));
}

// Writes each card's code from CardToBytes at a stride of 4 bytes per card. The deal and bottom
// packets use it.
void PutCardCodes(Packet& p, std::size_t off, const Cards& cards) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto b = CardToBytes(cards[i]);
        for (std::size_t k = 0; k < b.size(); ++k) Put8(p, off + 4 * i + k, b[k]);
    }
}

// Takes exactly BuryFields::kCardCount raw bytes as identifiers, whatever else the packet holds.
std::vector<int> BuryIds(const Packet& p) {
    const auto from = p.begin() + BuryFields::kCards;
    return std::vector<int>(from, from + BuryFields::kCardCount);
}

// The count must be 1..kMaxCards. A throw in one class (suit not kMixedSuit) arrives as groups.
// Every other play, including a mixed throw, is a flat list of n identifiers.
std::optional<std::vector<int>> PlayIds(const Packet& p) {
    using F = PlayCardsFields;
    const int n = p[F::kCount];
    if (n < 1 || n > static_cast<int>(F::kMaxCards)) return std::nullopt;
    if (p[F::kType] == kThrow && p[F::kSuit] != kMixedSuit) return ThrowGroupIds(p, n);
    const auto from = p.begin() + F::kCards;
    return std::vector<int>(from, from + n);
}

// Copies the judged bytes from kType through kKind unchanged, then writes the cards. Ordinary
// plays and mixed throws get flat face-suit pairs in judged order, and a one-class throw is
// regrouped. This is the same split PlayIds makes when reading.
void WritePlay(Packet& msg, const Cards& cards, const JudgeResult& j) {
    using F = PlayFields;
    Put8(msg, F::kCount, Byte(static_cast<int>(cards.size())));
    for (std::size_t k = F::kType; k <= F::kKind; ++k) msg[k] = j.packet[k];
    if (j.packet[F::kType] != kThrow || j.packet[F::kSuit] == kMixedSuit) {
        for (std::size_t k = 0; k < j.cards.size(); ++k) PutCard(msg, F::kCards + 2 * k, j.cards[k]);
        return;
    }
    PutThrowGroups(msg, F::kCards, j);
}

// Writes the attempted throw as its PartsOf parts and then the forced play. The forced suit byte
// is kTrumpSuit for a trump lead and the plain suit otherwise. Each thrown card not found in
// forcedCards follows as a returned card: identifier, a zero byte, then face-suit. k counts only
// returned cards, so their slots are packed. Example: 5 thrown and 2 forced fill returned slots
// 0..2.
void WriteFailedThrow(Packet& msg, const Cards& thrown, const JudgeResult& j, const Cards& forcedCards,
                      const LeadRecord& forced, const TrumpSettings& t) {
    using F = FailedThrowFields;
    Put8(msg, F::kStep, F::kFailedThrow);
    Put8(msg, F::kCount, Byte(static_cast<int>(thrown.size())));
    Put8(msg, F::kType, Byte(kThrow));
    for (std::size_t k = F::kSuit; k <= F::kKind; ++k) msg[k] = j.packet[k];
    PutParts(msg, F::kCards, PartsOf(thrown, t));
    Put8(msg, F::kForcedCount, Byte(static_cast<int>(forcedCards.size())));
    Put8(msg, F::kForcedType, Byte(forced.formerType));
    Put8(msg, F::kForcedSuit, forced.formerZhu ? F::kTrumpSuit : Byte(forced.formerHS));
    Put8(msg, F::kForcedTrump, forced.formerZhu ? 1 : 0);
    for (std::size_t k = 0; k < forcedCards.size(); ++k) PutCard(msg, F::ForcedCard(k), forcedCards[k]);
    std::size_t k = 0;
    for (CardValue v : thrown) {
        if (std::find(forcedCards.begin(), forcedCards.end(), v) != forcedCards.end()) continue;
        const std::size_t w = F::Returned(forcedCards.size(), k++);
        Put8(msg, w, Byte(ind(v)));
        Put8(msg, w + 1, 0);
        PutCard(msg, w + 2, v);
    }
}

// A suit byte at or above kMixedSuit is read as the trump suit t.g_zhuhuase. The lead counts as
// trump only when the trump byte is exactly 1.
LeadRecord LeadRecordOfPlay(const Packet& msg, const TrumpSettings& t) {
    using F = PlayFields;
    LeadRecord r{};
    r.formerNum = msg[F::kCount];
    r.formerType = msg[F::kType];
    r.formerHS = static_cast<std::int16_t>(msg[F::kSuit] >= F::kMixedSuit ? t.g_zhuhuase : msg[F::kSuit]);
    r.formerZhu = msg[F::kTrump] == 1;
    r.formerKind = msg[F::kKind];
    return r;
}

// The receiver and the described seat go out as single bits, so seat 2 becomes 4. The location and
// title are fixed texts chosen by pr.bot. Negative score and coins are written as 0, coins are
// truncated from double, and credit is always 100.
Packet PlayerInfoPacket(const Profile& pr, bool ready, int described, int receiver) {
    using F = PlayerInfoFields;
    Packet p = MakePacket(cmd::PlayerInfo);
    Put8(p, F::kReceiver, Byte(1 << receiver));
    Put8(p, F::kSeat, Byte(1 << described));
    PutText(p, F::kNickname, F::kNicknameMax, pr.nickname);
    PutRaw(p, F::kAvatar, F::kAvatarMax, pr.avatar);
    Put8(p, F::kSex, pr.sex ? 1 : 0);
    PutText(p, F::kLocation, F::kLocationMax, pr.bot ? "电脑" : "本地");
    Put64LE(p, F::kScore, static_cast<std::uint64_t>(std::max<std::int64_t>(0, pr.score)));
    Put64LE(p, F::kCredit, 100);
    Put64LE(p, F::kCoins, static_cast<std::uint64_t>(std::max(0.0, pr.coins)));
    PutText(p, F::kLevel, F::kLevelMax, LevelName(PersonalLevel(pr)));
    Put32LE(p, F::kLogins, static_cast<std::uint32_t>(pr.logins));
    Put32LE(p, F::kDrops, static_cast<std::uint32_t>(pr.drops));
    Put32LE(p, F::kWins, static_cast<std::uint32_t>(pr.wins));
    Put32LE(p, F::kLosses, static_cast<std::uint32_t>(pr.losses));
    PutRaw(p, F::kAccount, kAccountMax, pr.account);
    PutText(p, F::kTitle, F::kTitleMax, pr.bot ? "机器人" : "玩家");
    Put8(p, F::kReady, ready ? 1 : 0);
    return p;
}

// Only the account field at PlayerLeftFields::kAccount is filled, whatever the command.
Packet AccountPacket(std::uint8_t command, const std::string& account) {
    Packet p = MakePacket(command);
    PutRaw(p, PlayerLeftFields::kAccount, kAccountMax, account);
    return p;
}

void WriteScoreBlock(Packet& p, int block, const ScoreLines& s) {
    using B = SettleBlock;
    const std::size_t b = SettleFields::Block(static_cast<std::size_t>(block));
    // Face points are capped at 255 and the side total at 32767 to fit their one- and two-byte
    // fields. The same coin value fills both coin fields, and the highlight byte marks winners.
    Put8(p, b + B::kFacePoints, Byte(std::min(255, s.facePoints)));
    Put8(p, b + B::kBottomPoints, Byte(s.bottomPoints));
    Put8(p, b + B::kMultiplier, Byte(s.multiplier));
    Put16BE(p, b + B::kTotal, static_cast<std::uint16_t>(std::min(s.sideTotal, 32767)));
    Put8(p, b + B::kDealerStatus, Byte(s.dealerStatus));
    Put8(p, b + B::kFailedThrows, Byte(s.failedThrows));
    Put64LE(p, b + B::kCoins, s.coins);
    Put8(p, b + B::kResult, s.won ? B::kWon : B::kLost);
    Put8(p, b + B::kLevel, Byte(s.level));
    Put64LE(p, b + B::kCoinsAfterFee, s.coins);
    Put8(p, b + B::kSeat, Byte(1 << s.seat));
    Put8(p, SettleFields::Highlight(static_cast<std::size_t>(block)), s.won ? 1 : 0);
}

void WriteSeatNotes(Packet& p, int seat, const SeatNoteCounts& n) {
    const std::size_t q = SettleFields::SeatNotes(static_cast<std::size_t>(seat));
    // Only the failed-card count is capped before Byte. The other counts are written through Byte
    // directly.
    Put8(p, q + SeatNotes::kFailedCards, Byte(std::min(255, n.failedCards)));
    Put8(p, q + SeatNotes::kRedFivesEaten, Byte(n.redFivesEaten));
    Put8(p, q + SeatNotes::kRedFiveInKilledBottom, n.redFiveInKilledBottom ? 1 : 0);
    Put8(p, q + SeatNotes::kRedFivesBuried, Byte(n.redFivesBuried));
}

Packet BoxPrizePacket(const std::array<int, 4>& prizes) {
    Packet q = MakePacket(cmd::PropScoreInfo);
    // Writes four prizes, indexed by seat, each as a 32-bit little-endian value.
    Put16BE(q, PropFields::kSubType, PropFields::kBoxPrizeType);
    for (std::size_t s = 0; s < prizes.size(); ++s)
        Put32LE(q, PropFields::BoxPrize(s), static_cast<std::uint32_t>(prizes[s]));
    return q;
}

// ---- packets built from the table's state ----

// Command 1: the seat's hand, the levels as the seat's side sees them, and its reconnect key.
Packet Table::DealPacket(int seat) const {
    using F = DealFields;
    const SeatState& st = seats_[seat];
    Packet p = MakePacket(cmd::Deal);
    Put8(p, F::kSeat, Byte(seatBit(seat)));
    Put8(p, F::kCardCount, Byte(static_cast<int>(st.hand.size())));
    Put8(p, F::kCallSeconds, Byte(opt_.callSeconds));
    // Levels are written as the seat's side sees them: its own side's level first, then the other
    // side's at 1 - Side(seat).
    Put8(p, F::kOwnLevel, Byte(levels_[Side(seat)]));
    Put8(p, F::kOtherLevel, Byte(levels_[1 - Side(seat)]));
    Put8(p, F::kTrumpRank, Byte(trump_.g_ZhuPaiMian));
    // With no dealer yet, the dealer byte is 0, with no seat bit set.
    Put8(p, F::kDealer, Byte(dealer_ >= 0 ? seatBit(dealer_) : 0));
    PutCardCodes(p, F::kCards, st.hand);
    Put32LE(p, F::kResumeKey, st.resumeKey);
    return p;
}

// The standing call's suit and caller and the counters so far: in every decision and call turn.
void Table::PutStandingCall(Packet& p) const {
    // Writes 0 when there is no call and 0 when there is no caller.
    Put8(p, TrumpFields::kSuit, Byte(call_ ? call_->suit : 0));
    Put8(p, TrumpFields::kCaller, Byte(caller_ >= 0 ? seatBit(caller_) : 0));
    Put8(p, TrumpFields::kCounters, Byte(counters_));
}

// Command 2: the standing call as a call of `kind` at `stage`, with the trump threes; until the
// calls close, the first caller shows as the dealer of a table's first round.
Packet Table::CallPacket(int kind, int stage) const {
    using F = TrumpFields;
    Packet p = MakePacket(cmd::Trump);
    Put8(p, F::kKind, Byte(kind));
    // With a standing call, the face comes from CallFace with the trump rank. Without one, it is
    // the trump rank itself.
    Put8(p, F::kFace, Byte(call_ ? CallFace(*call_, trump_.g_ZhuPaiMian) : trump_.g_ZhuPaiMian));
    Put8(p, F::kStage, Byte(stage));
    PutStandingCall(p);
    // Until a dealer exists, the first caller's bit is shown. With neither, the byte is 0.
    const int shownDealer = dealer_ >= 0 ? dealer_ : firstCaller_;
    Put8(p, F::kDealer, Byte(shownDealer >= 0 ? seatBit(shownDealer) : 0));
    Put8(p, F::kThreeMaskA, Byte(trump_.g_TrumpThreeMaskA));
    Put8(p, F::kThreeMaskB, Byte(trump_.g_TrumpThreeMaskB));
    Put8(p, F::kNoCallBonus, 0);
    return p;
}

// Command 2 when nobody called: the dealer takes the bottom's suit as a pair, the defenders
// start with 20.
Packet Table::NoCallPacket() const {
    using F = TrumpFields;
    // Starts from CallPacket and overwrites the face, dealer and caller, with the dealer in both
    // seat fields. seatBit(dealer_) is written with no check, so a dealer must already be set.
    Packet p = CallPacket(F::kNoCall, F::kCounterable);
    Put8(p, F::kFace, Byte(trump_.g_ZhuPaiMian));
    Put8(p, F::kDealer, Byte(seatBit(dealer_)));
    Put8(p, F::kCaller, Byte(seatBit(dealer_)));
    Put8(p, F::kNobodyCalled, F::kNoCall);
    Put8(p, F::kNoCallBonus, 1);
    return p;
}

// Command 2: the counter-bottom turn of `turn_` begins.
Packet Table::CounterTurnPacket() const {
    using F = TrumpFields;
    Packet p = MakePacket(cmd::Trump);
    Put8(p, F::kKind, F::kTurn);
    Put8(p, F::kTurnSeat, Byte(seatBit(turn_)));
    Put8(p, F::kStage, F::kCounterable);
    PutStandingCall(p);
    return p;
}

// Command 3: the bottom goes to `taker`; only the taker's copy carries the cards.
Packet Table::BottomPacket(int taker, int receiver) const {
    using F = BottomFields;
    Packet p = MakePacket(cmd::Bottom);
    Put8(p, F::kTaker, Byte(seatBit(taker)));
    Put8(p, F::kCardCount, Byte(kBottomCards));
    Put8(p, F::kBurySeconds, Byte(opt_.burySeconds));
    // The other seats get the taker, count and timer, and their card area stays as MakePacket left
    // it.
    if (receiver == taker) PutCardCodes(p, F::kCards, bottom_);
    return p;
}

// Command 6 for a play of `seat`, before the play and the next seat are written.
Packet Table::PlayMessage(int seat) const {
    Packet msg = MakePacket(cmd::Play);
    Put8(msg, PlayFields::kPlayer, Byte(seatBit(seat)));
    Put8(msg, PlayFields::kTurnSeconds, Byte(opt_.turnSeconds));
    return msg;
}

// Command 9: a plain result in coins ("金币") with the room's stake, the final bottom, every
// player's block and notes. No table fee, no coin cap, and the per-player multiplier line stays.
Packet Table::RoundEndPacket(const Outcome& o, const std::array<std::uint64_t, 4>& paid) const {
    using F = SettleFields;
    // The stake is written as 32-bit big-endian. At most kBottomMax bottom cards are written, even
    // if the count byte is larger.
    Packet p = MakePacket(cmd::RoundEnd);
    Put32BE(p, F::kStake, static_cast<std::uint32_t>(opt_.stake));
    Put8(p, F::kRoomMode, 1);
    Put8(p, F::kCoinLabel, 1);
    Put8(p, F::kBottomCount, Byte(static_cast<int>(bottom_.size())));
    for (std::size_t j = 0; j < bottom_.size() && j < F::kBottomMax; ++j) PutCard(p, F::BottomCard(j), bottom_[j]);
    // Block h and its notes belong to seat h, and paid[h] is that seat's coin amount.
    for (int h = 0; h < 4; ++h) {
        WriteScoreBlock(p, h, ScoreLinesOf(h, o, paid[static_cast<std::size_t>(h)]));
        WriteSeatNotes(p, h, SeatNotesOf(h));
    }
    Put8(p, F::kCounters, Byte(counters_));
    Put8(p, F::kFeePercent, 0);
    Put8(p, F::kCoinCap, 0);
    Put8(p, F::kBottomKill, 0);
    return p;
}

}  // namespace zorvan::server
