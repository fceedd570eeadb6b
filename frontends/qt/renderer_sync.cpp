// Window synchronisation: each form's window, its list and text box widgets and its dirty region
// brought in line with the model after every event, touching only what changed.
#include "renderer_detail.h"

#include "qt_platform.h"
#include "ui/webbrowser.h"
#include "webview.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zorvan::qt {

using namespace detail;

FormWindow::FormWindow(ui::Form& form, PictureCache& pictures, Deliver deliver)
    : QWidget(nullptr), form_(form), pictures_(pictures), deliver_(std::move(deliver)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

FormWindow::~FormWindow() = default;

void FormWindow::send(const std::function<void()>& fn) {
    if (deliver_) deliver_(fn);
}

bool FormWindow::alive(const ui::Control* c) const {
    return c && std::find(order_.begin(), order_.end(), c) != order_.end();
}

void FormWindow::sync() {
    syncWindow();
    // The form's change mark says whether any control (or the set of controls, their order, the
    // focus) changed since the last sync; an unchanged form costs nothing more.
    if (form_.changeSerial() != syncedSerial_ || form_.revision != applied_.revision) syncControls();
}

// The window itself follows the form: caption, flags, size, background, place, opacity, shape,
// visibility, then the raise and the move the core asked for. Each step acts only on a change.
void FormWindow::syncWindow() {
    syncCaption();
    syncFlags();
    syncSize();
    syncBackground();
    syncPlace();
    syncOpacity();
    syncShape();
    syncVisibility();
    syncRequests();
}

void FormWindow::syncCaption() {
    if (form_.Caption == applied_.caption) return;
    applied_.caption = form_.Caption;
    setWindowTitle(Q(form_.Caption));
}

// Frameless, always on top, never activated: setting the flags hides the window, so the next
// visibility step shows it again.
void FormWindow::syncFlags() {
    ui::Form& f = form_;
    auto& a = applied_;
    if (f.Topmost == a.topmost && f.Borderless == a.borderless && a.shown) return;
    Qt::WindowFlags flags = Qt::Window;
    if (f.Borderless) flags |= Qt::FramelessWindowHint;
    if (f.Topmost) flags |= Qt::WindowStaysOnTopHint;
    if (f.NoActivate) flags |= Qt::WindowDoesNotAcceptFocus;
    setAttribute(Qt::WA_ShowWithoutActivating, f.NoActivate);
    bool wasVisible = isVisible();
    setWindowFlags(flags);
    a.topmost = f.Topmost;
    a.borderless = f.Borderless;
    a.shown = true;
    if (wasVisible) a.visible = false;
}

void FormWindow::syncSize() {
    int w = static_cast<int>(std::lround(form_.Width / kTwips)), h = static_cast<int>(std::lround(form_.Height / kTwips));
    if (w == applied_.width && h == applied_.height) return;
    applied_.width = w;
    applied_.height = h;
    if (w > 0 && h > 0) resize(w, h);
    update();
}

void FormWindow::syncBackground() {
    if (form_.picture == applied_.picture && form_.BackColor == applied_.back) return;
    applied_.picture = form_.picture;
    applied_.back = form_.BackColor;
    update();
}

void FormWindow::syncPlace() {
    int l = static_cast<int>(std::lround(form_.Left / kTwips)), t = static_cast<int>(std::lround(form_.Top / kTwips));
    if (l == applied_.left && t == applied_.top) return;
    applied_.left = l;
    applied_.top = t;
    move(l, t);
}

void FormWindow::syncOpacity() {
    if (form_.Opacity == applied_.opacity) return;
    applied_.opacity = form_.Opacity;
    setWindowOpacity(std::clamp(form_.Opacity, 0, 255) / 255.0);
}

// The window's region (a shaped window); an empty shape is the whole window.
void FormWindow::syncShape() {
    const auto& shape = form_.shape;
    auto& a = applied_;
    bool same = a.shapeSet && a.shape.size() == shape.size() &&
                std::equal(a.shape.begin(), a.shape.end(), shape.begin(), [](const ui::Rect& x, const ui::Rect& y) {
                    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
                });
    if (same) return;
    a.shape = shape;
    a.shapeSet = true;
    if (shape.empty()) {
        clearMask();
        return;
    }
    QRegion region;
    for (const auto& r : shape) region += QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    setMask(region);
}

void FormWindow::syncVisibility() {
    ui::Form& f = form_;
    auto& a = applied_;
    if (f.Visible == a.visible && f.windowState == a.state) return;
    bool wasHidden = !a.visible;
    a.visible = f.Visible;
    a.state = f.windowState;
    if (!f.Visible) {
        hide();
    } else if (f.windowState == ui::WindowState::Minimised) {
        // Without a window manager nothing iconifies a window: it is then taken off the screen,
        // which is what iconifying does.
        if (deliver_ && WindowManagerPresent()) showMinimized();
        else hide();
    } else {
        showNormal();
        if (!wasHidden || deliver_) {
            raise();
            if (!f.NoActivate) activateWindow();
        }
    }
}

// A raise, and a move by the user's mouse (the system's own move where the window system has one).
void FormWindow::syncRequests() {
    ui::Form& f = form_;
    if (f.raiseRequested) {
        f.raiseRequested = false;
        if (isVisible()) {
            raise();
            if (!f.NoActivate) activateWindow();
        }
    }
    if (f.moveRequested) {
        f.moveRequested = false;
        bool system = windowHandle() && windowHandle()->startSystemMove();
        if (!system) startManualMove(QCursor::pos());
    }
}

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
        e->setProperty("zorvanControl", QVariant::fromValue<void*>(ctl));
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
        list->setFocusPolicy(Qt::ClickFocus);
        list->installEventFilter(this);
        list->setProperty("zorvanControl", QVariant::fromValue<void*>(ctl));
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
        list->viewport()->setProperty("zorvanViewport", true);
        b->widget = list;
    }
    return *b;
}

// A list or text box widget follows its control: place, enabled state, tool tip, content, style,
// visibility. The model's own updates are not reported back as user edits (`updating`).
void FormWindow::syncWidget(ui::Control& c, Bound& b, const QRect& r, bool visible) {
    QWidget* w = b.widget;
    if (w->geometry() != r) w->setGeometry(r);
    if (!b.styled || b.enabled != c.Enabled) w->setEnabled(c.Enabled);
    if (!b.styled || b.tip != c.ToolTipText.get()) w->setToolTip(c.ToolTipText.empty() ? QString() : PlainTip(c.ToolTipText));
    b.enabled = c.Enabled;
    b.tip = c.ToolTipText;
    b.updating = true;
    if (c.type() == ui::ControlType::TextBox) syncTextBox(static_cast<ui::TextBox&>(c), b);
    else syncListBox(static_cast<ui::ListBox&>(c), b);
    b.updating = false;
    if (w->isHidden() == visible) w->setVisible(visible);
}

void FormWindow::syncTextBox(ui::TextBox& tb, Bound& b) {
    auto* e = static_cast<QLineEdit*>(b.widget);
    if (tb.Text != b.text || e->text().toStdString() != tb.Text.get()) {
        e->setText(Q(tb.Text));
        e->setCursorPosition(std::clamp(tb.SelStart.get(), 0, static_cast<int>(e->text().size())));
        b.text = tb.Text;
    }
    if (!b.styled || b.maxLength != tb.MaxLength) e->setMaxLength(tb.MaxLength > 0 ? tb.MaxLength : 32767);
    if (!b.styled || b.locked != tb.Locked) e->setReadOnly(tb.Locked);
    b.maxLength = tb.MaxLength;
    b.locked = tb.Locked;
    restyle(b, tb.FontSize, tb.BackColor, tb.ForeColor);
}

// Items are plain text; a new item list resets the selection and the scroll position pushed.
void FormWindow::syncListBox(ui::ListBox& lb, Bound& b) {
    auto* list = static_cast<QListWidget*>(b.widget);
    if (lb.items != b.items) {
        list->clear();
        for (const auto& s : lb.items) list->addItem(Q(s));
        b.items = lb.items;
        b.listIndex = -2;
        b.topIndex = -2;
    }
    if (lb.ListIndex != b.listIndex) {
        list->setCurrentRow(lb.ListIndex);
        b.listIndex = lb.ListIndex;
    }
    if (lb.TopIndex != b.topIndex) {
        if (lb.TopIndex >= 0 && lb.TopIndex < list->count())
            list->scrollToItem(list->item(lb.TopIndex), QAbstractItemView::PositionAtTop);
        b.topIndex = lb.TopIndex;
    }
    restyle(b, lb.FontSize, lb.BackColor, lb.ForeColor);
}

// Font and palette are set only when they changed: setting either repaints the widget.
void FormWindow::restyle(Bound& b, double fontSize, ui::Rgb back, ui::Rgb fore) {
    QWidget* widget = b.widget;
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
}

// The controls follow the model. A change of the set of controls or of their order looks at every
// control again; otherwise only the controls whose change mark is newer than the last sync, and
// those inside a changed container. What changed becomes the dirty region, repainted once.
void FormWindow::syncControls() {
    SyncPass pass;
    pass.structure = form_.revision != applied_.revision;
    if (pass.structure) PaintOrder(form_, nullptr, pass.order);
    else pass.order = order_;
    for (std::size_t z = 0; z < pass.order.size(); ++z) syncControl(pass, *pass.order[z], z);
    if (pass.structure) adoptStructure(pass);
    applied_.revision = form_.revision;
    syncedSerial_ = form_.changeSerial();
    if (pressed_ && !alive(pressed_)) pressed_ = nullptr;
    if (!pass.dirty.isEmpty()) update(pass.dirty);
    syncFocus();
}

// One control, the z-th in paint order: its widget or live web view is placed, anything painted
// has its look compared with the last one.
void FormWindow::syncControl(SyncPass& pass, ui::Control& c, std::size_t z) {
    const bool isWidget = c.type() == ui::ControlType::ListBox || c.type() == ui::ControlType::TextBox;
    if (isWidget && pass.structure) pass.widgetOrder.push_back(bind(c).widget);
    if (!pass.structure && c.changeSerial() <= syncedSerial_ && !pass.insideChanged(c)) return;
    if (c.type() == ui::ControlType::PictureBox) pass.changedContainers.push_back(&c);
    Look k;
    k.rect = ControlRect(form_, c, pictures_);
    k.visible = EffectivelyVisible(c);
    if (isWidget) {
        syncWidget(c, bind(c), k.rect, k.visible);
        return;
    }
    if (syncLiveWebView(c, k)) return;
    k.z = z;
    describe(c, k);
    rememberLook(pass, c, std::move(k));
}

// A web view with a live page is the engine's widget, kept where the model says; one without
// is painted (a pane naming its address).
bool FormWindow::syncLiveWebView(ui::Control& c, Look& k) {
    if (c.type() != ui::ControlType::WebBrowser) return false;
    auto& web = static_cast<ui::WebBrowser&>(c);
    if (auto* view = dynamic_cast<QtWebView*>(web.view())) {
        view->setHost(this);
        view->setGeometry(k.rect.x(), k.rect.y(), k.rect.width(), k.rect.height());
        view->setVisible(k.visible);
        view->raise();
        return true;
    }
    k.caption = web.LocationURL();
    return false;
}

// What a painted control shows, by type, for the comparison with its last look.
void FormWindow::describe(const ui::Control& c, Look& k) {
    if (c.type() == ui::ControlType::Image) {
        auto& img = static_cast<const ui::Image&>(c);
        k.picture = img.picture;
        k.stretch = img.Stretch;
    } else if (c.type() == ui::ControlType::Label) {
        auto& l = static_cast<const ui::Label&>(c);
        k.rect = LabelTextRect(l, k.rect);
        k.caption = l.Caption;
        k.fore = l.ForeColor;
        k.back = l.BackColor;
        k.transparent = l.BackTransparent;
        k.bold = l.FontBold;
        k.fontSize = l.FontSize;
        k.align = static_cast<int>(l.alignment.get());
    } else if (c.type() == ui::ControlType::AniGif) {
        auto& v = static_cast<const ui::AniGif&>(c);
        k.shown = v.ShownSerial();
        k.paintedRects = {v.ScaleX(), v.ScaleY()};
    } else if (c.type() == ui::ControlType::PictureBox) {
        auto& b = static_cast<const ui::PictureBox&>(c);
        k.picture = b.picture;
        k.back = b.BackColor;
        k.paintedCount = b.painted.size();
        for (const auto& d : b.painted) {
            k.painted.push_back(d.picture);
            k.paintedRects.insert(k.paintedRects.end(), {d.x, d.y, d.w, d.h});
        }
    }
}

// A look that differs from the last one dirties where the control was and where it is now.
void FormWindow::rememberLook(SyncPass& pass, const ui::Control& c, Look k) {
    auto it = looks_.find(&c);
    if (it == looks_.end()) {
        if (k.visible) pass.dirty += k.rect;
    } else if (!(it->second == k)) {
        if (it->second.visible) pass.dirty += it->second.rect;
        if (k.visible) pass.dirty += k.rect;
    }
    if (pass.structure) pass.looks.emplace(&c, std::move(k));
    else looks_[&c] = std::move(k);
}

// After a change of the set of controls or their order: controls that left the form are repainted
// away and their widgets dropped, and the widgets are restacked in paint order (the last one on
// top) when that order changed.
void FormWindow::adoptStructure(SyncPass& pass) {
    for (auto& [ctl, k] : looks_)
        if (!pass.looks.count(ctl) && k.visible) pass.dirty += k.rect;
    for (auto it = bound_.begin(); it != bound_.end();) {
        if (std::find(pass.order.begin(), pass.order.end(), it->first) == pass.order.end()) {
            it->second->widget->hide();
            it->second->widget->deleteLater();
            it = bound_.erase(it);
        } else {
            ++it;
        }
    }
    looks_ = std::move(pass.looks);
    order_ = std::move(pass.order);
    if (pass.widgetOrder != widgetOrder_) {
        for (QWidget* w : pass.widgetOrder) w->raise();
        widgetOrder_ = std::move(pass.widgetOrder);
    }
}

// Focus asked for by the model: a SetFocus also brings the keyboard back to this window.
void FormWindow::syncFocus() {
    ui::Form& f = form_;
    if (f.focusRequests != applied_.focusRequests) {
        applied_.focusRequests = f.focusRequests;
        if (f.focused && alive(f.focused) && isVisible() && !isMinimized() && !f.NoActivate && !isActiveWindow())
            activateWindow();
        applied_.focused = nullptr;
    }
    if (f.focused != applied_.focused) {
        applied_.focused = f.focused;
        if (f.focused && alive(f.focused)) {
            auto b = bound_.find(f.focused);
            if (b != bound_.end()) b->second->widget->setFocus(Qt::OtherFocusReason);
            else setFocus(Qt::OtherFocusReason);
        }
    }
}

QImage RenderFormToImage(ui::Form& form, platform::Resources& resources) {
    PictureCache pictures(resources);
    FormWindow view(form, pictures, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.sync();
    view.resize(std::max(1, form.Width / 15), std::max(1, form.Height / 15));
    return view.grab().toImage();
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(std::vector<ui::Form*>& forms, platform::Resources& resources, Deliver deliver)
    : forms_(forms), pictures_(resources), deliver_(std::move(deliver)) {}

Renderer::~Renderer() = default;

FormWindow* Renderer::window(const ui::Form& f) {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second.get();
}

void Renderer::sync() {
    if (syncing_) return;  // a handler run from inside a sync (a widget signal) syncs afterwards
    syncing_ = true;
    for (ui::Form* f : forms_) {
        auto& w = windows_[f];
        if (!w) w = std::make_unique<FormWindow>(*f, pictures_, deliver_);
        w->sync();
    }
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (std::find(forms_.begin(), forms_.end(), it->first) == forms_.end()) {
            it->second->hide();
            it->second.release()->deleteLater();
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    syncing_ = false;
}

}  // namespace zorvan::qt
