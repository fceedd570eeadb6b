// The window shell: caption buttons, the drag strip, the main window's resize and activate events,
// and the semi-transparency of secondary windows.
#pragma once
#include <functional>

#include "core/lobby.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

// Sizes of the design: the main window on a large screen and the frame strip, in twips.
constexpr int kMainWidthTwips = 15600;
constexpr int kMainHeightTwips = 11940;



// Caption buttons (element 0 of ImgClose / ImgMin reacts; the others only hold pictures).
void CaptionButtonMouseMove(Client& c, ui::ControlArray<ui::Image>& button);
void CaptionButtonMouseDown(Client& c, ui::ControlArray<ui::Image>& button);
void CaptionButtonMouseUp(Client& c, ui::ControlArray<ui::Image>& button);
// Mouse over the window background or the drag strip: both buttons back to normal.
void CaptionToNormal(Client& c);

// A secondary window that the left button drags wherever it is pressed on the window.
void Draggable(ui::Form& f);
// The close label of the chat-style windows ("关闭", light on the window's picture, top right).
void AddCloseLabel(ui::Form& f, ui::Label& label, std::function<void()> close);

// Which secondary windows turn semi-transparent: most of them wherever the window system can show
// translucent windows; the notice and round-details windows never (they did only on the oldest systems
// of the original's era).
enum class Translucency { Secondary, NoticeOrDetails };
// Called when a secondary window is created: opacity 200 of 255 where it applies, else opaque.
void MakeTranslucent(Client& c, ui::Form& form, Translucency kind = Translucency::Secondary);

}  // namespace zorvan
