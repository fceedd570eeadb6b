// Pictures stored as program resources: the loader that puts a GIF resource into a control, and the
// lookup tables that map cards, buttons, avatars and ready marks to resource ids.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/anigif.h"
#include "state/media.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

// Fills c.images for the current layout (c.layout.g_ScaleX exactly 1.0 or the reduced layout).
void InitImageTables(Client& c);
// The tables for a layout, without a client (the reduced layout is any scale other than 1.0).
ImageTables MakeImageTables(double scaleX);

// Puts GIF resource `id` of type `type` ("GIF") into a picture-bearing control (an image or a
// picture box). Returns 1 on success; 0 when there is no such resource, the type is not "GIF", the
// data is not a GIF or the control holds no picture: the control is then left as it was.
// The data is read from memory: no file is written.
int LoadGifResource(Client& c, int id, const std::string& type, ui::Control& control);

// Loads GIF resource `id` into an animated view (LoadAnimatedGIF_Array with the resource's bytes).
// Returns the view's result; false when there is no such resource.
bool LoadAnimatedGifResource(Client& c, int id, ui::AniGif& view);

struct PixelSize { int width = 0, height = 0; };
// The size of a picture in pixels, read from its GIF header ({0, 0} when there is none).
PixelSize PictureSize(Client& c, const ui::Picture& picture);

// The first frame of a GIF as colours, row by row on the logical screen (pixels the frame does not
// cover take the background colour). Empty when the data is not a GIF that decodes.
struct Pixels {
    int width = 0, height = 0;
    std::vector<ui::Rgb> rgb;
    const ui::Rgb& at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};
Pixels DecodeGif(std::span<const std::uint8_t> data);
Pixels PicturePixels(Client& c, const ui::Picture& picture);

// A window region from a picture's key colour (the colour of its top-left pixel): per row, each run
// that starts at a pixel of another colour and ends before the next key-coloured pixel or before the
// row's last pixel. Rectangles in pixels, right and bottom exclusive.
std::vector<ui::Rect> KeyColourRegion(const Pixels& pixels);

}  // namespace zorvan
