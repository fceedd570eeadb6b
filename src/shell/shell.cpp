/*
 * Builds and drives the main form's window frame: eight skin pieces, the caption text, a drag
 * strip and two caption buttons. In each button array, element 0 is the visible image that reacts
 * to the mouse, and elements 1 to 3 only store the normal, highlighted and pressed pictures.
 * ShowState copies a stored picture onto element 0. The shared flag c.shell.CaptionNormal lets
 * CaptionToNormal skip work when both buttons already show normal. PaintSkin places everything
 * relative to the form's size, using the pieces and buttons that BuildShellControls creates.
 */
#include "shell/shell.h"

#include <algorithm>
#include <string>

#include "core/client.h"
#include "core/lobby.h"
#include "media/images.h"
#include "shell/skin.h"

namespace zorvan {
namespace {

// Pictures are measured in pixels and form controls are placed in twips, at 15 twips a pixel.
constexpr int kTwips = 15;
constexpr int kNormal = 1, kHighlighted = 2, kPressed = 3;

// Gives an image a named picture at the picture's own size (twips on the form).
void SetNamedPicture(Client& c, ui::Image& img, const char* name) {
    img.picture = ui::Picture::Named(name);
    auto size = PictureSize(c, img.picture);
    // Example: a 20 by 18 pixel picture gives 300 by 270 twips.
    img.Width = size.width * kTwips;
    img.Height = size.height * kTwips;
}

void ShowState(ui::ControlArray<ui::Image>& button, int element) {
    // An element that does not exist leaves element 0 unchanged.
    if (button.exists(element)) button[0].picture = button[element].picture;
}

void BuildCaptionButton(Client& c, ui::ControlArray<ui::Image>& button, const char* name,
                        const char* tooltip) {
    MainForm& f = c.main;
    // Element i loads "<name>_" + kStates[i]. Index 0 also loads the normal picture, so the
    // visible element starts out normal.
    static const char* const kStates[] = {"normal", "normal", "highlighted", "pressed"};
    for (int i = 0; i <= 3; ++i) {
        auto& img = f.addArrayElement(button, name, i);
        SetNamedPicture(c, img, (std::string(name) + "_" + kStates[i]).c_str());
        img.Visible = i == 0;
    }
    button[0].ToolTipText = tooltip;
    auto& b = button;
    // The handlers hold references to the client and the button array, so both must outlive
    // element 0's events.
    button[0].events.MouseMove = [&c, &b](ui::Control&, const ui::MouseEvent&) { CaptionButtonMouseMove(c, b); };
    button[0].events.MouseDown = [&c, &b](ui::Control&, const ui::MouseEvent&) { CaptionButtonMouseDown(c, b); };
    button[0].events.MouseUp = [&c, &b](ui::Control&, const ui::MouseEvent&) { CaptionButtonMouseUp(c, b); };
}

void ExitButtonAction(Client& c) {
    // The close picture does what the exit button (AnNiu 8) does.
    auto& a = c.main.AnNiu;
    // Does nothing when AnNiu has no element 8 or that element has no Click handler yet.
    if (a.exists(8) && a[8].events.Click) a[8].events.Click(a[8]);
}

}  // namespace

void BuildShellControls(Client& c) {
    MainForm& f = c.main;
    // The frame pieces first, so that everything else of the frame lies in front of them.
    for (int i = 0; i < 8; ++i) {
        auto& piece = f.addArrayElement(f.SkinPiece, "SkinPiece", i);
        piece.Stretch = true;
        piece.Visible = false;
    }
    f.add(f.Skin, "Skin");
    SetNamedPicture(c, f.Skin, "Skin");
    f.Skin.Visible = false;

    f.add(f.ImgIcon, "ImgIcon");
    f.ImgIcon.picture = ui::Picture::Named("ImgIcon");
    f.ImgIcon.Stretch = true;
    f.ImgIcon.Move(50, 50, 240, 240);

    f.add(f.lcaption, "lcaption");
    f.lcaption.Caption = "Zorvan";
    f.lcaption.ForeColor = ui::kWhite;
    f.lcaption.BackTransparent = true;
    f.lcaption.FontSize = 9;
    f.lcaption.FontBold = true;
    f.lcaption.Move(300, 25, 1800, 240);

    // The drag strip lies over the caption text, so the whole strip drags.
    f.add(f.LbMove, "LbMove");
    f.LbMove.BackTransparent = true;
    f.LbMove.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) { CaptionToNormal(c); };

    BuildCaptionButton(c, f.ImgClose, "ImgClose", "关闭");
    BuildCaptionButton(c, f.ImgMin, "ImgMin", "最小化");
    // Only element 0 gets a Click handler.
    f.ImgClose[0].events.Click = [&c](ui::Control&) { ExitButtonAction(c); };
    f.ImgMin[0].events.Click = [&c](ui::Control&) { MinimizeMainWindow(c); };

    f.events.MouseMove = [&c](const ui::MouseEvent&) { CaptionToNormal(c); };

    // Design-time place of the caption controls: the frame of the large window.
    f.Width = kMainWidthTwips;
    f.Height = kMainHeightTwips;
    // PaintSkin needs Width and Height set first, because every piece and both buttons are placed
    // relative to them.
    PaintSkin(c);
    // PaintSkin made the pieces visible. Hiding them again leaves only the caption controls in
    // their design positions.
    for (int i = 0; i < 8; ++i) f.SkinPiece[i].Visible = false;
}

void SizeDesignPictures(Client& c) {
    for (ui::Control* ctl : c.main.allControls()) {
        auto* img = dynamic_cast<ui::Image*>(ctl);
        // Stretched images, images without a picture, and any image with a nonzero Width or Height
        // keep their size.
        if (!img || img->Stretch || img->picture.empty() || img->Width > 0 || img->Height > 0) continue;
        auto size = PictureSize(c, img->picture);
        auto* box = dynamic_cast<ui::PictureBox*>(ctl->container());
        // Inside a PictureBox with ScalePixels the size stays in pixels; elsewhere a 32 by 32
        // picture becomes 480 by 480 twips.
        const double unit = box && box->ScalePixels ? 1 : kTwips;
        img->Width = size.width * unit;
        img->Height = size.height * unit;
    }
}

void PaintSkin(Client& c) {
    MainForm& f = c.main;
    const double w = f.Width, h = f.Height;
    struct Piece { const char* name; double x, y, w, h; };
    // Corners at their own size, edges stretched between them (twips).
    const Piece pieces[8] = {
        {"skin_top_left", 0, 0, 120, 300},
        {"skin_top", 120, 0, w - 240, 300},
        {"skin_top_right", w - 120, 0, 120, 300},
        {"skin_left", 0, 300, 120, h - 420},
        {"skin_right", w - 120, 300, 120, h - 420},
        {"skin_bottom_left", 0, h - 120, 120, 120},
        {"skin_bottom", 120, h - 120, w - 240, 120},
        {"skin_bottom_right", w - 120, h - 120, 120, 120},
    };
    for (int i = 0; i < 8; ++i) {
        auto& img = f.SkinPiece[i];
        img.picture = ui::Picture::Named(pieces[i].name);
        img.Move(pieces[i].x, pieces[i].y, pieces[i].w, pieces[i].h);
        img.Visible = true;
    }
    auto& close = f.ImgClose[0];
    // These moves read the button widths that SetNamedPicture gave them: close sits 70 twips from
    // the right edge and minimise 30 twips left of close.
    close.Move(w - close.Width - 70, 25);
    auto& min = f.ImgMin[0];
    min.Move(close.Left - min.Width - 30, 25);
    // The strip spans from x 290 to the minimise button, with its width clamped to 0 on a form
    // narrower than that.
    f.LbMove.Move(290, 0, std::max(0.0, min.Left - 290), close.Height + 50);
    f.lcaption.Move(300, 25);
    ++f.revision;
}

void CaptionButtonMouseMove(Client& c, ui::ControlArray<ui::Image>& button) {
    // A button still showing its normal picture lights up even when the other one is lit, so that
    // moving straight from one to the other lights both; a pressed button stays pressed.
    bool normal = button.exists(kNormal) && button[0].picture == button[kNormal].picture;
    // Once a button lights up, the flag stays cleared until the mouse reaches the background or
    // the drag strip.
    if (c.shell.CaptionNormal || normal) {
        ShowState(button, kHighlighted);
        c.shell.CaptionNormal = false;
    }
}

void CaptionButtonMouseDown(Client& c, ui::ControlArray<ui::Image>& button) { ShowState(button, kPressed); }
void CaptionButtonMouseUp(Client& c, ui::ControlArray<ui::Image>& button) { ShowState(button, kHighlighted); }

void CaptionToNormal(Client& c) {
    // Returning early keeps every background mouse move from reassigning both pictures once they
    // are already normal.
    if (c.shell.CaptionNormal) return;
    ShowState(c.main.ImgClose, kNormal);
    ShowState(c.main.ImgMin, kNormal);
    c.shell.CaptionNormal = true;
}

void MakeTranslucent(Client& c, ui::Form& form, Translucency kind) {
    // NoticeOrDetails windows and screens without opacity support get 255.
    form.Opacity = (kind == Translucency::Secondary && c.os.screen.supportsOpacity()) ? 200 : 255;
    ++form.revision;
}

void Draggable(ui::Form& f) {
    f.events.MouseDown = [&f](const ui::MouseEvent& e) {
        if (e.button == 1) {
            // The form only records the request; nothing is moved here.
            f.moveRequested = true;
            ++f.revision;
        }
    };
}

void AddCloseLabel(ui::Form& f, ui::Label& label, std::function<void()> close) {
    constexpr int kTw = 15;  // twips a pixel
    f.add(label, "Label1");
    label.Caption = "关闭";
    label.ForeColor = {255, 232, 150};
    label.FontSize = 10.5;
    // The place is given in pixels: 270 by 9 becomes 4050 by 135 twips, with a size of 600 by 270
    // twips.
    label.Move(270 * kTw, 9 * kTw, 40 * kTw, 18 * kTw);
    label.events.Click = [close = std::move(close)](ui::Control&) { close(); };
}

}  // namespace zorvan
