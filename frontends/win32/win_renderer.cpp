/*
 * Shows each ui::Form of the core as a top-level window. Renderer::sync gives each listed form a
 * FormWindow and drops the windows of forms that left the list, except the main window, which
 * exists from the start so the lobby's messages can reach it. A FormWindow compares the model with
 * what it last applied and changes only what differs. It lays controls out as pixel rectangles in
 * paint order, backs list boxes and text boxes with system controls, and paints the rest into a
 * 32-bit back buffer that WM_PAINT copies. Input from the window and its children becomes the
 * model's events, which are handed to deliver_ and never run directly.
 */
#include "win_renderer.h"

#include <commctrl.h>
#include <wincodec.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "ui/anigif.h"
#include "ui/picture_store.h"
#include "ui/webbrowser.h"
#include "win_platform.h"
#include "win_text.h"
#include "win_webview.h"

namespace zorvan::win {
namespace {

// Form and control coordinates are divided by this to get pixels. For example, at 15 twips per
// pixel, 1500 twips become 100 px.
constexpr double kTwips = ui::kTwipsPerPixel;
using ui::PaintOrder;
using ui::EffectivelyVisible;
using ui::UnitOf;
constexpr const wchar_t* kFormClass = L"ZorvanForm";
// Posted to a form's window to start the system's move loop outside the event that asked for it.
constexpr UINT kMsgSystemMove = WM_APP + 17;

// The main form's window, created by the first NewFormWindow. No FormWindow destroys it, and
// Renderer::sync never drops it.
HWND g_mainHwnd = nullptr;
// Set by NewFormWindow; FormProc hands it the main window's lobby messages and system commands.
WinWindowBus* g_bus = nullptr;

COLORREF Ref(ui::Rgb c) { return RGB(c.r, c.g, c.b); }

// Rounds to the nearest pixel, halves away from zero. For example, 1507 twips at 15 per pixel is
// 100.47, giving 100.
int Px(double v, double unit) { return static_cast<int>(std::lround(v / unit)); }

// Only these two types get a system child window. Every other control is painted into the back
// buffer and hit-tested by hand.
bool IsChildWindow(const ui::Control& c) {
    return c.type() == ui::ControlType::ListBox || c.type() == ui::ControlType::TextBox;
}

// The font a form names where it is installed, else a CJK font of the system.
bool FaceInstalled(const std::wstring& face) {
    // Results are cached per face name for the whole process, so each name is enumerated once.
    static std::map<std::wstring, bool> known;
    auto it = known.find(face);
    if (it != known.end()) return it->second;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    // The callback marks the face as found and returns 0 to stop at the first match.
    EnumFontFamiliesExW(dc, &lf, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
        *reinterpret_cast<bool*>(p) = true;
        return 0;
    }, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    known[face] = found;
    return found;
}

std::wstring FaceFor(const std::string& name) {
    if (!name.empty()) {
        std::wstring w = Wide(name);
        if (FaceInstalled(w)) return w;
    }
    // Fallback faces are tried in order; the last resort is a Latin face.
    for (const wchar_t* f : {L"SimSun", L"\u5b8b\u4f53", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC", L"Microsoft YaHei"})
        if (FaceInstalled(f)) return f;
    return L"Tahoma";
}

// Fonts are cached per name, pixel size and weight and are never deleted. Points become pixels at
// 96 dpi with a minimum of 1, so 9 pt gives lround(12.0) = 12 px.
HFONT FontFor(const std::string& name, double points, bool bold) {
    static std::map<std::tuple<std::string, int, bool>, HFONT> fonts;
    const int px = std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0)));
    auto key = std::make_tuple(name, px, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height.
    lf.lfHeight = -px;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    std::wstring face = FaceFor(name);
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT f = CreateFontIndirectW(&lf);
    fonts.emplace(key, f);
    return f;
}

void Fill(HDC dc, const RECT& r, ui::Rgb c) {
    HBRUSH b = CreateSolidBrush(Ref(c));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Alpha-blends a premultiplied bitmap. Without stretch, the picture keeps its own size at r's
// top-left corner. With stretch, it fills r, using halftone scaling when the sizes differ.
void Blend(HDC dc, const Bitmap& b, const RECT& r, bool stretch) {
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const int w = stretch ? r.right - r.left : b.w, h = stretch ? r.bottom - r.top : b.h;
    if (w <= 0 || h <= 0) return;
    if (stretch && (w != b.w || h != b.h)) SetStretchBltMode(dc, HALFTONE);
    AlphaBlend(dc, r.left, r.top, w, h, b.dc, 0, 0, b.w, b.h, bf);
}

// A 32-bit top-down DIB selected into its own memory DC. The caller writes pixels through *bits,
// and ~Bitmap deletes both the DC and the bitmap.
std::unique_ptr<Bitmap> NewBitmap(int w, int h, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    auto b = std::make_unique<Bitmap>();
    b->bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    if (!b->bmp) return nullptr;
    b->dc = CreateCompatibleDC(nullptr);
    SelectObject(b->dc, b->bmp);
    b->w = w;
    b->h = h;
    return b;
}

RECT LabelTextRect(HDC dc, const ui::Label& l, RECT r) {
    // A label with both a width and a height keeps its rectangle.
    if (r.right > r.left && r.bottom > r.top) return r;
    // A label without a size shows its text at the text's own size.
    std::wstring text = Wide(l.Caption.get());
    HGDIOBJ old = SelectObject(dc, FontFor(l.FontName, l.FontSize, l.FontBold));
    // With a width, the text is measured wrapped at that width; without one, it is measured
    // without wrapping inside a 4000 px box.
    RECT m{0, 0, r.right > r.left ? r.right - r.left : 4000, 4000};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &m,
              DT_CALCRECT | DT_NOPREFIX | (r.right > r.left ? DT_WORDBREAK : 0));
    SelectObject(dc, old);
    RECT out = r;
    // Only the missing dimension is taken from the measurement; the width gets one pixel more than
    // measured.
    if (out.right <= out.left) out.right = out.left + (m.right - m.left) + 1;
    if (out.bottom <= out.top) out.bottom = out.top + (m.bottom - m.top);
    return out;
}

// Shift bits: 1 for Shift, 2 for Ctrl, 4 for Alt. Alt is not among a mouse message's key flags, so
// it is read from the keyboard state.
int ShiftMask(WPARAM keys) {
    return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// The same bits, all read from the keyboard state when the message is handled.
int KeyShift() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // The main window's own procedure: the lobby's messages and the system commands go to the core.
    if (hwnd == g_mainHwnd && g_bus && WinWindowBus::Ours(msg, w)) return g_bus->deliver(msg, w, l);
    // Every other form window finds its FormWindow through GWLP_USERDATA. Messages before the
    // constructor sets it, or after the destructor clears it, go to DefWindowProcW.
    auto* fw = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (fw) return fw->proc(msg, w, l);
    return DefWindowProcW(hwnd, msg, w, l);
}

void RegisterFormClass() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes the form receive WM_LBUTTONDBLCLK and WM_RBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    // Common controls are set up for the tooltip window each form creates.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
}

// A secondary window is owned by the main window: it stays above the table when the player
// clicks the table, and goes and comes back with it when the table is minimised and restored.
HWND CreateForm(HWND owner = nullptr) {
    RegisterFormClass();
    // Created hidden at 1×1 pixels; syncWindow later gives it its style, position, size and
    // visibility.
    return CreateWindowExW(0, kFormClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

IWICImagingFactory* Wic() {
    // Created once on first use and never released. If creation fails, it stays null and Decode
    // returns null for every picture.
    static IWICImagingFactory* factory = [] {
        IWICImagingFactory* f = nullptr;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&f));
        return f;
    }();
    return factory;
}

// Owns one COM pointer: operator& hands its slot to creation functions, and the destructor
// releases it, so each early return in Decode frees what was made.
template <class T> struct Com {
    T* p = nullptr;
    ~Com() { if (p) p->Release(); }
    T** operator&() { return &p; }
    T* operator->() { return p; }
};

}  // namespace

// Only the first call creates the window; later calls return the same one and only replace g_bus.
HWND NewFormWindow(WinWindowBus* bus) {
    g_bus = bus;
    if (!g_mainHwnd) g_mainHwnd = CreateForm();
    return g_mainHwnd;
}

HWND MainFormWindow() { return g_mainHwnd; }

// ---------------------------------------------------------------------------------------------
// Pictures

Bitmap::~Bitmap() {
    if (dc) DeleteDC(dc);
    if (bmp) DeleteObject(bmp);
}

// Decodes the first frame only, converted to premultiplied BGRA, the format AlphaBlend with
// AC_SRC_ALPHA expects. The stream reads bytes in place, and the pixels are copied out before
// return.
std::unique_ptr<Bitmap> PictureCache::Decode(std::span<const std::uint8_t> bytes) {
    IWICImagingFactory* wic = Wic();
    if (!wic || bytes.empty()) return nullptr;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> conv;
    if (FAILED(wic->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(wic->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&conv)) ||
        FAILED(conv->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom)))
        return nullptr;
    UINT w = 0, h = 0;
    // Either side over 8192 px is rejected, which bounds the bitmap at 8192 × 8192 × 4 =
    // 268,435,456 bytes.
    if (FAILED(conv->GetSize(&w, &h)) || w == 0 || h == 0 || w > 8192 || h > 8192) return nullptr;
    void* bits = nullptr;
    auto b = NewBitmap(static_cast<int>(w), static_cast<int>(h), &bits);
    // Rows are w × 4 bytes with no padding, matching the 32-bit DIB.
    if (!b || FAILED(conv->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits)))) return nullptr;
    return b;
}

const Bitmap* PictureCache::get(const ui::Picture& p) {
    // A gif id above 0 takes precedence over a name. Each key is decoded once, and a failed decode
    // is cached as null, so it is not retried.
    if (p.gifId > 0) {
        auto it = byId_.find(p.gifId);
        if (it == byId_.end()) it = byId_.emplace(p.gifId, Decode(resources_.gif(p.gifId))).first;
        return it->second.get();
    }
    if (!p.named.empty()) {
        auto it = byName_.find(p.named);
        if (it == byName_.end()) {
            // Names with the stored-picture prefix come from the picture store; other names come
            // from the embedded resources.
            auto bytes = p.named.rfind(ui::kStoredPicturePrefix, 0) == 0 ? ui::StoredPicture(p.named)
                                                                          : resources_.named(p.named);
            it = byName_.emplace(p.named, Decode(bytes)).first;
        }
        return it->second.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// A form's window

// A system control standing for a list box or a text box.
struct FormWindow::Bound {
    HWND hwnd = nullptr;
    ui::Control* control = nullptr;
    WNDPROC base = nullptr;
    std::vector<std::string> items;
    // -2 marks nothing applied yet, so the first syncChild sends the selection and top row unless
    // the model also holds -2.
    int listIndex = -2, topIndex = -2;
    std::string text;
    // updating is set while syncChild changes the control, so WM_COMMAND ignores the notifications
    // those changes cause.
    bool updating = false, styled = false, enabled = true, locked = false, visible = false;
    int maxLength = -1;
    ui::Rgb fore, back;
    double fontSize = -1;
    // The background brush returned for WM_CTLCOLOR*; owned here and replaced whenever the colours
    // change.
    HBRUSH brush = nullptr;
    // An impossible rectangle, so the first syncChild always moves the control.
    RECT rect{-1, -1, -1, -1};
    ~Bound() {
        if (hwnd) DestroyWindow(hwnd);
        if (brush) DeleteObject(brush);
    }
};

namespace {
LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Subclassed children find their form through the ZorvanForm property that bind sets.
    auto* fw = reinterpret_cast<FormWindow*>(GetPropW(hwnd, L"ZorvanForm"));
    if (fw) return fw->childProc(hwnd, msg, w, l);
    return DefWindowProcW(hwnd, msg, w, l);
}
}  // namespace

FormWindow::FormWindow(ui::Form& form, PictureCache& pictures, Deliver deliver, HWND adopt)
    : form_(form), pictures_(pictures), deliver_(std::move(deliver)) {
    // adopt is the main window from NewFormWindow; every other form gets a popup owned by the main
    // window.
    hwnd_ = adopt ? adopt : CreateForm(g_mainHwnd);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // One tooltip tool covers the whole client area, and TTF_SUBCLASS lets it watch the mouse
    // itself. updateTip only swaps its text as the pointer moves between controls.
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (tip_) {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = hwnd_;
        ti.uId = 1;
        ti.rect = {0, 0, 32767, 32767};
        ti.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 400);
    }
}

FormWindow::~FormWindow() {
    // Clearing bound_ first destroys the child windows before their parent. The main window is
    // only detached from this object, never destroyed.
    bound_.clear();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (hwnd_ != g_mainHwnd) DestroyWindow(hwnd_);
    if (buffer_) DeleteDC(buffer_);
    if (bufferBmp_) DeleteObject(bufferBmp_);
}

void FormWindow::send(const std::function<void()>& fn) {
    // With no deliver_, the event is dropped.
    if (deliver_) deliver_(fn);
}

bool FormWindow::alive(const ui::Control* c) const {
    // A control counts as alive only while it is in the last synced paint order. This guards
    // pointers such as pressed_ and focused that were kept across a sync which removed the
    // control.
    return c && std::find(order_.begin(), order_.end(), c) != order_.end();
}

void FormWindow::sync() {
    syncWindow();
    // The window's own properties are checked on every sync; controls are laid out and repainted
    // only when the form's change serial or revision moved.
    if (form_.changeSerial() != syncedSerial_ || form_.revision != syncedRevision_) syncControls();
}

void FormWindow::syncWindow() {
    ui::Form& f = form_;
    auto& a = applied_;
    // Held while this method changes the window, so the WM_SIZE and WM_MOVE it causes are not
    // reported back to the model.
    applying_ = true;
    if (f.Caption != a.caption) {
        a.caption = f.Caption;
        SetWindowTextW(hwnd_, Wide(f.Caption).c_str());
    }
    // a.styled is false on the first pass, which forces the frame style and the topmost state to
    // be applied.
    if (!a.styled || f.Borderless != a.borderless) {
        LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        style |= f.Borderless ? WS_POPUP : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, style | WS_CLIPCHILDREN);
        a.borderless = f.Borderless;
        a.width = -1;  // the outer size follows the frame
    }
    LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    // NoActivate and Opacity map onto extended styles; all other extended bits are kept.
    LONG_PTR wantEx = (ex & ~(WS_EX_NOACTIVATE | WS_EX_LAYERED)) | (f.NoActivate ? WS_EX_NOACTIVATE : 0) |
                      (f.Opacity < 255 ? WS_EX_LAYERED : 0);
    if (wantEx != ex) SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, wantEx);
    // Alpha is set when the opacity changed or the extended style just changed, so a window made
    // layered gets its alpha at once.
    if (f.Opacity < 255 && (f.Opacity != a.opacity || wantEx != ex))
        SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(std::clamp(f.Opacity, 0, 255)), LWA_ALPHA);
    a.opacity = f.Opacity;
    if (!a.styled || f.Topmost != a.topmost) {
        SetWindowPos(hwnd_, f.Topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        a.topmost = f.Topmost;
    }
    a.styled = true;
    // The form's size is the client size, and AdjustWindowRectEx adds the frame. For example, a
    // captioned form grows by its borders and caption height.
    const int l = Px(f.Left, kTwips), t = Px(f.Top, kTwips), w = Px(f.Width, kTwips), h = Px(f.Height, kTwips);
    if (w != a.width || h != a.height || l != a.left || t != a.top) {
        RECT r{0, 0, std::max(1, w), std::max(1, h)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
        SetWindowPos(hwnd_, nullptr, l, t, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (w != a.width || h != a.height) syncedSerial_ = ~0ull;  // a new back buffer
        a.left = l;
        a.top = t;
        a.width = w;
        a.height = h;
    }
    // A new background picture or colour sets syncedSerial_ so that sync runs syncControls, and
    // with it a repaint, in the same pass.
    if (!(f.picture == a.picture) || !(f.BackColor == a.back)) {
        a.picture = f.picture;
        a.back = f.BackColor;
        syncedSerial_ = ~0ull;
    }
    bool shapeSame = a.shapeSet && a.shape.size() == f.shape.size() &&
                     std::equal(a.shape.begin(), a.shape.end(), f.shape.begin(), [](const ui::Rect& x, const ui::Rect& y) {
                         return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
                     });
    if (!shapeSame) {
        a.shape = f.shape;
        a.shapeSet = true;
        // An empty shape leaves region null, and SetWindowRgn with null gives the window back its
        // full rectangle.
        HRGN region = nullptr;
        for (const auto& r : f.shape) {
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            if (!region) {
                region = part;
            } else {
                CombineRgn(region, region, part, RGN_OR);
                DeleteObject(part);
            }
        }
        SetWindowRgn(hwnd_, region, TRUE);  // the window owns the region now
    }
    if (f.Visible != a.visible || f.windowState != a.state) {
        a.visible = f.Visible;
        a.state = f.windowState;
        if (!f.Visible) ShowWindow(hwnd_, SW_HIDE);
        else if (f.windowState == ui::WindowState::Minimised) ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
        else {
            // A minimised window is restored when shown, unless the form must not activate.
            ShowWindow(hwnd_, f.NoActivate ? SW_SHOWNOACTIVATE : (IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW));
            // A window shown comes to the front of the others (a player card over the table).
            SetWindowPos(hwnd_, f.Topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (!f.NoActivate) SetForegroundWindow(hwnd_);
        }
    }
    // A raise request is consumed even when the window is hidden.
    if (f.raiseRequested) {
        f.raiseRequested = false;
        if (IsWindowVisible(hwnd_)) {
            SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (f.NoActivate ? SWP_NOACTIVATE : 0));
            if (!f.NoActivate) SetForegroundWindow(hwnd_);
        }
    }
    if (f.moveRequested) {
        f.moveRequested = false;
        // The system moves the window with the mouse, once the event that asked for it is over.
        PostMessageW(hwnd_, kMsgSystemMove, 0, 0);
    }
    applying_ = false;
}

FormWindow::Bound& FormWindow::bind(ui::Control& c) {
    // One Bound per control, made on first use and kept until syncControls drops the control.
    auto& slot = bound_[&c];
    if (slot) return *slot;
    slot = std::make_unique<Bound>();
    Bound* b = slot.get();
    b->control = &c;
    if (c.type() == ui::ControlType::TextBox) {
        // Text boxes become single-line EDIT controls; everything else that reaches here is a list
        // box.
        b->hwnd = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 1, 1, hwnd_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    } else {
        b->hwnd = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 1,
                                  1, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Both properties are set before subclassing, so ChildProc can find them from the first
    // message.
    SetPropW(b->hwnd, L"ZorvanForm", this);
    SetPropW(b->hwnd, L"ZorvanBound", b);
    b->base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(b->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildProc)));
    return *b;
}

// Each property is sent only when it differs from what Bound last applied, or on first styling.
// updating stays set throughout, so the notifications these sends cause are ignored.
void FormWindow::syncChild(ui::Control& c, Bound& b, const RECT& r, bool visible) {
    b.updating = true;
    if (!EqualRect(&r, &b.rect)) {
        MoveWindow(b.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        b.rect = r;
    }
    if (!b.styled || b.enabled != c.Enabled) EnableWindow(b.hwnd, c.Enabled);
    b.enabled = c.Enabled;
    auto style = [&](double fontSize, ui::Rgb back, ui::Rgb fore) {
        if (!b.styled || b.fontSize != fontSize) SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor("", fontSize, false)), TRUE);
        if (!b.styled || !(b.back == back) || !(b.fore == fore)) {
            if (b.brush) DeleteObject(b.brush);
            b.brush = CreateSolidBrush(Ref(back));
            InvalidateRect(b.hwnd, nullptr, TRUE);
        }
        b.fontSize = fontSize;
        b.back = back;
        b.fore = fore;
        b.styled = true;
    };
    if (c.type() == ui::ControlType::TextBox) {
        auto& tb = static_cast<ui::TextBox&>(c);
        // New text puts the caret at SelStart, clamped to the new length; SelStart 10 in a
        // four-character text gives 4.
        if (tb.Text != b.text) {
            SetWindowTextW(b.hwnd, Wide(tb.Text.get()).c_str());
            int len = GetWindowTextLengthW(b.hwnd);
            int at = std::clamp(tb.SelStart.get(), 0, len);
            SendMessageW(b.hwnd, EM_SETSEL, at, at);
            b.text = tb.Text;
        }
        if (!b.styled || b.maxLength != tb.MaxLength)
            SendMessageW(b.hwnd, EM_SETLIMITTEXT, tb.MaxLength > 0 ? tb.MaxLength : 32767, 0);
        if (!b.styled || b.locked != tb.Locked) SendMessageW(b.hwnd, EM_SETREADONLY, tb.Locked, 0);
        b.maxLength = tb.MaxLength;
        b.locked = tb.Locked;
        style(tb.FontSize, tb.BackColor, tb.ForeColor);
    } else {
        auto& lb = static_cast<ui::ListBox&>(c);
        // Any change to the items rebuilds the whole list with redraw off. It then resets the
        // cached selection and top row so they are applied again to the new items.
        if (lb.items != b.items) {
            SendMessageW(b.hwnd, WM_SETREDRAW, FALSE, 0);
            SendMessageW(b.hwnd, LB_RESETCONTENT, 0, 0);
            for (const auto& s : lb.items)
                SendMessageW(b.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
            SendMessageW(b.hwnd, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(b.hwnd, nullptr, TRUE);
            b.items = lb.items;
            b.listIndex = -2;
            b.topIndex = -2;
        }
        if (lb.ListIndex != b.listIndex) {
            SendMessageW(b.hwnd, LB_SETCURSEL, static_cast<WPARAM>(lb.ListIndex), 0);
            b.listIndex = lb.ListIndex;
        }
        if (lb.TopIndex != b.topIndex) {
            // A top row outside the list is remembered but not sent.
            if (lb.TopIndex >= 0 && lb.TopIndex < lb.ListCount()) SendMessageW(b.hwnd, LB_SETTOPINDEX, lb.TopIndex, 0);
            b.topIndex = lb.TopIndex;
        }
        style(lb.FontSize, lb.BackColor, lb.ForeColor);
    }
    if (visible != b.visible) {
        // SW_SHOWNA shows the control without activating anything.
        ShowWindow(b.hwnd, visible ? SW_SHOWNA : SW_HIDE);
        b.visible = visible;
    }
    b.updating = false;
}

void FormWindow::syncControls() {
    ui::Form& f = form_;
    std::vector<ui::Control*> order;
    // PaintOrder puts containers before their children, so a child's origin is read from a
    // container rectangle already filled in this pass.
    PaintOrder(f, nullptr, order);
    // Where every control lies, containers first (they come before their children).
    rects_.clear();
    HDC screen = GetDC(hwnd_);
    for (ui::Control* c : order) {
        // Each control's coordinates are in its container's unit.
        const double unit = UnitOf(c->container());
        POINT origin{0, 0};
        if (c->container()) {
            auto it = rects_.find(c->container());
            if (it != rects_.end()) origin = {it->second.left, it->second.top};
        }
        RECT r{origin.x + Px(c->Left, unit), origin.y + Px(c->Top, unit), 0, 0};
        int w = Px(c->Width, unit), h = Px(c->Height, unit);
        if (c->type() == ui::ControlType::Image) {
            auto& img = static_cast<const ui::Image&>(*c);
            // An unstretched image takes its picture's own pixel size, whatever its Width and
            // Height say.
            if (!img.Stretch)
                if (const Bitmap* pic = pictures_.get(img.picture)) { w = pic->w; h = pic->h; }
        }
        r.right = r.left + std::max(0, w);
        r.bottom = r.top + std::max(0, h);
        // A label missing a width or height is sized to its text.
        if (c->type() == ui::ControlType::Label) r = LabelTextRect(screen, static_cast<const ui::Label&>(*c), r);
        rects_[c] = r;
    }
    ReleaseDC(hwnd_, screen);
    // The system controls, stacked in paint order.
    HWND after = HWND_TOP;
    for (ui::Control* c : order) {
        if (!IsChildWindow(*c)) continue;
        Bound& b = bind(*c);
        syncChild(*c, b, rects_[c], EffectivelyVisible(*c));
        SetWindowPos(b.hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = b.hwnd;
    }
    // The browser control of a web view lies where the model says, in front of the other windows.
    for (ui::Control* c : order)
        if (c->type() == ui::ControlType::WebBrowser)
            if (auto* view = dynamic_cast<WinWebView*>(static_cast<ui::WebBrowser&>(*c).view())) {
                const RECT& r = rects_[c];
                view->setHost(hwnd_);
                view->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
                view->setVisible(EffectivelyVisible(*c));
                view->raise();
            }
    // Bound children of controls no longer in the form are destroyed along with their Bound.
    for (auto it = bound_.begin(); it != bound_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) it = bound_.erase(it);
        else ++it;
    }
    order_ = std::move(order);
    // A press on a removed control is forgotten, so release sends it nothing.
    if (pressed_ && !alive(pressed_)) pressed_ = nullptr;
    repaint();
    syncedSerial_ = f.changeSerial();
    syncedRevision_ = f.revision;

    // Focus asked for by the model: a SetFocus also brings the keyboard back to this window.
    if (f.focusRequests != applied_.focusRequests) {
        applied_.focusRequests = f.focusRequests;
        if (f.focused && alive(f.focused) && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) && !f.NoActivate &&
            GetForegroundWindow() != hwnd_)
            SetForegroundWindow(hwnd_);
        applied_.focused = nullptr;
    }
    if (f.focused != applied_.focused) {
        applied_.focused = f.focused;
        if (f.focused && alive(f.focused)) {
            auto b = bound_.find(f.focused);
            // A bound control takes keyboard focus in its own child; a painted control leaves the
            // focus on the form window.
            SetFocus(b != bound_.end() ? b->second->hwnd : hwnd_);
        }
    }
}

void FormWindow::repaint() {
    ui::Form& f = form_;
    const int w = std::max(1, Px(f.Width, kTwips)), h = std::max(1, Px(f.Height, kTwips));
    // The back buffer is recreated only when the form's pixel size changes. Every call repaints
    // all of it and invalidates without erasing, so WM_PAINT only copies.
    if (!buffer_ || w != bufferW_ || h != bufferH_) {
        if (buffer_) DeleteDC(buffer_);
        if (bufferBmp_) DeleteObject(bufferBmp_);
        HDC screen = GetDC(hwnd_);
        buffer_ = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bufferBmp_ = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(hwnd_, screen);
        SelectObject(buffer_, bufferBmp_);
        bufferW_ = w;
        bufferH_ = h;
    }
    HDC dc = buffer_;
    RECT all{0, 0, w, h};
    // The background colour first, then the form's picture at its own size at the top-left corner.
    Fill(dc, all, f.BackColor);
    if (const Bitmap* bg = pictures_.get(f.picture)) Blend(dc, *bg, {0, 0, bg->w, bg->h}, false);
    SetBkMode(dc, TRANSPARENT);
    for (ui::Control* c : order_) {
        // Child windows paint themselves, and hidden controls or controls inside hidden containers
        // are skipped.
        if (!EffectivelyVisible(*c) || IsChildWindow(*c)) continue;
        const RECT r = rects_[c];
        // The clip set for one control is undone by RestoreDC before the next.
        int saved = SaveDC(dc);
        // A control shows only inside its containers.
        for (ui::Control* p = c->container(); p; p = p->container()) {
            const RECT& pr = rects_[p];
            IntersectClipRect(dc, pr.left, pr.top, pr.right, pr.bottom);
        }
        switch (c->type()) {
        case ui::ControlType::Image: {
            auto& img = static_cast<ui::Image&>(*c);
            if (const Bitmap* b = pictures_.get(img.picture)) Blend(dc, *b, r, img.Stretch);
            break;
        }
        case ui::ControlType::Label: {
            auto& l = static_cast<ui::Label&>(*c);
            if (!l.BackTransparent) Fill(dc, r, l.BackColor);
            if (l.Caption.empty()) break;
            SelectObject(dc, FontFor(l.FontName, l.FontSize, l.FontBold));
            SetTextColor(dc, Ref(l.ForeColor));
            UINT align = l.alignment == ui::Alignment::Right ? DT_RIGHT
                         : l.alignment == ui::Alignment::Center ? DT_CENTER : DT_LEFT;
            RECT tr = r;
            std::wstring text = Wide(l.Caption.get());
            // Painted text is never interpreted: a caption shows exactly its characters.
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, align | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
            break;
        }
        case ui::ControlType::PictureBox: {
            auto& b = static_cast<ui::PictureBox&>(*c);
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            Fill(dc, r, b.BackColor);
            if (const Bitmap* pic = pictures_.get(b.picture)) Blend(dc, *pic, r, false);
            // Painted items are in pixels or in twips, as the box's ScalePixels says. An item with
            // a positive size is stretched to it; otherwise it is drawn at its own size.
            const double unit = b.ScalePixels ? 1.0 : kTwips;
            for (const auto& d : b.painted) {
                RECT dr{r.left + Px(d.x, unit), r.top + Px(d.y, unit), 0, 0};
                dr.right = dr.left + Px(d.w, unit);
                dr.bottom = dr.top + Px(d.h, unit);
                if (const Bitmap* pic = pictures_.get(d.picture))
                    Blend(dc, *pic, dr, dr.right > dr.left && dr.bottom > dr.top);
            }
            break;
        }
        case ui::ControlType::AniGif: {
            // The view composed the picture; it only needs painting at its scale.
            auto& v = static_cast<ui::AniGif&>(*c);
            const auto& px = v.Shown();
            const int cw = v.CanvasWidth(), ch = v.CanvasHeight();
            // A canvas with fewer pixels than width × height is skipped rather than read past its
            // end.
            if (px.empty() || cw <= 0 || ch <= 0 || px.size() < static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch))
                break;
            void* bits = nullptr;
            auto frame = NewBitmap(cw, ch, &bits);
            if (!frame) break;
            auto* out = static_cast<std::uint32_t*>(bits);
            // Alpha is 0 or 255, so the colours are already premultiplied.
            for (std::size_t i = 0; i < static_cast<std::size_t>(cw) * ch; ++i) out[i] = (px[i] >> 24) ? px[i] : 0;
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            // The target is the canvas size times the view's scale; a 40 px wide canvas at ScaleX
            // 1.5 covers 60 px.
            RECT target{r.left, r.top, r.left + static_cast<int>(std::lround(cw * v.ScaleX())),
                        r.top + static_cast<int>(std::lround(ch * v.ScaleY()))};
            Blend(dc, *frame, target, true);
            break;
        }
        case ui::ControlType::WebBrowser: {
            // A view with no browser control behind it (never navigated) is a white pane naming its
            // address; one with a control shows the control's window, or nothing when it has none.
            auto& v = static_cast<ui::WebBrowser&>(*c);
            if (r.right <= r.left || dynamic_cast<WinWebView*>(v.view())) break;
            Fill(dc, r, ui::kWhite);
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            SelectObject(dc, FontFor("", 9, false));
            SetTextColor(dc, RGB(0, 0, 0));
            RECT tr{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            std::wstring text = Wide(v.LocationURL());
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
            break;
        }
        default: break;
        }
        RestoreDC(dc, saved);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

ui::Control* FormWindow::hit(POINT pt) {
    // Walks the paint order backwards, so the last-painted control under the point wins. The point
    // must also lie inside every container's rectangle.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        ui::Control* c = *it;
        if (IsChildWindow(*c) || !EffectivelyVisible(*c)) continue;
        auto r = rects_.find(c);
        if (r == rects_.end() || !PtInRect(&r->second, pt)) continue;
        bool inside = true;
        for (ui::Control* p = c->container(); p; p = p->container()) {
            auto pr = rects_.find(p);
            if (pr == rects_.end() || !PtInRect(&pr->second, pt)) { inside = false; break; }
        }
        if (!inside) continue;
        // A disabled control lets its container have the mouse.
        ui::Control* target = c;
        while (target && !target->Enabled) target = target->container();
        // If no enabled ancestor exists, the result is null and the form itself gets the event.
        return target;
    }
    return nullptr;
}

ui::MouseEvent FormWindow::mouse(POINT p, int button, WPARAM keys, ui::Control* target) const {
    ui::MouseEvent m;
    m.button = button;
    m.shift = ShiftMask(keys);
    // Coordinates are relative to the target's rectangle, in its container's unit; a point 30 px
    // right of the control's left at 15 twips per pixel gives x = 450. Without a target, they are
    // form coordinates in twips.
    if (target) {
        auto it = rects_.find(target);
        POINT origin = it != rects_.end() ? POINT{it->second.left, it->second.top} : POINT{0, 0};
        double unit = UnitOf(target->container());
        m.x = (p.x - origin.x) * unit;
        m.y = (p.y - origin.y) * unit;
    } else {
        m.x = p.x * kTwips;
        m.y = p.y * kTwips;
    }
    return m;
}

void FormWindow::press(POINT p, int button, WPARAM keys, bool dbl) {
    ui::Control* c = hit(p);
    // A double-click goes only to a control with a DblClick handler, with no capture and no
    // MouseDown; otherwise it is handled as a plain press.
    if (dbl && c && c->events.DblClick) {
        pressed_ = c;
        pressedDouble_ = true;
        send([c] { if (c->events.DblClick) c->events.DblClick(*c); });
        return;
    }
    pressed_ = c;
    pressedDouble_ = false;
    // Capture makes the button-up arrive here even when it happens outside the window.
    SetCapture(hwnd_);
    auto m = mouse(p, button, keys, c);
    // Pressing a picture box gives it the model's focus, and the form window takes the keyboard.
    if (c && c->type() == ui::ControlType::PictureBox && form_.focused != c) {
        form_.focused = c;
        applied_.focused = c;
        SetFocus(hwnd_);
    }
    // Each handler is checked again inside the call, since it may change before deliver_ runs it.
    if (c) send([c, m] { if (c->events.MouseDown) c->events.MouseDown(*c, m); });
    else send([this, m] { if (form_.events.MouseDown) form_.events.MouseDown(m); });
}

void FormWindow::release(POINT p, int button, WPARAM keys) {
    if (GetCapture() == hwnd_) ReleaseCapture();
    // Click fires only when the button is released over the same control that was pressed, and
    // that press was not a double-click.
    ui::Control* c = alive(pressed_) ? pressed_ : nullptr;
    bool dbl = pressedDouble_;
    pressed_ = nullptr;
    auto m = mouse(p, button, keys, c);
    bool over = c && hit(p) == c;
    if (c) {
        send([c, m] { if (c->events.MouseUp) c->events.MouseUp(*c, m); });
        if (over && !dbl && alive(c)) send([c] { if (c->events.Click) c->events.Click(*c); });
    } else {
        send([this, m] { if (form_.events.MouseUp) form_.events.MouseUp(m); });
    }
}

// Sends to the tooltip only when the text changed; empty text deactivates it.
void FormWindow::updateTip(ui::Control* c) {
    if (!tip_) return;
    std::string text = c ? c->ToolTipText.get() : std::string();
    if (text == tipText_) return;
    tipText_ = text;
    std::wstring w = Wide(text);
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    ti.lpszText = w.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tip_, TTM_ACTIVATE, !text.empty(), 0);
}

LRESULT FormWindow::proc(UINT msg, WPARAM w, LPARAM l) {
    // Only mouse messages carry a position in l; the other cases ignore p.
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        if (buffer_)
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, buffer_, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    // The back buffer covers the whole client area, so the background is never erased.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: press(p, 1, w, false); return 0;
    case WM_RBUTTONDOWN: press(p, 2, w, false); return 0;
    case WM_MBUTTONDOWN: press(p, 4, w, false); return 0;
    case WM_LBUTTONDBLCLK: press(p, 1, w, true); return 0;
    // A right double-click is handled as a plain right press.
    case WM_RBUTTONDBLCLK: press(p, 2, w, false); return 0;
    case WM_LBUTTONUP: release(p, 1, w); return 0;
    case WM_RBUTTONUP: release(p, 2, w); return 0;
    case WM_MBUTTONUP: release(p, 4, w); return 0;
    case kMsgSystemMove:
        // The drag strip's move: the caption hit code makes the system's move loop follow the mouse
        // while the left button stays down (the four-arrow cursor included). Sent past the main
        // window's own procedure, which hands the lobby's system commands to the core.
        if (GetAsyncKeyState(VK_LBUTTON) < 0 && IsWindowVisible(hwnd_) && !IsIconic(hwnd_)) {
            pressed_ = nullptr;
            ReleaseCapture();
            POINT s;
            GetCursorPos(&s);
            DefWindowProcW(hwnd_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(s.x, s.y));
        }
        return 0;
    case WM_MOUSEMOVE: {
        // While a button is held, the pressed control keeps receiving the moves, even outside its
        // rectangle.
        const bool held = (w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
        ui::Control* c = held && alive(pressed_) ? pressed_ : hit(p);
        updateTip(c);
        int button = (w & MK_LBUTTON) ? 1 : (w & MK_RBUTTON) ? 2 : (w & MK_MBUTTON) ? 4 : 0;
        auto m = mouse(p, button, w, c);
        if (c) send([c, m] { if (c->events.MouseMove) c->events.MouseMove(*c, m); });
        else send([this, m] { if (form_.events.MouseMove) form_.events.MouseMove(m); });
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Alt+F4 goes on to DefWindowProcW, which turns it into WM_CLOSE.
        if (msg == WM_SYSKEYDOWN && w == VK_F4) break;
        const int code = static_cast<int>(w), shift = KeyShift();
        // Keys go to the focused control when it has a KeyDown handler, otherwise to the form.
        ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
        send([this, c, code, shift] {
            if (c && c->events.KeyDown) c->events.KeyDown(*c, code, shift);
            else if (form_.events.KeyDown) form_.events.KeyDown(code, shift);
        });
        return 0;
    }
    case WM_KEYUP: {
        const int code = static_cast<int>(w), shift = KeyShift();
        ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
        if (c) send([c, code, shift] { if (c->events.KeyUp) c->events.KeyUp(*c, code, shift); });
        return 0;
    }
    case WM_CHAR: {
        ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
        int a = static_cast<int>(w);
        // Only characters 1 to 126 reach KeyPress.
        if (c && a > 0 && a < 127) send([c, a]() mutable { if (c->events.KeyPress) c->events.KeyPress(*c, a); });
        return 0;
    }
    case WM_COMMAND: {
        HWND child = reinterpret_cast<HWND>(l);
        auto* b = child ? static_cast<Bound*>(GetPropW(child, L"ZorvanBound")) : nullptr;
        // Notifications raised while syncChild runs, or from children of removed controls, are
        // ignored.
        if (!b || b->updating || !alive(b->control)) break;
        ui::Control* ctl = b->control;
        const int code = HIWORD(w);
        // The model takes the edit's text and caret position. b->text is updated as well, so the
        // next syncChild does not write the same text back.
        if (code == EN_CHANGE) {
            int len = GetWindowTextLengthW(child);
            std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
            GetWindowTextW(child, text.data(), len + 1);
            text.resize(static_cast<std::size_t>(len));
            auto& tb = static_cast<ui::TextBox&>(*ctl);
            DWORD start = 0;
            SendMessageW(child, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
            tb.Text = Utf8(text);
            tb.SelStart = static_cast<int>(start);
            b->text = tb.Text;
            send([ctl] { if (ctl->events.Change) ctl->events.Change(*ctl); });
        } else if (code == LBN_SELCHANGE) {
            // A list's new selection only updates the model; the list's Click comes from childProc
            // on the button-up.
            int row = static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0));
            static_cast<ui::ListBox&>(*ctl).ListIndex = row;
            b->listIndex = row;
        }
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
        // Bound children are drawn with their model colours, and the returned brush fills their
        // background.
        auto* b = static_cast<Bound*>(GetPropW(reinterpret_cast<HWND>(l), L"ZorvanBound"));
        if (!b || !b->brush) break;
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, Ref(b->fore));
        SetBkColor(dc, Ref(b->back));
        return reinterpret_cast<LRESULT>(b->brush);
    }
    case WM_MOUSEACTIVATE:
        if (form_.NoActivate) return MA_NOACTIVATE;
        break;
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) send([this] { if (form_.events.Deactivate) form_.events.Deactivate(); });
        else send([this] { if (form_.events.Activate) form_.events.Activate(); });
        break;
    case WM_SIZE: {
        // Changes this code made itself, and changes to hidden windows, are not reported.
        if (applying_ || !IsWindowVisible(hwnd_)) break;
        auto now = w == SIZE_MINIMIZED ? ui::WindowState::Minimised : ui::WindowState::Normal;
        // Only a change the window system made is news to the core.
        if (now != form_.windowState && applied_.state == form_.windowState) {
            form_.windowState = now;
            applied_.state = now;
            // The revision bump makes the next sync lay out and repaint the controls again.
            ++form_.revision;
            send([this] { if (form_.events.Resize) form_.events.Resize(); });
        }
        break;
    }
    case WM_MOVE: {
        if (applying_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_)) break;
        // The window moved (dragged by the user): the model follows.
        RECT r;
        // GetWindowRect gives the outer position, the same left and top that syncWindow passes to
        // SetWindowPos. applied_ is updated too, so the next sync does not move the window back.
        GetWindowRect(hwnd_, &r);
        applied_.left = r.left;
        applied_.top = r.top;
        // 15 twips per pixel here, so 100 px becomes 1500 twips.
        form_.Left = r.left * 15;
        form_.Top = r.top * 15;
        break;
    }
    case WM_CLOSE:
        // The core decides what closing does.
        if (form_.events.Unload) send([this] { form_.events.Unload(); });
        else send([this] { form_.Hide(); });
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd_, msg, w, l);
}

LRESULT FormWindow::childProc(HWND child, UINT msg, WPARAM w, LPARAM l) {
    // Runs before the control's own procedure (base), and def passes each message on to it.
    auto* b = static_cast<Bound*>(GetPropW(child, L"ZorvanBound"));
    WNDPROC base = b ? b->base : nullptr;
    auto def = [&] { return base ? CallWindowProcW(base, child, msg, w, l) : DefWindowProcW(child, msg, w, l); };
    if (!b || !alive(b->control)) return def();
    ui::Control* ctl = b->control;
    switch (msg) {
    case WM_KEYDOWN: {
        const int code = static_cast<int>(w), shift = KeyShift();
        send([this, ctl, code, shift] {
            // The window sees the keys of its text boxes and lists first; it acts on function keys only.
            if (code >= 112 && code <= 123 && form_.events.KeyDown) form_.events.KeyDown(code, shift);
            if (ctl->events.KeyDown) ctl->events.KeyDown(*ctl, code, shift);
        });
        if (code == VK_RETURN || code == VK_ESCAPE) return 0;  // no beep; WM_CHAR follows
        return def();
    }
    case WM_CHAR: {
        int ascii = static_cast<int>(w);
        if (ascii <= 0 || ascii >= 127) return def();
        int after = ascii;
        // after is captured by reference, so a handler's change is seen here only when deliver_
        // runs the call before returning.
        send([ctl, &after] { if (ctl->events.KeyPress) ctl->events.KeyPress(*ctl, after); });
        if (after == 0 || after == 13 || after == 27) return 0;  // a handler that cleared the character swallows it
        // A changed character reaches the control instead of the typed one; a handler turning 97
        // into 65 makes the control receive 65.
        if (after != ascii) return CallWindowProcW(base, child, msg, static_cast<WPARAM>(after), l);
        return def();
    }
    case WM_SETFOCUS:
        // Recording the focus in both the model and applied_ keeps the next sync from setting it
        // again.
        form_.focused = ctl;
        applied_.focused = ctl;
        send([ctl] { if (ctl->events.GotFocus) ctl->events.GotFocus(*ctl); });
        return def();
    case WM_KILLFOCUS:
        send([ctl] { if (ctl->events.LostFocus) ctl->events.LostFocus(*ctl); });
        return def();
    case WM_LBUTTONUP: {
        // Click fires after the list box has handled the release itself.
        LRESULT r = def();
        if (ctl->type() == ui::ControlType::ListBox && alive(ctl))
            send([ctl] { if (ctl->events.Click) ctl->events.Click(*ctl); });
        return r;
    }
    case WM_LBUTTONDBLCLK: {
        LRESULT r = def();
        if (ctl->type() == ui::ControlType::ListBox && alive(ctl))
            send([ctl] { if (ctl->events.DblClick) ctl->events.DblClick(*ctl); });
        return r;
    }
    default: return def();
    }
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(std::vector<ui::Form*>& forms, ui::Form& main, platform::Resources& resources, Deliver deliver)
    : forms_(forms), pictures_(resources), deliver_(std::move(deliver)) {
    // The main form's window exists from the start: the lobby's messages arrive there.
    windows_[&main] = std::make_unique<FormWindow>(main, pictures_, deliver_, NewFormWindow(g_bus));
}

Renderer::~Renderer() = default;

// Null for a form that has no window yet.
HWND Renderer::window(const ui::Form& f) {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second->hwnd();
}

void Renderer::sync() {
    // A nested call while a sync is running returns at once.
    if (syncing_) return;
    syncing_ = true;
    for (ui::Form* f : forms_) {
        auto& w = windows_[f];
        // A newly listed form gets a popup window owned by the main window.
        if (!w) w = std::make_unique<FormWindow>(*f, pictures_, deliver_, nullptr);
        w->sync();
    }
    for (auto it = windows_.begin(); it != windows_.end();) {
        // Windows of forms no longer listed are hidden and destroyed, except the main window.
        if (std::find(forms_.begin(), forms_.end(), it->first) == forms_.end() && it->second->hwnd() != g_mainHwnd) {
            ShowWindow(it->second->hwnd(), SW_HIDE);
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    syncing_ = false;
}

}  // namespace zorvan::win
