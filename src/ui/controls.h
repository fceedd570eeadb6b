// The control model: plain objects with the properties the client reads and writes, in the units
// of their container (twips on a form, pixels inside a pixel picture box such as Pic1).
// A front-end renders them and turns input into the events below; the core never sees a toolkit.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <type_traits>
#include <utility>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::ui {

class Form;
class Control;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// A picture: a GIF resource id, or a named design-time picture; both empty means no picture.
struct Picture {
    int gifId = 0;
    std::string named;
    bool empty() const { return gifId == 0 && named.empty(); }
    static Picture Gif(int id) { return {id, {}}; }
    static Picture Named(std::string n) { return {0, std::move(n)}; }
    friend bool operator==(const Picture&, const Picture&) = default;
};


// Sets the change mark of a control and of its form (a property of the control was given a new
// value). The front-end syncs and repaints only what carries a newer mark than its last sync.
void MarkChanged(Control* owner);

// A property of a control: reads as its value, and an assignment of a different value sets the
// control's change mark. In-place changes of a list or a string go through the members below,
// which mark the control too.
template <class T>
class Prop {
public:
    Prop(Control* owner, T value = T()) : owner_(owner), value_(std::move(value)) {}
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop& o) { return *this = o.value_; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Prop> && std::is_assignable_v<T&, U &&>)
    Prop& operator=(U&& v) {
        if constexpr (requires { value_ == v; }) {
            if (value_ == v) return *this;
        }
        value_ = std::forward<U>(v);
        MarkChanged(owner_);
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }
    // The value to change in place; the control counts as changed.
    T& edit() {
        MarkChanged(owner_);
        return value_;
    }

    Prop& operator=(const T& v) { return operator= <const T&>(v); }

    // Strings and lists.
    bool empty() const requires requires(const T& v) { v.empty(); } { return value_.empty(); }
    auto size() const requires requires(const T& v) { v.size(); } { return value_.size(); }
    decltype(auto) operator[](std::size_t i) const requires requires(const T& v) { v[i]; } { return value_[i]; }
    decltype(auto) front() const requires requires(const T& v) { v.front(); } { return value_.front(); }
    decltype(auto) back() const requires requires(const T& v) { v.back(); } { return value_.back(); }
    auto begin() const requires requires(const T& v) { v.begin(); } { return value_.begin(); }
    auto end() const requires requires(const T& v) { v.end(); } { return value_.end(); }
    void clear() requires requires(T& v) { v.clear(); } {
        if (value_.empty()) return;
        value_.clear();
        MarkChanged(owner_);
    }
    template <class V = T> void push_back(typename V::value_type v) { edit().push_back(std::move(v)); }
    template <class... A> void assign(A&&... a) { edit().assign(std::forward<A>(a)...); }
    template <class... A> void resize(A&&... a) { edit().resize(std::forward<A>(a)...); }

    // Numbers and strings.
    template <class U> Prop& operator+=(const U& v) { return *this = value_ + v; }
    template <class U> Prop& operator-=(const U& v) { return *this = value_ - v; }
    Prop& operator++() { return *this = value_ + 1; }
    Prop& operator--() { return *this = value_ - 1; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Prop>)
    friend auto operator+(const Prop& a, const U& b) -> decltype(std::declval<const T&>() + b) { return a.get() + b; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Prop>)
    friend auto operator+(const U& a, const Prop& b) -> decltype(a + std::declval<const T&>()) { return a + b.get(); }

    friend bool operator==(const Prop& a, const Prop& b) { return a.value_ == b.value_; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Prop>)
    friend bool operator==(const Prop& a, const U& b) { return a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& os, const Prop& p)
        requires requires(std::ostream& o, const T& v) { o << v; }
    {
        return os << p.value_;
    }

private:
    Control* owner_;
    T value_;
};

enum class MouseButton { Left = 1, Right = 2, Middle = 4 };

struct MouseEvent {
    int button = 1;  // 1 left, 2 right, 4 middle
    int shift = 0;   // 1 shift, 2 ctrl, 4 alt
    double x = 0, y = 0;  // in the control's container units, relative to the control
};

enum class ControlType { Image, Label, ListBox, TextBox, PictureBox, AniGif, WebBrowser };

const char* TypeName(ControlType t);

// Event handlers; each receives the control, so handlers of a control array read its Index.
struct ControlEvents {
    std::function<void(Control&, const MouseEvent&)> MouseDown, MouseUp, MouseMove;
    std::function<void(Control&)> Click, DblClick, GotFocus, LostFocus, Change;
    std::function<void(Control&, int keyCode, int shift)> KeyDown, KeyUp;
    std::function<void(Control&, int& keyAscii)> KeyPress;
};

class Control {
public:
    explicit Control(ControlType type) : type_(type) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Prop<double> Left{this}, Top{this}, Width{this}, Height{this};
    Prop<bool> Visible{this, true}, Enabled{this, true};
    Prop<std::string> ToolTipText{this};
    ControlEvents events;

    ControlType type() const { return type_; }
    const std::string& name() const { return name_; }
    int Index() const { return index_; }  // -1 for a single control
    Form* form() const { return form_; }
    Control* container() const { return container_; }

    void Move(double left, double top) { Left = left; Top = top; }
    // The change mark: a serial newer than the one a front-end last synced means "look again".
    std::uint64_t changeSerial() const { return changeSerial_; }
    void Move(double left, double top, double width, double height) {
        Left = left; Top = top; Width = width; Height = height;
    }
    // 0: bring to front of its container; 1: send to back.
    void ZOrder(int position = 0);
    void SetFocus();

    // Copies the visual properties of another control of the same type (control-array Load).
    virtual void copyFrom(const Control& o);

private:
    friend class Form;
    friend void MarkChanged(Control* owner);
    std::uint64_t changeSerial_ = 0;
    ControlType type_;
    std::string name_;
    int index_ = -1;
    Form* form_ = nullptr;
    Control* container_ = nullptr;
};

class Image : public Control {
public:
    Image() : Control(ControlType::Image) {}
    Prop<Picture> picture{this};
    Prop<bool> Stretch{this, false};
    void copyFrom(const Control& o) override;
};

enum class Alignment { Left = 0, Right = 1, Center = 2 };

class Label : public Control {
public:
    Label() : Control(ControlType::Label) {}
    Prop<std::string> Caption{this};  // plain text, never interpreted
    Prop<Rgb> ForeColor{this, kBlack};
    Prop<Rgb> BackColor{this, kWhite};
    Prop<bool> BackTransparent{this, true};
    Prop<double> FontSize{this, 9};
    Prop<bool> FontBold{this, false};
    Prop<std::string> FontName{this, "宋体"};
    Prop<Alignment> alignment{this, Alignment::Left};
    Prop<bool> WordWrap{this, false};
    void copyFrom(const Control& o) override;
};

class ListBox : public Control {
public:
    ListBox() : Control(ControlType::ListBox) {}
    Prop<std::vector<std::string>> items{this};
    Prop<int> ListIndex{this, -1};
    Prop<int> TopIndex{this, 0};
    Prop<Rgb> ForeColor{this, kBlack};
    Prop<Rgb> BackColor{this, kWhite};
    Prop<double> FontSize{this, 9};
    void AddItem(std::string text) { items.push_back(std::move(text)); }
    void Clear() { items.clear(); ListIndex = -1; TopIndex = 0; }
    int ListCount() const { return static_cast<int>(items.size()); }
    void copyFrom(const Control& o) override;
};

class TextBox : public Control {
public:
    TextBox() : Control(ControlType::TextBox) {}
    Prop<std::string> Text{this};
    Prop<int> SelStart{this, 0};
    Prop<int> MaxLength{this, 0};  // 0 = no limit
    Prop<bool> Locked{this, false};
    Prop<Rgb> ForeColor{this, kBlack};
    Prop<Rgb> BackColor{this, kWhite};
    Prop<double> FontSize{this, 9};
    void copyFrom(const Control& o) override;
};

// A picture box is also a container; ScalePixels says whether its children use pixels.
class PictureBox : public Control {
public:
    PictureBox() : Control(ControlType::PictureBox) {}
    Prop<Picture> picture{this};
    // Pictures painted into the box at run time (PaintPicture), drawn over its own picture.
    struct Painted {
        Picture picture;
        double x, y, w, h;
        friend bool operator==(const Painted&, const Painted&) = default;
    };
    Prop<std::vector<Painted>> painted{this};
    Prop<bool> ScalePixels{this, true};
    Prop<Rgb> BackColor{this, kBlack};
    void copyFrom(const Control& o) override;
};

// A control array (cardImage0(0..32)): element 0 usually exists at design time, others are loaded.
template <class T>
class ControlArray {
public:
    T& operator[](int index) {
        if (T* p = indexed(index)) return *p;
        auto it = items_.find(index);
        if (it == items_.end()) throw std::out_of_range("control array " + name_ + " has no element " + std::to_string(index));
        return *it->second;
    }
    const T& operator[](int index) const {
        if (const T* p = indexed(index)) return *p;
        auto it = items_.find(index);
        if (it == items_.end()) throw std::out_of_range("control array " + name_ + " has no element " + std::to_string(index));
        return *it->second;
    }
    bool exists(int index) const { return items_.count(index) != 0; }
    int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
    int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
    std::size_t size() const { return items_.size(); }
    // Creates element `index` as a copy of the lowest element (hidden, in front), like a run-time Load.
    // Loading an existing element is a no-op.
    T& Load(int index);
    void Unload(int index);
    template <class F> void forEach(F&& f) { for (auto& [i, c] : items_) f(*c); }

private:
    friend class Form;
    // Elements 0 to 1023 are also found by position (the table looks up its cards on every move).
    static constexpr int kIndexed = 1024;
    T* indexed(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < byIndex_.size() ? byIndex_[static_cast<std::size_t>(index)] : nullptr;
    }
    void setIndexed(int index, T* element) {
        if (index < 0 || index >= kIndexed) return;
        if (static_cast<std::size_t>(index) >= byIndex_.size()) byIndex_.resize(static_cast<std::size_t>(index) + 1, nullptr);
        byIndex_[static_cast<std::size_t>(index)] = element;
    }
    std::string name_;
    Form* form_ = nullptr;
    Control* container_ = nullptr;
    std::map<int, std::unique_ptr<T>> items_;
    std::vector<T*> byIndex_;
};

enum class WindowState { Normal = 0, Minimised = 1 };

struct Rect { int left, top, right, bottom; };

struct FormEvents {
    std::function<void()> Load, Activate, Deactivate, Resize, Unload;
    std::function<void(int keyCode, int shift)> KeyDown;
    std::function<void(const MouseEvent&)> MouseDown, MouseUp, MouseMove;
};

// Forms and the controls on them measure in twips: kTwipsPerPixel of them make a pixel.
inline constexpr int kTwipsPerPixel = 15;

// A top-level window. Position and size in twips (kTwipsPerPixel a pixel).
class Form {
public:
    explicit Form(std::string name) : name_(std::move(name)) {}
    virtual ~Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    std::string Caption;
    WindowState windowState = WindowState::Normal;
    bool Visible = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // twips
    int Opacity = 255;
    bool Topmost = false;
    bool Borderless = true;
    std::vector<Rect> shape;  // window region in pixels; empty = the whole window
    Picture picture;          // background picture
    Rgb BackColor = kBlack;
    FormEvents events;
    Control* focused = nullptr;
    // Window-manager actions the core asked for; the front-end carries them out and clears them.
    bool raiseRequested = false;  // bring the window above the other windows
    bool moveRequested = false;   // let the user move the window with the mouse (system command 61458)
    // The window never takes the keyboard (shown, raised or clicked), like a tool tip.
    bool NoActivate = false;
    // Counts SetFocus calls on the form's controls: each one brings the keyboard to the form's window.
    std::uint64_t focusRequests = 0;
    // Set when the core asked for a change the front-end must act on (focus, z-order).
    std::uint64_t revision = 0;
    // The form's change mark: the newest of its controls' marks, also set by a change of its set of
    // controls, their order or the focus. A front-end whose last sync saw this serial has nothing
    // to do for the form's controls.
    std::uint64_t changeSerial() const { return changeSerial_; }
    void markChanged();

    const std::string& name() const { return name_; }
    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    void Move(int left, int top) { Left = left; Top = top; }
    void Move(int left, int top, int width, int height) { Left = left; Top = top; Width = width; Height = height; }

    // Registers a control (member of the form's struct) under its name, inside a container or the form.
    void add(Control& c, std::string name, Control* container = nullptr);
    template <class T>
    T& addArrayElement(ControlArray<T>& arr, std::string name, int index, Control* container = nullptr);

    // Children of a container (nullptr: the form itself), back to front.
    const std::vector<Control*>& children(Control* container = nullptr) const;
    // Every control of the form, container first, then its children (drawing order).
    std::vector<Control*> allControls() const;
    Control* find(const std::string& name, int index = -1) const;

    void bringToFront(Control& c);
    void sendToBack(Control& c);
    void remove(Control& c);

private:
    friend void MarkChanged(Control* owner);
    std::vector<Control*>& childList(Control* container);
    std::uint64_t changeSerial_ = 0;
    std::string name_;
    std::map<Control*, std::vector<Control*>> children_;
};

// How many of a container's units make a pixel: twips on the form and in a picture box in twips,
// 1 in a picture box that scales in pixels.
double UnitOf(const Control* container);
// A control and every container up to the form are visible.
bool EffectivelyVisible(const Control& c);
// Windowed controls (picture boxes, lists, text boxes, animations, browsers) lie above the graphical
// ones (images, labels) of the same container; within each layer the model's z-order holds.
bool IsWindowed(const Control& c);
// The controls of a container (null: the form) in the order they are painted, each picture box
// followed by its own controls.
void PaintOrder(const Form& f, Control* container, std::vector<Control*>& out);

template <class T>
T& ControlArray<T>::Load(int index) {
    if (auto it = items_.find(index); it != items_.end()) return *it->second;
    if (!form_) throw std::logic_error("control array " + name_ + " is not on a form");
    auto c = std::make_unique<T>();
    T& ref = *c;
    if (!items_.empty()) {
        const T& proto = *items_.begin()->second;
        ref.copyFrom(proto);
        ref.events = proto.events;
        ref.Visible = false;
    }
    items_[index] = std::move(c);
    setIndexed(index, &ref);
    form_->addArrayElement(*this, name_, index, container_);
    return ref;
}

template <class T>
void ControlArray<T>::Unload(int index) {
    auto it = items_.find(index);
    if (it == items_.end()) return;
    if (form_) form_->remove(*it->second);
    setIndexed(index, nullptr);
    items_.erase(it);
}

template <class T>
T& Form::addArrayElement(ControlArray<T>& arr, std::string name, int index, Control* container) {
    if (!arr.form_) { arr.form_ = this; arr.name_ = name; arr.container_ = container; }
    auto it = arr.items_.find(index);
    if (it == arr.items_.end()) it = arr.items_.emplace(index, std::make_unique<T>()).first;
    T& c = *it->second;
    arr.setIndexed(index, &c);
    if (c.form_ == nullptr) {
        add(c, std::move(name), container);
        c.index_ = index;
    }
    return c;
}

// Places a window in the middle of another (a dialog over the main window).
inline void CentreOver(Form& f, const Form& owner) {
    f.Move(owner.Left + (owner.Width - f.Width) / 2, owner.Top + (owner.Height - f.Height) / 2);
}

}  // namespace zorvan::ui
