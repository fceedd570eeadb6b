/*
 * Draws the model's forms with Qt and turns Qt input back into the model's events. PictureCache
 * decodes GIF bytes once per id or name. ControlRect maps twips or pixels to window pixels through
 * the chain of containers. PaintForm fills the form, then draws its controls in two layers, each
 * clipped to its container. FormWindow::sync compares the form with what it last applied
 * (applied_, looks_, bound_) and touches the window, its list and text widgets or the dirty region
 * only where something changed; the input handlers hit-test against the looks of that sync and
 * hand the model's handlers to deliver_. Renderer keeps one FormWindow per listed form, creating
 * and deleting windows in its sync.
 */
#include "renderer.h"

#include "qt_platform.h"
#include "ui/webbrowser.h"
#include "webview.h"
#include "ui/picture_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zorvan::qt {
namespace {

// Twips per pixel: 1440 twips an inch at 96 pixels an inch, so a control 3000 twips wide is 200
// pixels wide.
constexpr double kTwips = 15.0;

QColor ToQt(ui::Rgb c) { return QColor(c.r, c.g, c.b); }
// The explicit length makes every byte of the string convert, not just those up to a first null
// byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Whether the children of a container use pixels (a pixel picture box) or twips (the form, or a
// picture box in twips).
double UnitOf(const ui::Control* container) {
    // A control placed directly on the form (no container) is measured in twips.
    if (!container) return kTwips;
    // Any container other than a pixel picture box, a twips picture box included, gives twips.
    auto* box = dynamic_cast<const ui::PictureBox*>(container);
    return (box && box->ScalePixels) ? 1.0 : kTwips;
}

// The named family comes first, then fallbacks Qt tries in order when it is missing; the size in
// pixels is points times 96/72, so 9 points become 12 pixels, and at least 1 so that a zero or
// negative size still gives a usable font.
QFont FontFor(const std::string& name, double points, bool bold) {
    QFont f;
    QStringList families;
    if (!name.empty()) families << Q(name);
    families << "SimSun" << "WenQuanYi Micro Hei" << "Noto Sans CJK SC" << "Sans Serif";
    f.setFamilies(families);
    // Points at the 96 dots an inch the layout was made for.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    f.setBold(bold);
    return f;
}

// Windowed controls (picture boxes, lists, text boxes) lie above the graphical ones (images,
// labels) of the same container; within each layer the model's z-order holds.
bool Windowed(const ui::Control& c) {
    return c.type() == ui::ControlType::PictureBox || c.type() == ui::ControlType::ListBox ||
           c.type() == ui::ControlType::TextBox || c.type() == ui::ControlType::AniGif ||
           c.type() == ui::ControlType::WebBrowser;
}

// Appends in two passes, graphical controls first, then windowed ones, and follows each picture
// box at once with its own children, so they are painted over it. Example: children [label A,
// picture box P holding image I, image B] give A, B, P, I.
void PaintOrder(const ui::Form& f, ui::Control* container, std::vector<ui::Control*>& out) {
    const auto& kids = f.children(container);
    for (int layer = 0; layer < 2; ++layer)
        for (ui::Control* c : kids) {
            // Layer 0 keeps only graphical controls and layer 1 only windowed ones, so each child
            // is taken exactly once.
            if (Windowed(*c) != (layer == 1)) continue;
            out.push_back(c);
            if (c->type() == ui::ControlType::PictureBox) PaintOrder(f, c, out);
        }
}

// A rectangle with both a width and a height is used as it is; otherwise the caption is measured.
// With only a width it wraps within that width; with neither, it is laid out unwrapped in a
// 4000-pixel box.
QRect LabelTextRect(const ui::Label& l, QRect r) {
    if (r.width() > 0 && r.height() > 0) return r;
    // A label without a size shows its text at the text's own size.
    QFontMetrics fm(FontFor(l.FontName, l.FontSize, l.FontBold));
    QRect b = fm.boundingRect(QRect(0, 0, r.width() > 0 ? r.width() : 4000, 4000),
                              r.width() > 0 ? Qt::TextWordWrap : 0, Q(l.Caption));
    // Keeps the top-left corner and takes each missing dimension from the measurement, one pixel
    // wider than the measured text.
    return QRect(r.topLeft(), QSize(r.width() > 0 ? r.width() : b.width() + 1, r.height() > 0 ? r.height() : b.height()));
}

// A picture that is missing or fails to decode draws nothing. Without stretch the image keeps its
// own size from the top-left corner and may spill past r, so the caller's clip limits it.
void PaintPicture(QPainter& p, PictureCache& pics, const ui::Picture& pic, const QRect& r, bool stretch) {
    const QImage* img = pics.get(pic);
    if (!img) return;
    if (stretch) p.drawImage(r, *img);
    else p.drawImage(r.topLeft(), *img);
}

// The caller has already clipped the painter to the control's container; the control's own
// rectangle comes from ControlRect, or for a label from its text size.
void PaintControl(QPainter& p, const ui::Form& f, ui::Control& c, PictureCache& pics) {
    QRect r = ControlRect(f, c, pics);
    switch (c.type()) {
    case ui::ControlType::Image: {
        auto& img = static_cast<ui::Image&>(c);
        PaintPicture(p, pics, img.picture, r, img.Stretch);
        break;
    }
    case ui::ControlType::Label: {
        auto& l = static_cast<ui::Label&>(c);
        r = LabelTextRect(l, r);
        // An opaque label fills its whole rectangle even when its caption is empty.
        if (!l.BackTransparent) p.fillRect(r, ToQt(l.BackColor));
        if (l.Caption.empty()) break;
        p.setFont(FontFor(l.FontName, l.FontSize, l.FontBold));
        p.setPen(ToQt(l.ForeColor));
        // Horizontal alignment comes from the model; the text always starts at the top.
        int align = l.alignment == ui::Alignment::Right ? Qt::AlignRight
                    : l.alignment == ui::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        // Painted text is never interpreted: a caption shows exactly its characters.
        p.drawText(r, align | Qt::AlignTop | Qt::TextWordWrap, Q(l.Caption));
        break;
    }
    case ui::ControlType::PictureBox: {
        auto& b = static_cast<ui::PictureBox&>(c);
        // A picture box clips itself so that its picture and the pictures drawn into it stay
        // inside it; save and restore undo that clip for the controls that follow.
        p.fillRect(r, ToQt(b.BackColor));
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        PaintPicture(p, pics, b.picture, r, false);
        // Drawn pieces are placed in the box's own unit: in a twips box a piece at x 150 lands 10
        // pixels right of the box's left edge.
        const double unit = b.ScalePixels ? 1.0 : kTwips;
        for (const auto& d : b.painted) {
            QRect dr(r.left() + static_cast<int>(std::lround(d.x / unit)), r.top() + static_cast<int>(std::lround(d.y / unit)),
                     static_cast<int>(std::lround(d.w / unit)), static_cast<int>(std::lround(d.h / unit)));
            // A piece with zero width or height is drawn at its picture's own size; otherwise it
            // is stretched into its rectangle.
            PaintPicture(p, pics, d.picture, dr, dr.width() > 0 && dr.height() > 0);
        }
        p.restore();
        break;
    }
    case ui::ControlType::AniGif: {
        // The view composed the picture; it only needs painting at its scale. Transparent parts
        // show what lies behind the view.
        auto& v = static_cast<ui::AniGif&>(c);
        const auto& px = v.Shown();
        const int cw = v.CanvasWidth(), ch = v.CanvasHeight();
        // Draws nothing until the view holds a canvas of positive size with at least width times
        // height pixels.
        if (px.empty() || cw <= 0 || ch <= 0 || px.size() < static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch))
            break;
        // This QImage wraps the view's buffer without copying it (4 bytes a pixel, one row every
        // cw*4 bytes) and lives only for this paint.
        QImage img(reinterpret_cast<const uchar*>(px.data()), cw, ch, cw * 4, QImage::Format_ARGB32);
        // The drawn size is the canvas times the view's scale: a 100x50 canvas at 1.5 is drawn at
        // 150x75.
        QRect target(r.topLeft(), QSize(static_cast<int>(std::lround(cw * v.ScaleX())),
                                        static_cast<int>(std::lround(ch * v.ScaleY()))));
        if (target.isEmpty()) break;
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        // Smoothing is used only when scaling, so an unscaled frame stays pixel-exact.
        const bool scaled = target.size() != QSize(cw, ch);
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
        p.drawImage(target, img);
        p.restore();
        break;
    }
    case ui::ControlType::WebBrowser: {
        // A live view is the engine's own widget; what is painted stands for a page the engine
        // does not show (a screen dump's view): a white pane naming its address.
        auto& v = static_cast<ui::WebBrowser&>(c);
        // With a live view the engine's widget lies on top, so nothing is painted below it.
        if (v.view() || r.isEmpty()) break;
        p.fillRect(r, Qt::white);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setFont(FontFor("", 9, false));
        p.setPen(Qt::black);
        const QRect text = r.adjusted(4, 4, -4, -4);
        // The address is cut with an ellipsis at three text widths and may wrap anywhere, so a
        // long address fills about three lines inside a 4-pixel margin.
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                   p.fontMetrics().elidedText(Q(v.LocationURL()), Qt::ElideRight, text.width() * 3));
        break;
    }
    // These widgets paint themselves; the form paints nothing for them.
    default: break;  // lists and text boxes are widgets
    }
}

// Shift is 1, Control 2 and Alt 4, added: Control+Shift gives 3.
int ShiftMask(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Left is 1, right 2, middle 4; any other button, NoButton included, counts as left.
int ButtonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 1;
    }
}

// The key codes the client's handlers expect (letters and digits as their upper-case ASCII).
int KeyCode(int k) {
    // Qt's values for A to Z and 0 to 9 are their upper-case ASCII codes, so they pass unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    // F1 maps to 112 and F12 to 123; the event filter relies on that range to pass function keys
    // to the form.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    // Any other key gives 0.
    default: return 0;
    }
}

// The character of a key press for KeyPress (0: none).
int KeyAscii(const QKeyEvent* e) {
    // The keys that produce control characters are mapped here, whatever text Qt reports for them.
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    QString t = e->text();
    // Only a single printable ASCII character counts: accented letters, composed text and control
    // characters give 0.
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 127) return t[0].unicode();
    return 0;
}

// The text is escaped and wrapped as rich text, so Qt shows every character of the tooltip as it
// is and never reads it as markup.
QString PlainTip(const std::string& s) { return "<qt>" + Q(s).toHtmlEscaped() + "</qt>"; }

}  // namespace

// ---------------------------------------------------------------------------------------------

const QImage* PictureCache::get(const ui::Picture& p) {
    // Empty bytes and anything that does not decode as a GIF give no image; a decoded one is
    // converted once to premultiplied ARGB32 for drawing.
    auto decode = [](std::span<const std::uint8_t> b) -> std::optional<QImage> {
        if (b.empty()) return std::nullopt;
        // fromRawData wraps the bytes without copying them; the image is decoded before the lambda
        // returns.
        QImage img = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()),
                                                              static_cast<qsizetype>(b.size())), "GIF");
        if (img.isNull()) return std::nullopt;
        return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // A positive gifId chooses the picture by resource id and a name is then ignored; an empty
    // name after that means no picture.
    if (p.gifId > 0) {
        auto it = byId_.find(p.gifId);
        // A failed decode is cached as well, so a broken picture is decoded only once and returns
        // null from then on.
        if (it == byId_.end()) it = byId_.emplace(p.gifId, decode(resources_.gif(p.gifId))).first;
        return it->second ? &*it->second : nullptr;
    }
    if (!p.named.empty()) {
        auto it = byName_.find(p.named);
        if (it == byName_.end()) {
            // A name with the stored-picture prefix is read from the picture store; any other name
            // from the embedded resources.
            auto bytes = p.named.rfind(ui::kStoredPicturePrefix, 0) == 0 ? ui::StoredPicture(p.named)
                                                                          : resources_.named(p.named);
            it = byName_.emplace(p.named, decode(bytes)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
    return nullptr;
}

// Works recursively: the position is the container's top-left corner plus the offsets divided by
// the container's unit. Example: a twips picture box at Left 1500 lies at 100 pixels, and a child
// at Left 300 inside it lies at 100 + 20 = 120.
QRect ControlRect(const ui::Form& form, const ui::Control& c, PictureCache& pictures) {
    const double unit = UnitOf(c.container());
    QPoint origin(0, 0);
    if (c.container()) origin = ControlRect(form, *c.container(), pictures).topLeft();
    int x = origin.x() + static_cast<int>(std::lround(c.Left / unit));
    int y = origin.y() + static_cast<int>(std::lround(c.Top / unit));
    int w = static_cast<int>(std::lround(c.Width / unit)), h = static_cast<int>(std::lround(c.Height / unit));
    if (c.type() == ui::ControlType::Image) {
        auto& img = static_cast<const ui::Image&>(c);
        // An image that does not stretch takes its picture's own size, whatever width and height
        // the model holds.
        if (!img.Stretch)
            if (const QImage* pic = pictures.get(img.picture)) { w = pic->width(); h = pic->height(); }
    }
    // Negative sizes are clamped to zero, so such a control meets no region.
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

// A control counts as hidden when it or any of its containers is hidden.
bool EffectivelyVisible(const ui::Control& c) {
    for (const ui::Control* p = &c; p; p = p->container())
        if (!p->Visible) return false;
    return true;
}

// Fills the background colour over the clip, draws the form's picture at its own size from the
// corner, then each effectively visible control in paint order; the outer save and restore leave
// the caller's painter as it was.
void PaintForm(QPainter& p, const ui::Form& form, PictureCache& pictures, const QRect& clip) {
    p.save();
    p.setClipRect(clip);
    p.fillRect(clip, ToQt(form.BackColor));
    if (const QImage* bg = pictures.get(form.picture)) p.drawImage(QPoint(0, 0), *bg);
    std::vector<ui::Control*> order;
    PaintOrder(form, nullptr, order);
    for (ui::Control* c : order) {
        if (!EffectivelyVisible(*c)) continue;
        // Only what meets the region being painted is drawn (and its text laid out).
        QRect r = ControlRect(form, *c, pictures);
        // An unsized label is measured the way PaintControl will draw it, so its text area is what
        // is tested against the clip.
        if (c->type() == ui::ControlType::Label) r = LabelTextRect(static_cast<const ui::Label&>(*c), r);
        if (!r.intersects(clip)) continue;
        // A control shows only inside its container.
        bool clipped = c->container() != nullptr;
        if (clipped) {
            p.save();
            // Narrows the clip to the direct container's rectangle for this control only; the
            // restore below undoes it.
            p.setClipRect(ControlRect(form, *c->container(), pictures), Qt::IntersectClip);
        }
        PaintControl(p, form, *c, pictures);
        if (clipped) p.restore();
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------

// What a control looked like at the last sync.
struct FormWindow::Look {
    // What changes a control's pixels; two equal looks mean no repaint. Lists, text boxes and live
    // web views get none, because their widgets paint themselves.
    QRect rect;
    bool visible = false;
    // The index in paint order, so a control that moves in the stacking counts as changed.
    std::size_t z = 0;
    ui::Picture picture;
    std::string caption;
    ui::Rgb fore, back;
    bool transparent = true, bold = false, stretch = false;
    double fontSize = 0;
    int align = 0;
    std::size_t paintedCount = 0;
    std::vector<ui::Picture> painted;
    // For a picture box, x, y, w and h of each drawn piece in turn; for an animated view its two
    // scales.
    std::vector<double> paintedRects;
    std::uint64_t shown = 0;  // an animated view's picture
    bool operator==(const Look&) const = default;
};

// A real widget standing for a list box or a text box.
struct FormWindow::Bound {
    // Created as a child of the form window by bind, so Qt owns it; syncControls deletes it when
    // its control leaves the form.
    QWidget* widget = nullptr;
    std::vector<std::string> items;
    // -2 stands for nothing pushed yet and is set again when the items are replaced, so the
    // current row and the scroll position are pushed afresh.
    int listIndex = -2, topIndex = -2;
    std::string text;
    // Set while syncWidget writes into the widget, so that the widget's own signals do not write
    // back into the model.
    bool updating = false;
    // What was last pushed to the widget: a widget is only touched (and so repainted) for a change.
    bool styled = false, enabled = true, locked = false;
    std::string tip;
    int maxLength = -1;
    ui::Rgb fore, back;
    double fontSize = -1;
};

// The window belongs to the given form and picture cache; deliver may be empty, and the window
// then sends no events.
FormWindow::FormWindow(ui::Form& form, PictureCache& pictures, Deliver deliver)
    : QWidget(nullptr), form_(form), pictures_(pictures), deliver_(std::move(deliver)) {
    // PaintForm fills every painted region itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking makes moves without a pressed button reach mouseMoveEvent as well.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

FormWindow::~FormWindow() = default;

void FormWindow::send(const std::function<void()>& fn) {
    // An empty deliver (the off-screen window of RenderFormToImage) drops every event.
    if (deliver_) deliver_(fn);
}

bool FormWindow::alive(const ui::Control* c) const {
    // A linear search in the paint order of the last structural sync; it guards control pointers
    // kept in lambdas, in pressed_ and in the model's focus against controls that have left the
    // form.
    return c && std::find(order_.begin(), order_.end(), c) != order_.end();
}

void FormWindow::sync() {
    // The window's own properties are compared on every sync; the controls only when something
    // about them changed.
    syncWindow();
    // The form's change mark says whether any control (or the set of controls, their order, the
    // focus) changed since the last sync; an unchanged form costs nothing more.
    if (form_.changeSerial() != syncedSerial_ || form_.revision != applied_.revision) syncControls();
}

void FormWindow::syncWindow() {
    ui::Form& f = form_;
    auto& a = applied_;
    if (f.Caption != a.caption) {
        a.caption = f.Caption;
        setWindowTitle(Q(f.Caption));
    }
    // The first sync always sets the flags, because a.shown is still false.
    bool flagsChanged = f.Topmost != a.topmost || f.Borderless != a.borderless || !a.shown;
    if (flagsChanged) {
        Qt::WindowFlags flags = Qt::Window;
        if (f.Borderless) flags |= Qt::FramelessWindowHint;
        if (f.Topmost) flags |= Qt::WindowStaysOnTopHint;
        if (f.NoActivate) flags |= Qt::WindowDoesNotAcceptFocus;
        setAttribute(Qt::WA_ShowWithoutActivating, f.NoActivate);
        bool wasVisible = isVisible();
        setWindowFlags(flags);  // hides the window; shown again below
        a.topmost = f.Topmost;
        a.borderless = f.Borderless;
        a.shown = true;
        // setWindowFlags hid the window, so its visibility is marked as not applied and the
        // visibility step below shows it again.
        if (wasVisible) a.visible = false;
    }
    // The model's twips become pixels: 1500 twips are 100 pixels.
    int l = static_cast<int>(std::lround(f.Left / kTwips)), t = static_cast<int>(std::lround(f.Top / kTwips));
    int w = static_cast<int>(std::lround(f.Width / kTwips)), h = static_cast<int>(std::lround(f.Height / kTwips));
    if (w != a.width || h != a.height) {
        a.width = w;
        a.height = h;
        // A zero or negative size is recorded but never applied to the window.
        if (w > 0 && h > 0) resize(w, h);
        update();
    }
    if (!(f.picture == a.picture) || !(f.BackColor == a.back)) {
        a.picture = f.picture;
        a.back = f.BackColor;
        update();
    }
    if (l != a.left || t != a.top) {
        a.left = l;
        a.top = t;
        move(l, t);
    }
    if (f.Opacity != a.opacity) {
        a.opacity = f.Opacity;
        // The model's 0..255 is clamped and becomes Qt's 0..1: 128 gives about 0.5.
        setWindowOpacity(std::clamp(f.Opacity, 0, 255) / 255.0);
    }
    // The shape counts as unchanged only once a shape was applied and every rectangle matches.
    bool shapeSame = a.shapeSet && a.shape.size() == f.shape.size() &&
                     std::equal(a.shape.begin(), a.shape.end(), f.shape.begin(), [](const ui::Rect& x, const ui::Rect& y) {
                         return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
                     });
    if (!shapeSame) {
        a.shape = f.shape;
        a.shapeSet = true;
        if (f.shape.empty()) {
            clearMask();
        } else {
            QRegion region;
            // The model's right and bottom edges are exclusive while a QRect built from two points
            // includes both, hence the -1: {0, 0, 10, 10} covers exactly 10x10 pixels.
            for (const auto& r : f.shape) region += QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
            setMask(region);
        }
    }
    if (f.Visible != a.visible || f.windowState != a.state) {
        bool wasHidden = !a.visible;
        a.visible = f.Visible;
        a.state = f.windowState;
        // A window that becomes visible is shown whatever its state, so the core's Visible wins
        // over a minimised state.
        if (!f.Visible) {
            hide();
        } else if (f.windowState == ui::WindowState::Minimised) {
            // Without a window manager nothing iconifies a window: it is then taken off the screen,
            // which is what iconifying does.
            if (deliver_ && WindowManagerPresent()) showMinimized();
            else hide();
        } else {
            showNormal();
            // The window is raised (and activated unless NoActivate) when only its state changed,
            // or whenever it has a deliver; only an off-screen render window appearing for the
            // first time is left where it is.
            if (!wasHidden || deliver_) {
                raise();
                if (!f.NoActivate) activateWindow();
            }
        }
    }
    // The request flags are one-shot: they are cleared here and so acted on once.
    if (f.raiseRequested) {
        f.raiseRequested = false;
        if (isVisible()) {
            raise();
            if (!f.NoActivate) activateWindow();
        }
    }
    if (f.moveRequested) {
        f.moveRequested = false;
        // The window system moves the window with the pointer when it can; without a native
        // window, or when it refuses, the window follows the mouse itself.
        bool system = windowHandle() && windowHandle()->startSystemMove();
        if (!system) startManualMove(QCursor::pos());
    }
}

// Keeps the offset from the frame's top-left corner to the pointer so the window stays under it;
// pressed_ is cleared so the release makes no click, and the grab sends every mouse event here
// until release.
void FormWindow::startManualMove(QPoint globalPos) {
    manualMove_ = true;
    moveGrab_ = globalPos - frameGeometry().topLeft();
    pressed_ = nullptr;
    grabMouse();
}

// Creates the widget the first time a list or text box is seen and reuses it afterwards; b stays
// valid because the Bound lives on the heap behind the map's unique_ptr. Every type other than a
// text box gets a list, so it is called only for those two.
FormWindow::Bound& FormWindow::bind(ui::Control& c) {
    auto& slot = bound_[&c];
    if (slot) return *slot;
    slot = std::make_unique<Bound>();
    Bound* b = slot.get();
    ui::Control* ctl = &c;
    if (c.type() == ui::ControlType::TextBox) {
        auto* e = new QLineEdit(this);
        e->setFrame(false);
        e->installEventFilter(this);
        // The control pointer on the widget lets eventFilter find the control from the widget.
        e->setProperty("zorvanControl", QVariant::fromValue<void*>(ctl));
        // textEdited fires only for the user's edits, not for setText; the model's text and caret
        // are set before Change is sent, and b->text records the text so that the next sync does
        // not push it back.
        QObject::connect(e, &QLineEdit::textEdited, this, [this, b, ctl, e](const QString& s) {
            if (b->updating || !alive(ctl)) return;
            auto& tb = static_cast<ui::TextBox&>(*ctl);
            tb.Text = s.toStdString();
            tb.SelStart = e->cursorPosition();
            b->text = tb.Text;
            send([ctl] { if (ctl->events.Change) ctl->events.Change(*ctl); });
        });
        // The caret as the user moves it, for handlers that read SelStart on a key.
        QObject::connect(e, &QLineEdit::cursorPositionChanged, this, [this, b, ctl](int, int now) {
            if (b->updating || !alive(ctl)) return;
            static_cast<ui::TextBox&>(*ctl).SelStart = now;
        });
        b->widget = e;
    } else {
        auto* list = new QListWidget(this);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list takes focus only on a click, not through Tab.
        list->setFocusPolicy(Qt::ClickFocus);
        list->installEventFilter(this);
        list->setProperty("zorvanControl", QVariant::fromValue<void*>(ctl));
        // A new current row updates ListIndex without an event; Click comes from itemClicked.
        QObject::connect(list, &QListWidget::currentRowChanged, this, [this, b, ctl](int row) {
            if (b->updating || !alive(ctl)) return;
            static_cast<ui::ListBox&>(*ctl).ListIndex = row;
            b->listIndex = row;
        });
        QObject::connect(list, &QListWidget::itemClicked, this, [this, ctl](QListWidgetItem*) {
            if (alive(ctl)) send([ctl] { if (ctl->events.Click) ctl->events.Click(*ctl); });
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this, ctl](QListWidgetItem*) {
            if (alive(ctl)) send([ctl] { if (ctl->events.DblClick) ctl->events.DblClick(*ctl); });
        });
        // A double click below the last item is a double click on the list as well: the list
        // widget reports only those on items, so its viewport is watched for the rest.
        list->viewport()->installEventFilter(this);
        list->viewport()->setProperty("zorvanControl", QVariant::fromValue<void*>(ctl));
        // Marks the viewport, so eventFilter treats it apart from the list itself.
        list->viewport()->setProperty("zorvanViewport", true);
        b->widget = list;
    }
    return *b;
}

// On the first call b.styled is false and every setter runs; afterwards each property is pushed
// only when it differs from what was last pushed.
void FormWindow::syncWidget(ui::Control& c, Bound& b, const QRect& r, bool visible) {
    QWidget* w = b.widget;
    if (w->geometry() != r) w->setGeometry(r);
    if (!b.styled || b.enabled != c.Enabled) w->setEnabled(c.Enabled);
    if (!b.styled || b.tip != c.ToolTipText.get()) w->setToolTip(c.ToolTipText.empty() ? QString() : PlainTip(c.ToolTipText));
    b.enabled = c.Enabled;
    b.tip = c.ToolTipText;
    b.updating = true;
    // Font and palette are set only when they changed: setting either repaints the widget.
    auto style = [&b](QWidget* widget, double fontSize, ui::Rgb back, ui::Rgb fore) {
        if (!b.styled || b.fontSize != fontSize) {
            QFont font = FontFor("", fontSize, false);
            if (widget->font() != font) widget->setFont(font);
        }
        if (!b.styled || !(b.back == back) || !(b.fore == fore)) {
            QPalette pal = widget->palette();
            pal.setColor(QPalette::Base, ToQt(back));
            pal.setColor(QPalette::Text, ToQt(fore));
            widget->setPalette(pal);
        }
        b.fontSize = fontSize;
        b.back = back;
        b.fore = fore;
        b.styled = true;
    };
    if (c.type() == ui::ControlType::TextBox) {
        auto& tb = static_cast<ui::TextBox&>(c);
        auto* e = static_cast<QLineEdit*>(w);
        // Pushes the text when the model changed since the last push or the widget shows something
        // else; the caret is clamped to the text, so SelStart 50 on "abc" puts it at 3.
        if (tb.Text != b.text || e->text().toStdString() != tb.Text.get()) {
            e->setText(Q(tb.Text));
            e->setCursorPosition(std::clamp(tb.SelStart.get(), 0, static_cast<int>(e->text().size())));
            b.text = tb.Text;
        }
        // A MaxLength of zero or less becomes 32767 characters.
        if (!b.styled || b.maxLength != tb.MaxLength) e->setMaxLength(tb.MaxLength > 0 ? tb.MaxLength : 32767);
        if (!b.styled || b.locked != tb.Locked) e->setReadOnly(tb.Locked);
        b.maxLength = tb.MaxLength;
        b.locked = tb.Locked;
        style(e, tb.FontSize, tb.BackColor, tb.ForeColor);
    } else {
        auto& lb = static_cast<ui::ListBox&>(c);
        auto* list = static_cast<QListWidget*>(w);
        // New items rebuild the list and reset both cached positions, so the current row and the
        // top item are pushed for the new items.
        if (lb.items != b.items) {
            list->clear();
            for (const auto& s : lb.items) list->addItem(Q(s));  // item texts are plain text
            b.items = lb.items;
            b.listIndex = -2;
            b.topIndex = -2;
        }
        if (lb.ListIndex != b.listIndex) {
            list->setCurrentRow(lb.ListIndex);
            b.listIndex = lb.ListIndex;
        }
        if (lb.TopIndex != b.topIndex) {
            // A top index outside the items is recorded but not applied.
            if (lb.TopIndex >= 0 && lb.TopIndex < list->count())
                list->scrollToItem(list->item(lb.TopIndex), QAbstractItemView::PositionAtTop);
            b.topIndex = lb.TopIndex;
        }
        style(list, lb.FontSize, lb.BackColor, lb.ForeColor);
    }
    b.updating = false;
    // setVisible is called only when the widget's hidden state disagrees with the wanted
    // visibility.
    if (w->isHidden() == visible) w->setVisible(visible);
}

void FormWindow::syncControls() {
    ui::Form& f = form_;
    // A change of the set of controls or of their order looks at every control again; otherwise only
    // the controls whose change mark is newer than the last sync, and those inside a changed container.
    const bool structure = f.revision != applied_.revision;
    std::vector<ui::Control*> order;
    // A structural sync rebuilds the paint order; otherwise the order of the last structural sync
    // is reused.
    if (structure) PaintOrder(f, nullptr, order);
    else order = order_;
    QRegion dirty;
    std::map<const ui::Control*, Look> looks;
    std::vector<const ui::Control*> changedContainers;
    std::vector<QWidget*> widgetOrder;
    auto insideChanged = [&changedContainers](const ui::Control& c) {
        for (const ui::Control* p = c.container(); p; p = p->container())
            if (std::find(changedContainers.begin(), changedContainers.end(), p) != changedContainers.end()) return true;
        return false;
    };
    for (std::size_t z = 0; z < order.size(); ++z) {
        ui::Control& c = *order[z];
        const bool isWidget = c.type() == ui::ControlType::ListBox || c.type() == ui::ControlType::TextBox;
        // In a structural sync every list and text widget, changed or not, is collected in paint
        // order for restacking; bind creates any that are missing.
        if (isWidget && structure) widgetOrder.push_back(bind(c).widget);
        // An unchanged control is skipped unless a picture box holding it changed; PaintOrder puts
        // the children after their box, so the box is already in changedContainers when they come.
        if (!structure && c.changeSerial() <= syncedSerial_ && !insideChanged(c)) continue;
        if (c.type() == ui::ControlType::PictureBox) changedContainers.push_back(&c);
        Look k;
        k.rect = ControlRect(f, c, pictures_);
        k.visible = EffectivelyVisible(c);
        // A widget gets no look and adds nothing to the dirty region: it repaints itself.
        if (isWidget) {
            Bound& b = bind(c);
            syncWidget(c, b, k.rect, k.visible);
            continue;
        }
        if (c.type() == ui::ControlType::WebBrowser) {
            // A live view is placed, shown or hidden and raised over the form's other widgets
            // directly; otherwise the address goes into the look so that the placeholder pane
            // repaints when it changes.
            if (auto* view = dynamic_cast<QtWebView*>(static_cast<ui::WebBrowser&>(c).view())) {
                view->setHost(this);
                view->setGeometry(k.rect.x(), k.rect.y(), k.rect.width(), k.rect.height());
                view->setVisible(k.visible);
                view->raise();
                continue;
            }
            k.caption = static_cast<ui::WebBrowser&>(c).LocationURL();
        }
        k.z = z;
        if (c.type() == ui::ControlType::Image) {
            auto& img = static_cast<ui::Image&>(c);
            k.picture = img.picture;
            k.stretch = img.Stretch;
        } else if (c.type() == ui::ControlType::Label) {
            auto& l = static_cast<ui::Label&>(c);
            k.rect = LabelTextRect(l, k.rect);
            k.caption = l.Caption;
            k.fore = l.ForeColor;
            k.back = l.BackColor;
            k.transparent = l.BackTransparent;
            k.bold = l.FontBold;
            k.fontSize = l.FontSize;
            k.align = static_cast<int>(l.alignment.get());
        } else if (c.type() == ui::ControlType::AniGif) {
            auto& v = static_cast<ui::AniGif&>(c);
            k.shown = v.ShownSerial();
            k.paintedRects = {v.ScaleX(), v.ScaleY()};
        } else if (c.type() == ui::ControlType::PictureBox) {
            auto& b = static_cast<ui::PictureBox&>(c);
            k.picture = b.picture;
            k.back = b.BackColor;
            k.paintedCount = b.painted.size();
            for (const auto& d : b.painted) {
                k.painted.push_back(d.picture);
                k.paintedRects.insert(k.paintedRects.end(), {d.x, d.y, d.w, d.h});
            }
        }
        // A new visible control dirties its rectangle; a changed one dirties both its old and its
        // new rectangle: a label moved from x 10 to x 50 repaints both places.
        auto it = looks_.find(&c);
        if (it == looks_.end()) {
            if (k.visible) dirty += k.rect;
        } else if (!(it->second == k)) {
            if (it->second.visible) dirty += it->second.rect;
            if (k.visible) dirty += k.rect;
        }
        // A structural sync builds a new map and so drops the looks of controls that left;
        // otherwise looks are updated in place.
        if (structure) looks.emplace(&c, std::move(k));
        else looks_[&c] = std::move(k);
    }
    if (structure) {
        // Controls that left the form.
        for (auto& [ctl, k] : looks_)
            if (!looks.count(ctl) && k.visible) dirty += k.rect;
        // The widgets of controls that left are hidden at once and deleted by deleteLater once
        // control returns to the event loop.
        for (auto it = bound_.begin(); it != bound_.end();) {
            if (std::find(order.begin(), order.end(), it->first) == order.end()) {
                it->second->widget->hide();
                it->second->widget->deleteLater();
                it = bound_.erase(it);
            } else {
                ++it;
            }
        }
        looks_ = std::move(looks);
        order_ = std::move(order);
        // Widgets stacked in paint order (the last one on top), restacked only when that order changed.
        if (widgetOrder != widgetOrder_) {
            for (QWidget* w : widgetOrder) w->raise();
            widgetOrder_ = std::move(widgetOrder);
        }
    }
    applied_.revision = f.revision;
    syncedSerial_ = f.changeSerial();
    // Forgets a pressed control that left, so that a later release does not use it.
    if (pressed_ && !alive(pressed_)) pressed_ = nullptr;
    if (!dirty.isEmpty()) update(dirty);

    // Focus asked for by the model: a SetFocus also brings the keyboard back to this window.
    if (f.focusRequests != applied_.focusRequests) {
        // Each new focus request may activate the window; clearing applied_.focused makes the
        // focus step below run again even when the focused control is unchanged.
        applied_.focusRequests = f.focusRequests;
        if (f.focused && alive(f.focused) && isVisible() && !isMinimized() && !f.NoActivate && !isActiveWindow())
            activateWindow();
        applied_.focused = nullptr;
    }
    // Keyboard focus goes to a bound widget, or else to the form window itself, since graphical
    // controls have no widget of their own.
    if (f.focused != applied_.focused) {
        applied_.focused = f.focused;
        if (f.focused && alive(f.focused)) {
            auto b = bound_.find(f.focused);
            if (b != bound_.end()) b->second->widget->setFocus(Qt::OtherFocusReason);
            else setFocus(Qt::OtherFocusReason);
        }
    }
}

// ZORVAN_PAINT_LOG names a file that gets a line per paint of a form window (milliseconds since
// the epoch, the form, the painted rectangle): how often the client repaints, for the benchmark.
static void LogPaint(const ui::Form& form, const QRect& r) {
    // The file is opened once, on the first paint, for appending; with the variable unset or empty
    // nothing is logged. A line reads like "<ms> main 0 0 640 480".
    static std::FILE* log = [] {
        const char* path = std::getenv("ZORVAN_PAINT_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!log) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(log, "%lld %s %d %d %d %d\n", static_cast<long long>(ms), form.name().c_str(), r.x(), r.y(),
                 r.width(), r.height());
    std::fflush(log);
}

void FormWindow::paintEvent(QPaintEvent* e) {
    // Qt hands the bounding rectangle of the dirty region; PaintForm clips to it.
    LogPaint(form_, e->rect());
    QPainter p(this);
    PaintForm(p, form_, pictures_, e->rect());
}

ui::Control* FormWindow::hit(QPoint pt) {
    // Looks from the last sync are searched topmost first (reverse paint order); lists and text
    // boxes are skipped because their widgets take their own mouse events.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        ui::Control* c = *it;
        if (c->type() == ui::ControlType::ListBox || c->type() == ui::ControlType::TextBox) continue;
        auto look = looks_.find(c);
        // A live web view has no look, so the form window never hits it.
        if (look == looks_.end() || !look->second.visible || !look->second.rect.contains(pt)) continue;
        // Inside its container only.
        bool inside = true;
        for (ui::Control* p = c->container(); p; p = p->container()) {
            auto pl = looks_.find(p);
            if (pl == looks_.end() || !pl->second.rect.contains(pt)) { inside = false; break; }
        }
        if (!inside) continue;
        // A disabled control lets its container have the mouse.
        ui::Control* target = c;
        while (target && !target->Enabled) target = target->container();
        return target;
    }
    return nullptr;
}

// The button is the one pressed or released; for a move it is the held button, right before middle
// before left, or 0 when none is held.
ui::MouseEvent FormWindow::mouse(const QMouseEvent* e, ui::Control* target) const {
    ui::MouseEvent m;
    m.button = ButtonCode(e->button() != Qt::NoButton ? e->button()
                          : (e->buttons() & Qt::RightButton) ? Qt::RightButton
                          : (e->buttons() & Qt::MiddleButton) ? Qt::MiddleButton : Qt::LeftButton);
    if (e->type() == QEvent::MouseMove && e->buttons() == Qt::NoButton) m.button = 0;
    m.shift = ShiftMask(e->modifiers());
    QPoint pos = e->position().toPoint();
    // Coordinates are relative to the target's rectangle and given in its container's unit: 30
    // pixels into a control inside a twips container gives 450. Without a target they are form
    // coordinates in twips.
    if (target) {
        auto it = looks_.find(target);
        QPoint origin = it != looks_.end() ? it->second.rect.topLeft() : QPoint();
        double unit = UnitOf(target->container());
        m.x = (pos.x() - origin.x()) * unit;
        m.y = (pos.y() - origin.y()) * unit;
    } else {
        m.x = pos.x() * kTwips;
        m.y = pos.y() * kTwips;
    }
    return m;
}

void FormWindow::mousePressEvent(QMouseEvent* e) {
    // During a manual move the mouse belongs to the move only.
    if (manualMove_) return;
    ui::Control* c = hit(e->position().toPoint());
    pressed_ = c;
    pressedDouble_ = false;
    auto m = mouse(e, c);
    // A click on a picture box gives it the model's focus and keyboard focus to the window, so
    // keys then reach that box.
    if (c && c->type() == ui::ControlType::PictureBox && form_.focused != c) {
        form_.focused = c;
        applied_.focused = c;
        setFocus(Qt::MouseFocusReason);
    }
    if (c) send([c, m] { if (c->events.MouseDown) c->events.MouseDown(*c, m); });
    else send([this, m] { if (form_.events.MouseDown) form_.events.MouseDown(m); });
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (manualMove_) return;
    ui::Control* c = hit(e->position().toPoint());
    // With a DblClick handler the double click replaces the second press, and pressedDouble_ keeps
    // the release from sending a Click; otherwise it counts as one more press.
    if (c && c->events.DblClick) {
        pressed_ = c;
        pressedDouble_ = true;
        send([c] { if (c->events.DblClick) c->events.DblClick(*c); });
        return;
    }
    mousePressEvent(e);
}

void FormWindow::mouseReleaseEvent(QMouseEvent* e) {
    // The release ends a manual move and gives the mouse back.
    if (manualMove_) {
        manualMove_ = false;
        releaseMouse();
        return;
    }
    // MouseUp goes to the pressed control even when the pointer left it; Click follows only when
    // the release is over that same control and it was not a double click.
    ui::Control* c = alive(pressed_) ? pressed_ : nullptr;
    bool dbl = pressedDouble_;
    pressed_ = nullptr;
    auto m = mouse(e, c);
    bool over = c && hit(e->position().toPoint()) == c;
    if (c) {
        send([c, m] { if (c->events.MouseUp) c->events.MouseUp(*c, m); });
        if (over && !dbl && alive(c)) send([c] { if (c->events.Click) c->events.Click(*c); });
    } else {
        send([this, m] { if (form_.events.MouseUp) form_.events.MouseUp(m); });
    }
}

void FormWindow::mouseMoveEvent(QMouseEvent* e) {
    if (manualMove_) {
        move(e->globalPosition().toPoint() - moveGrab_);
        return;
    }
    // While a button is held the pressed control keeps the mouse.
    ui::Control* c = (e->buttons() != Qt::NoButton && alive(pressed_)) ? pressed_ : hit(e->position().toPoint());
    // Without a control under the pointer the form gets the move.
    auto m = mouse(e, c);
    if (c) send([c, m] { if (c->events.MouseMove) c->events.MouseMove(*c, m); });
    else send([this, m] { if (form_.events.MouseMove) form_.events.MouseMove(m); });
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
    int code = KeyCode(e->key()), shift = ShiftMask(e->modifiers());
    int ascii = KeyAscii(e);
    ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
    // KeyDown goes to the focused control when it has a handler, otherwise to the form; KeyPress
    // only to the control and only for a key with a character.
    send([this, c, code, shift, ascii] {
        if (c && c->events.KeyDown) c->events.KeyDown(*c, code, shift);
        else if (form_.events.KeyDown) form_.events.KeyDown(code, shift);
        // The handler gets a local copy, so what it does to the character does not change the key
        // the window handled.
        int a = ascii;
        if (c && a && c->events.KeyPress) c->events.KeyPress(*c, a);
    });
}

void FormWindow::keyReleaseEvent(QKeyEvent* e) {
    int code = KeyCode(e->key()), shift = ShiftMask(e->modifiers());
    ui::Control* c = alive(form_.focused) ? form_.focused : nullptr;
    // There is no form-level KeyUp: a release with no focused control sends nothing.
    if (c) send([c, code, shift] { if (c->events.KeyUp) c->events.KeyUp(*c, code, shift); });
}

bool FormWindow::eventFilter(QObject* watched, QEvent* e) {
    // Only the widgets bind marked carry a control; for any other object, or a control that left
    // the form, Qt's default filtering applies.
    auto* ctl = static_cast<ui::Control*>(watched->property("zorvanControl").value<void*>());
    if (!ctl || !alive(ctl)) return QWidget::eventFilter(watched, e);
    if (watched->property("zorvanViewport").toBool()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            auto* list = qobject_cast<QListWidget*>(static_cast<QWidget*>(watched)->parentWidget());
            auto* m = static_cast<QMouseEvent*>(e);
            // A double click on the list's empty area below its items sends DblClick; the event
            // still goes on to the list.
            if (list && !list->itemAt(m->position().toPoint()))
                send([ctl] { if (ctl->events.DblClick) ctl->events.DblClick(*ctl); });
        }
        return QWidget::eventFilter(watched, e);
    }
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        int code = KeyCode(k->key()), shift = ShiftMask(k->modifiers()), ascii = KeyAscii(k);
        // after starts as the character and is read once send returns; a KeyPress handler may
        // change it through the reference the lambda holds.
        int after = ascii;
        send([this, ctl, code, shift, ascii, &after] {
            // The window sees the keys of its text boxes and lists first (F1 hides the table
            // from inside the chat box too); it acts on function keys only.
            if (code >= 112 && code <= 123 && form_.events.KeyDown) form_.events.KeyDown(code, shift);
            if (ctl->events.KeyDown) ctl->events.KeyDown(*ctl, code, shift);
            if (ascii && ctl->events.KeyPress) ctl->events.KeyPress(*ctl, after);
        });
        // A handler that cleared the character swallows it.
        if (ascii && after == 0) return true;
        // A changed character is inserted in place of the typed one in a text box, and the
        // original key is swallowed; an unchanged one lets the widget handle the key as usual.
        // Example: a handler turning 'a' (97) into 'A' (65) inserts "A".
        if (ascii && after != ascii) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->insert(QString(QChar(after)));
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        // The model's focus and the applied focus move together, so the next sync does not move
        // focus back.
        form_.focused = ctl;
        applied_.focused = ctl;
        send([ctl] { if (ctl->events.GotFocus) ctl->events.GotFocus(*ctl); });
        return false;
    case QEvent::FocusOut:
        send([ctl] { if (ctl->events.LostFocus) ctl->events.LostFocus(*ctl); });
        return false;
    default: return QWidget::eventFilter(watched, e);
    }
}

bool FormWindow::event(QEvent* e) {
    // Graphical controls get their tooltips through the hit test; lists and text boxes have their
    // own through setToolTip. The event counts as handled either way.
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        ui::Control* c = hit(h->pos());
        if (c && !c->ToolTipText.empty()) QToolTip::showText(h->globalPos(), PlainTip(c->ToolTipText), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void FormWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        auto now = isMinimized() ? ui::WindowState::Minimised : ui::WindowState::Normal;
        // Only a change the window system made is news to the core.
        if (now != form_.windowState && applied_.state == form_.windowState && isVisible()) {
            // Accepted only when the model is not itself waiting to apply a state and the window
            // is visible; the model and the applied state change together, and the revision bump
            // makes the next sync a structural one.
            form_.windowState = now;
            applied_.state = now;
            ++form_.revision;
            send([this] { if (form_.events.Resize) form_.events.Resize(); });
        }
    } else if (e->type() == QEvent::ActivationChange) {
        // Activation gains and losses reach the form as Activate and Deactivate.
        if (isActiveWindow()) send([this] { if (form_.events.Activate) form_.events.Activate(); });
        else send([this] { if (form_.events.Deactivate) form_.events.Deactivate(); });
    }
}

void FormWindow::closeEvent(QCloseEvent* e) {
    // The core decides what closing does.
    e->ignore();
    // The window never closes itself: it sends Unload when the form handles it, or else hides the
    // form in the model, and the next sync hides the window.
    if (!deliver_) return;
    if (form_.events.Unload) send([this] { form_.events.Unload(); });
    else send([this] { form_.Hide(); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // Moves before the window is shown, and those of an off-screen window, do not change the
    // model.
    if (!deliver_ || !isVisible()) return;
    // The window moved (dragged by the user): the model follows, so that windows placed relative to
    // it land in the right spot.
    QPoint p = frameGeometry().topLeft();
    // Recording the new position as applied keeps syncWindow from moving the window back; the
    // model gets it at 15 twips a pixel, so 100 pixels become 1500.
    applied_.left = p.x();
    applied_.top = p.y();
    form_.Left = p.x() * 15;
    form_.Top = p.y() * 15;
}

// Uses a throwaway cache and a window with no deliver, so no event reaches the core; the window is
// never put on screen.
QImage RenderFormToImage(ui::Form& form, platform::Resources& resources) {
    PictureCache pictures(resources);
    FormWindow view(form, pictures, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.sync();
    // Ensures a size of at least 1x1 even when the form's size is zero; the grab includes the list
    // and text widgets.
    view.resize(std::max(1, form.Width / 15), std::max(1, form.Height / 15));
    return view.grab().toImage();
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(std::vector<ui::Form*>& forms, platform::Resources& resources, Deliver deliver)
    : forms_(forms), pictures_(resources), deliver_(std::move(deliver)) {}

Renderer::~Renderer() = default;

// Null for a form that has not been synced yet.
FormWindow* Renderer::window(const ui::Form& f) {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second.get();
}

void Renderer::sync() {
    if (syncing_) return;  // a handler run from inside a sync (a widget signal) syncs afterwards
    syncing_ = true;
    // Windows are created for new forms in list order and synced in that order.
    for (ui::Form* f : forms_) {
        auto& w = windows_[f];
        if (!w) w = std::make_unique<FormWindow>(*f, pictures_, deliver_);
        w->sync();
    }
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (std::find(forms_.begin(), forms_.end(), it->first) == forms_.end()) {
            it->second->hide();
            // release() hands the window to deleteLater, so it is deleted by the event loop rather
            // than at once, perhaps while one of its own handlers is still running.
            it->second.release()->deleteLater();
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    syncing_ = false;
}

}  // namespace zorvan::qt
