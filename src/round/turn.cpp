#include "round/turn.h"

#include <algorithm>

#include "core/client.h"
#include "rules/hand.h"
#include "core/packets.h"
#include "media/effects.h"
#include "records/boards.h"
#include "round/bottom.h"
#include "round/effect.h"
#include "round/former.h"
#include "round/trick_table.h"
#include "view/view.h"
#include "rules/play.h"
#include "rules/prompt.h"
#include "social/memory.h"
#include "social/phrases.h"
#include "state/seats.h"

namespace zorvan {
namespace {

constexpr int kKeyF1 = 112;

rules::LeadStructure LeadStructureOf(const RoundState& r) {
    rules::LeadStructure st;
    st.g_LeadSingles = r.g_LeadSingles;
    st.g_LeadRuns = r.g_LeadRuns;
    std::copy_n(r.g_LeadRunLengths.begin(), 12, st.g_LeadRunLengths.begin());
    return st;
}

void RaiseSlots(Client& c, const std::vector<int>& slots) {
    const auto& hand = c.seats.player[0].hand;
    for (int s : slots)
        if (s >= 0 && s < hand.count) SlotImage(c, s).Top = c.table.g_HandTop - SlotImage(c, s).Height / 5;
}

// The played pictures wait hidden at the own play spot for the server's echo; the table names them.
void ParkPlayedPictures(Client& c) {
    auto& r = c.round;
    const auto& rec = c.seats.player[0];
    for (std::size_t k = 0; k < r.g_MySelPics.size(); ++k) {
        auto& img = c.main.cardImage0[r.g_MySelPics[k]];
        img.Visible = false;
        img.Top = rec.anchorY;
        img.Left = rec.anchorX + static_cast<double>(k) * rules::kCardStep * img.Width * c.layout.g_ScaleX;
        TableEntry(r.g_TablePics, 0, static_cast<int>(k)) = r.g_MySelPics[k];
    }
    TableCount(r.g_TablePics, 0) = static_cast<int>(r.g_MySelPics.size());
}

// The played slots leave the hand and the rest closes up into a new row.
void CloseUpHand(Client& c, const std::vector<int>& played) {
    auto& hand = c.seats.player[0].hand;
    for (auto it = played.rbegin(); it != played.rend(); ++it) hand.Remove(*it);
    for (int i = 0; i < hand.count; ++i) {
        SlotImage(c, i).Visible = false;
        SlotImage(c, i).Enabled = false;
    }
    ArrangeHandPictures(c, FullLayout(c) ? StandardHandOffset(c) : -80, hand.count);
    for (int i = 0; i < hand.count; ++i) {
        SlotImage(c, i).Top = c.table.g_HandTop;
        SlotImage(c, i).Visible = SlotImage(c, i).Enabled = true;
    }
}

// The turn ends on screen at once: a countdown that runs out before the server's echo finds
// the player's turn over and counts no time-out.
void EndOwnTurn(Client& c) {
    auto& r = c.round;
    for (int i = 0; i < 2; ++i) c.main.Operation[i].Visible = c.main.Operation[i].Enabled = false;
    HideClock(c);
    r.g_MyTurn = false;
    r.g_PlayLocked = true;
    r.g_PlayEnabled = false;
}

// The hover pictures of the play buttons and of ImageGaiPai: the plain one and the lit one.
void SetOperationPicture(Client& c, int index, bool hover) {
    if (index == 5) SetGif(c, c.main.ImageGaiPai, hover ? 194 : 193);
    else SetGif(c, c.main.Operation[index], c.images.operations[static_cast<std::size_t>(2 * index + (hover ? 1 : 0))]);
}

void BuildChuPaiForm(Client& c) {
    auto& r = c.round;
    r.ChuPai = std::make_unique<ChuPaiForm>();
    auto& w = *r.ChuPai;
    w.Caption = "出牌非法";
    w.Width = 2670;
    w.Height = 945;
    w.Visible = false;
    w.Topmost = true;
    w.picture = ui::Picture::Named("ChuPai");
    w.add(w.Label2, "Label2");
    w.Label2.Caption = "不符合规则！";
    w.Label2.ForeColor = ui::Rgb{255, 255, 0};
    w.Label2.FontBold = true;
    w.Label2.Move(20 * 15, 20 * 15, 140 * 15, 20 * 15);
    w.add(w.Label1, "Label1");
    w.Label1.Caption = "×";
    w.Label1.Move(w.Width - 16 * 15, 0, 16 * 15, 16 * 15);
    w.Label1.events.Click = [&w](ui::Control&) { w.Hide(); };
    // Which obligation the refused play broke, under the message.
    w.add(w.Label3, "Label3");
    w.Label3.ForeColor = ui::Rgb{255, 255, 255};
    w.Label3.Move(20 * 15, 42 * 15, 150 * 15, 18 * 15);
    c.forms.push_back(r.ChuPai.get());
}

// The right button on the second table picture plays; the buttons click and light up; a hand
// card's left button raises or lowers it, its right button plays.
void ConnectPlayEvents(Client& c) {
    auto& f = c.main;
    f.Pic1.events.MouseDown = [&c](ui::Control&, const ui::MouseEvent& e) { RunGuarded(c, [&] { TableMouseDown(c, e.button); }); };
    f.Pic2.events.MouseDown = [&c](ui::Control&, const ui::MouseEvent& e) {
        RunGuarded(c, [&] {
            auto& r = c.round;
            if (r.ChuPai) r.ChuPai->Hide();
            if (e.button == 2 && r.g_SelectEnabled && r.g_PlayEnabled && !r.g_PlayLocked) PlayAttempt(c);
        });
    };
    for (int i = 0; i < 5 && f.Operation.exists(i); ++i) {
        f.Operation[i].events.Click = [&c](ui::Control& ctl) { RunGuarded(c, [&] { ClickOperation(c, ctl.Index()); }); };
        f.Operation[i].events.MouseMove = [&c](ui::Control& ctl, const ui::MouseEvent&) {
            RunGuarded(c, [&] { OperationMouseMove(c, ctl.Index()); });
        };
    }
    f.ImageGaiPai.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) { RunGuarded(c, [&] { OperationMouseMove(c, 5); }); };
    for (int i = 0; i <= 32 && f.cardImage0.exists(i); ++i)
        f.cardImage0[i].events.MouseDown = [&c](ui::Control& ctl, const ui::MouseEvent& e) {
            RunGuarded(c, [&] {
                if (e.button == 1) ToggleRaise(c, ctl.Index());
                else if (e.button == 2 && c.round.g_SelectEnabled && c.round.g_PlayEnabled && c.login.g_Online) PlayAttempt(c);
            });
        };
}

}  // namespace

void LowerHand(Client& c) {
    auto& hand = c.seats.player[0].hand;
    for (int i = 0; i < hand.count; ++i) SlotImage(c, i).Top = c.table.g_HandTop;
}

void ToggleRaise(Client& c, int imgIndex) {
    if (!IsHandImage(c, imgIndex)) return;
    auto& img = c.main.cardImage0[imgIndex];
    if (img.Top >= c.table.g_HandTop) {
        img.Top = c.table.g_HandTop - img.Height / 5;
        RoundEffect(c, kCardUp);
    } else {
        img.Top = c.table.g_HandTop;
        RoundEffect(c, kCardDown);
    }
}

void ShowHint(Client& c) {
    auto& r = c.round;
    auto& hand = c.seats.player[0].hand;
    LowerHand(c);
    if (r.g_PlayLocked) return;
    RaiseSlots(c, r.g_ChuPaiQuan ? rules::LeadHint(hand, rules::AllAtBaseline())
                                 : rules::FollowHint(hand, rules::AllAtBaseline(), r.lead, LeadStructureOf(r), r.trump));
}

bool judgechupai(Client& c) {
    auto& r = c.round;
    auto& hand = c.seats.player[0].hand;
    std::array<bool, rules::kHandSlots> raised{};
    for (int i = 0; i < hand.count; ++i) raised[static_cast<std::size_t>(i)] = SlotRaised(c, i);
    auto res = rules::judgechupai(hand, raised, r.g_ChuPaiQuan, r.lead, r.trump);
    if (res.outcome == rules::JudgeResult::Outcome::Nothing) return false;
    // Every attempt closes an earlier refusal; only a refused one opens it again.
    if (r.ChuPai) r.ChuPai->Hide();
    if (res.outcome == rules::JudgeResult::Outcome::Refuse) {
        ShowChuPai(c, res.reason);
        return false;
    }
    Packet p = res.packet;
    Put8(p, kCommandByte, cmd::PlayCards);
    Put8(p, kSeatByte, static_cast<std::uint8_t>(OwnSeatBit(c)));
    // A play the send ring refuses (full) leaves the hand and the turn as they are.
    if (!SendPacket(c, p)) return false;
    r.g_MySelPics.clear();
    for (int s : res.slots) r.g_MySelPics.push_back(hand.card[static_cast<std::size_t>(s)].imgIndex);
    ParkPlayedPictures(c);
    CloseUpHand(c, res.slots);
    EndOwnTurn(c);
    return true;
}

bool AutoPlay(Client& c) {
    auto& r = c.round;
    LowerHand(c);
    if (r.g_PlayLocked) return false;
    // The hint's cards, or, when the check would refuse them, a selection it always accepts.
    RaiseSlots(c, rules::AutoPlaySlots(c.seats.player[0].hand, r.g_ChuPaiQuan, r.lead, LeadStructureOf(r), r.trump));
    const bool sent = judgechupai(c);
    if (r.ChuPai) r.ChuPai->Hide();
    return sent;
}

void ShowChuPai(Client& c, const std::string& reason) {
    auto& w = *c.round.ChuPai;
    w.Label3.Caption = reason;
    w.Left = c.main.Left + (c.main.Width - w.Width) / 2;
    w.Top = c.main.Top + (c.main.Height - w.Height) / 2;
    w.Show();
    ++w.revision;
}

void PlayAttempt(Client& c) {
    auto& r = c.round;
    c.pump.g_TimeoutCount = 0;
    if (r.g_PlayLocked) return;
    judgechupai(c);
    c.pump.g_TimeoutCount = 0;
    c.table.g_TimeoutMark = false;
}

void ClickOperation(Client& c, int index) {
    auto& r = c.round;
    if (!c.login.g_Online) return;
    if (r.ChuPai) r.ChuPai->Hide();
    switch (index) {
    case 0: PlayAttempt(c); break;
    case 1: RoundEffect(c, kHint); ShowHint(c); break;
    case 2:
        if (!r.g_SortAllowed) return;
        r.g_SortAllowed = false;
        RedisplayHand(c);
        break;
    case 4:
        if (c.seats.player[0].hand.count > 0 && r.g_GameInProgress) LowerHand(c);
        break;
    case 3: ToggleFormerView(c); break;
    default: break;
    }
}

// The hover picture of Operation(index) (index 5: ImageGaiPai), once until the mouse is back on the table.
void OperationMouseMove(Client& c, int index) {
    auto& hover = c.round.g_OperationHover;
    if (index < 0 || index > 5 || hover[static_cast<std::size_t>(index)]) return;
    hover[static_cast<std::size_t>(index)] = true;
    SetOperationPicture(c, index, true);
}

void RestoreOperationPictures(Client& c) {
    auto& hover = c.round.g_OperationHover;
    for (int i = 0; i < 6; ++i) {
        if (!hover[static_cast<std::size_t>(i)]) continue;
        hover[static_cast<std::size_t>(i)] = false;
        SetOperationPicture(c, i, false);
    }
}

void TableMouseDown(Client& c, int button) {
    auto& r = c.round;
    // A click on the table closes every pop-up over it.
    HidePhraseWindow(c);
    HideChatHistory(c);
    HideTishi(c);
    HideScoreBoard(c);
    HideHeroBoard(c);
    HideHoverWindows(c);
    if (r.ChuPai) r.ChuPai->Hide();
    if (button != 2) return;
    if (r.g_SelectEnabled && r.g_PlayEnabled && c.login.g_Online) PlayAttempt(c);
    if (c.main.ImageGaiPai.Visible && c.login.g_Online) BuryRaised(c);
}

void BuildPlayControls(Client& c) {
    if (!c.round.ChuPai) BuildChuPaiForm(c);
    BuildFormerViewTimer(c);
    ConnectPlayEvents(c);
}

bool PlayCountdownAutoPlay(Client& c) {
    auto& r = c.round;
    if (!(r.g_HandRunOut && r.g_MyTurn && !r.g_PlayLocked)) return false;
    return AutoPlay(c);
}

// The warning tick of the play countdown follows the prompt switch, not the effects switch.
void PlayCountdownWarning(Client& c) {
    if (!PromptOn(c)) return;
    PlayEffect(c, kWarning, false);
    SetEffectVolume(c, 3000);
}

void OnPlayCountdownEnd(Client& c) {
    auto& r = c.round;
    auto& f = c.main;
    for (int i = 0; i < 2; ++i) f.Operation[i].Visible = f.Operation[i].Enabled = false;
    if (r.g_MyTurn) {
        if (!c.table.g_TimeoutMark) {
            ++c.pump.g_TimeoutCount;
            // Too many turns let run out: the table goes away as with F1.
            if (c.pump.g_TimeoutLimit > 0 && c.pump.g_TimeoutCount >= c.pump.g_TimeoutLimit) PressTableKey(c, kKeyF1);
        }
        if (!r.g_PlayLocked) AutoPlay(c);
        r.g_MyTurn = false;
    }
    if (r.ChuPai) r.ChuPai->Hide();
    HideClock(c);
}

}  // namespace zorvan
