/*
 * Keeps the control model's bookkeeping. A process-wide clock stamps the change marks of controls
 * and forms. Each Form keeps a back-to-front child list per container, which the z-order, focus
 * and removal calls edit while bumping the form's revision and mark. allControls and PaintOrder
 * walk those lists down from the form, descending only into picture boxes.
 */
#include "ui/controls.h"

#include <algorithm>

namespace zorvan::ui {

// Values outside the listed enumerators fall through the switch to "control".
const char* TypeName(ControlType t) {
    switch (t) {
        case ControlType::Image: return "image";
        case ControlType::Label: return "label";
        case ControlType::ListBox: return "list";
        case ControlType::TextBox: return "text";
        case ControlType::PictureBox: return "picture";
        case ControlType::AniGif: return "anigif";
        case ControlType::WebBrowser: return "web";
    }
    return "control";
}

namespace {
// One clock for every mark, so that a single serial per front-end tells old from new.
std::uint64_t gChangeClock = 0;
}  // namespace

// Every call advances the clock, even with no owner, so the next stamp anywhere is newer than all
// earlier ones. The form takes the same serial, so it is never older than its newest control.
void MarkChanged(Control* owner) {
    ++gChangeClock;
    if (!owner) return;
    owner->changeSerial_ = gChangeClock;
    if (owner->form_) owner->form_->changeSerial_ = gChangeClock;
}

// The pre-increment gives the form a fresh value, newer than every control mark made so far.
void Form::markChanged() { changeSerial_ = ++gChangeClock; }

// Any position other than 0 sends the control to the back; a control not on a form ignores the
// call.
void Control::ZOrder(int position) {
    if (!form_) return;
    if (position == 0) form_->bringToFront(*this);
    else form_->sendToBack(*this);
}

// The control's own mark is left alone; the change shows only in the form's revision, focus
// counter and mark.
void Control::SetFocus() {
    if (!form_) return;
    form_->focused = this;
    ++form_->focusRequests;
    ++form_->revision;
    form_->markChanged();
}

// Copies only geometry, visibility, enablement and tooltip; name, index, container and events are
// not touched here.
void Control::copyFrom(const Control& o) {
    Left = o.Left; Top = o.Top; Width = o.Width; Height = o.Height;
    Visible = o.Visible; Enabled = o.Enabled; ToolTipText = o.ToolTipText;
}

// The type's own fields are copied only when o really is an Image; a source of another type
// contributes only the base part.
void Image::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const Image*>(&o)) { picture = p->picture; Stretch = p->Stretch; }
}

void Label::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const Label*>(&o)) {
        Caption = p->Caption; ForeColor = p->ForeColor; BackColor = p->BackColor;
        BackTransparent = p->BackTransparent; FontSize = p->FontSize; FontBold = p->FontBold;
        FontName = p->FontName; alignment = p->alignment; WordWrap = p->WordWrap;
    }
}

void ListBox::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const ListBox*>(&o)) {
        ForeColor = p->ForeColor; BackColor = p->BackColor; FontSize = p->FontSize;
    }
}

void TextBox::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const TextBox*>(&o)) {
        ForeColor = p->ForeColor; BackColor = p->BackColor; FontSize = p->FontSize;
        MaxLength = p->MaxLength; Locked = p->Locked;
    }
}

void PictureBox::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const PictureBox*>(&o)) {
        picture = p->picture; ScalePixels = p->ScalePixels; BackColor = p->BackColor;
    }
}

std::vector<Control*>& Form::childList(Control* container) { return children_[container]; }

void Form::add(Control& c, std::string name, Control* container) {
    c.form_ = this;
    c.name_ = std::move(name);
    c.container_ = container;
    childList(container).push_back(&c);  // a new control comes in front
    ++revision;
    MarkChanged(&c);
}

// The static empty list lets a const lookup for a container with no children answer without
// inserting into the map, which childList would do.
const std::vector<Control*>& Form::children(Control* container) const {
    static const std::vector<Control*> kNone;
    auto it = children_.find(container);
    return it == children_.end() ? kNone : it->second;
}

// Depth first: each picture box is followed at once by its own children, so for [P, L] with P
// holding Q the result is P, Q, L.
std::vector<Control*> Form::allControls() const {
    std::vector<Control*> out;
    std::function<void(Control*)> walk = [&](Control* parent) {
        for (Control* c : children(parent)) {
            out.push_back(c);
            if (c->type() == ControlType::PictureBox) walk(c);
        }
    };
    walk(nullptr);
    return out;
}

// A linear search over allControls; the default index -1 matches controls never given an array
// index.
Control* Form::find(const std::string& name, int index) const {
    for (Control* c : allControls())
        if (c->name() == name && c->Index() == index) return c;
    return nullptr;
}

void Form::bringToFront(Control& c) {
    auto& list = childList(c.container_);
    if (!list.empty() && list.back() == &c) {
        // Already in front: the order stands, the request still counts.
        ++revision;
        markChanged();
        return;
    }
    // Searched from the front-most end: what is raised again was mostly raised a moment ago.
    auto rit = std::find(list.rbegin(), list.rend(), &c);
    if (rit == list.rend()) return;
    // std::next(rit).base() is the forward iterator to the same element, so for [A, B, C] raising
    // A leaves [B, C, A].
    list.erase(std::next(rit).base());
    list.push_back(&c);
    ++revision;
    markChanged();
}

void Form::sendToBack(Control& c) {
    auto& list = childList(c.container_);
    auto it = std::find(list.begin(), list.end(), &c);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin(), &c);
    ++revision;
    markChanged();
}

void Form::remove(Control& c) {
    auto& list = childList(c.container_);
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    // The control's own child list is dropped too, so controls inside a removed picture box are no
    // longer reached by allControls or PaintOrder.
    children_.erase(&c);
    if (focused == &c) focused = nullptr;
    ++revision;
    markChanged();
}

double UnitOf(const Control* container) {
    auto* box = dynamic_cast<const PictureBox*>(container);
    // A null or non-picture container, and a picture box with ScalePixels off, give
    // kTwipsPerPixel, which is 15.
    return (box && box->ScalePixels) ? 1.0 : kTwipsPerPixel;
}

bool EffectivelyVisible(const Control& c) {
    // Walks the container chain up to nullptr; the form's own Visible is not consulted.
    for (const Control* p = &c; p; p = p->container())
        if (!p->Visible) return false;
    return true;
}

bool IsWindowed(const Control& c) {
    switch (c.type()) {
    case ControlType::PictureBox:
    case ControlType::ListBox:
    case ControlType::TextBox:
    case ControlType::AniGif:
    case ControlType::WebBrowser: return true;
    default: return false;
    }
}

void PaintOrder(const Form& f, Control* container, std::vector<Control*>& out) {
    const auto& kids = f.children(container);
    // Two passes: layer 0 takes the graphical controls and layer 1 the windowed ones. Kids [P, L],
    // with P a picture box, come out as L, then P, then P's children.
    for (int layer = 0; layer < 2; ++layer)
        for (Control* c : kids) {
            if (IsWindowed(*c) != (layer == 1)) continue;
            out.push_back(c);
            if (c->type() == ControlType::PictureBox) PaintOrder(f, c, out);
        }
}

}  // namespace zorvan::ui
