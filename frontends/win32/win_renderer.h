// Renders forms of the control model with GDI: every form its own top-level window, painted from a
// back buffer (a DIB section) in z-order; pictures decoded by WIC; text drawn with GDI; text boxes
// and list boxes are the system's own EDIT and LISTBOX controls bound to the model both ways.
// Input becomes the model's events. Units as on every front-end: a form and its direct controls in
// twips (15 a pixel), controls inside a pixel picture box in pixels.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/controls.h"

namespace zorvan::win {

class WinWindowBus;

// The main window, made before the core starts: the window bus listens on it, the renderer draws
// the main form into it.
HWND NewFormWindow(WinWindowBus* bus);
// The main form's window once made (null before), without taking it for the window bus.
HWND MainFormWindow();

// A decoded picture: premultiplied BGRA rows, top-down, in a DIB section for AlphaBlend.
struct Bitmap {
    HBITMAP bmp = nullptr;
    HDC dc = nullptr;
    int w = 0, h = 0;
    ~Bitmap();
};

// Decoded pictures by GIF id or design-time name, decoded from memory once by WIC.
class PictureCache {
public:
    explicit PictureCache(platform::Resources& r) : resources_(r) {}
    // nullptr when there is no such picture or it does not decode.
    const Bitmap* get(const ui::Picture& p);
    static std::unique_ptr<Bitmap> Decode(std::span<const std::uint8_t> bytes);

private:
    platform::Resources& resources_;
    std::map<int, std::unique_ptr<Bitmap>> byId_;
    std::map<std::string, std::unique_ptr<Bitmap>> byName_;
};

using Deliver = std::function<void(const std::function<void()>&)>;

class FormWindow {
public:
    FormWindow(ui::Form& form, PictureCache& pictures, Deliver deliver, HWND adopt);
    ~FormWindow();
    void sync();
    HWND hwnd() const { return hwnd_; }
    LRESULT proc(UINT msg, WPARAM w, LPARAM l);
    LRESULT childProc(HWND child, UINT msg, WPARAM w, LPARAM l);

private:
    struct Bound;
    void syncWindow();
    void syncControls();
    void repaint();
    Bound& bind(ui::Control& c);
    void syncChild(ui::Control& c, Bound& b, const RECT& r, bool visible);
    ui::Control* hit(POINT p);
    bool alive(const ui::Control* c) const;
    void send(const std::function<void()>& fn);
    ui::MouseEvent mouse(POINT p, int button, WPARAM keys, ui::Control* target) const;
    void press(POINT p, int button, WPARAM keys, bool dbl);
    void release(POINT p, int button, WPARAM keys);
    void updateTip(ui::Control* c);

    ui::Form& form_;
    PictureCache& pictures_;
    Deliver deliver_;
    HWND hwnd_ = nullptr;
    HWND tip_ = nullptr;
    std::string tipText_;
    HDC buffer_ = nullptr;
    HBITMAP bufferBmp_ = nullptr;
    int bufferW_ = 0, bufferH_ = 0;
    std::vector<ui::Control*> order_;
    std::map<const ui::Control*, RECT> rects_;
    std::map<const ui::Control*, std::unique_ptr<Bound>> bound_;
    std::uint64_t syncedSerial_ = ~0ull;
    std::uint64_t syncedRevision_ = ~0ull;
    ui::Control* pressed_ = nullptr;
    bool pressedDouble_ = false;
    bool applying_ = false;
    struct Applied {
        std::string caption;
        int left = -1, top = -1, width = -1, height = -1;
        bool visible = false, topmost = false, borderless = true, styled = false;
        ui::WindowState state = ui::WindowState::Normal;
        int opacity = 255;
        std::vector<ui::Rect> shape;
        bool shapeSet = false;
        const ui::Control* focused = nullptr;
        std::uint64_t focusRequests = 0;
        ui::Picture picture;
        ui::Rgb back{1, 2, 3};
    } applied_;
};

// Keeps one window per form of a list (the client's forms) and syncs them all.
class Renderer {
public:
    Renderer(std::vector<ui::Form*>& forms, ui::Form& main, platform::Resources& resources, Deliver deliver);
    ~Renderer();
    void sync();
    HWND window(const ui::Form& f);

private:
    std::vector<ui::Form*>& forms_;
    PictureCache pictures_;
    Deliver deliver_;
    std::map<const ui::Form*, std::unique_ptr<FormWindow>> windows_;
    bool syncing_ = false;
};

}  // namespace zorvan::win
