/*
 * Turns the client's forms and their controls into a JSON screen dump, and rebuilds forms from
 * such a dump. DumpWriter walks each form and then each control in the order allControls gives.
 * For every control it writes the common properties and then the ones of its type, passing each
 * free text through Redacted so the given secrets appear as "***". The reading side parses the
 * text with json::Parse and, through ReadForm, ReadControl and ControlReader, creates owned
 * controls in a DumpedForm in the order they were written, with defaults for missing or mistyped
 * members. Files are written under a temporary name and renamed into place, and
 * RestoreAnimatedViews runs after ScreenFromDump to step animated views to their dumped frame.
 */
#include "shell/dump.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/client.h"
#include "platform/paths.h"

namespace zorvan {
namespace {

using json::Writer;

// Replaces every occurrence of each non-empty secret with "***", one secret at a time in the
// list's order. Each search resumes just past the inserted "***", so the replacement is never
// searched again. For example, secret "key" in "a-key-key" is found at 2, giving "a-***-key", and
// the next search from 5 finds it at 6, giving "a-***-***".
std::string Redacted(std::string s, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // An empty secret matches at every offset, so without this skip the loop would keep
        // inserting "***" without end.
        if (secret.empty()) continue;
        for (std::size_t at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 3))
            s.replace(at, secret.size(), "***");
    }
    return s;
}

// Formats a colour as "#rrggbb" in lower-case hex, the form ParseColour reads back; for example
// r=26, g=43, b=60 gives "#1a2b3c". The 8-byte buffer holds the 7 characters plus the terminating
// NUL.
std::string HexColour(ui::Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// Any alignment other than Right and Center is written as "left", which is also what the label
// reader picks for any name it does not recognise.
const char* AlignmentName(ui::Alignment a) {
    switch (a) {
        case ui::Alignment::Right: return "right";
        case ui::Alignment::Center: return "center";
        default: return "left";
    }
}

// Builds the dump text in w, one form object at a time; FormsDumpJson uses the public w directly
// for the enclosing document. secrets_ is a reference, so the vector passed in must outlive the
// writer.
class DumpWriter {
public:
    explicit DumpWriter(const std::vector<std::string>& secrets) : secrets_(secrets) {}
    Writer w;

    // Writes a string member after redaction; used for every free text that could hold a secret.
    void text(std::string_view key, const std::string& s) { w.key(key).value(Redacted(s, secrets_)); }

    // A picture is written as its GIF resource number when that is nonzero, else as "named:" plus
    // the redacted name, else as null when there is no picture. ParsePicture reverses each of
    // these three cases.
    void picture(std::string_view key, const ui::Picture& p) {
        w.key(key);
        if (p.gifId != 0) w.value(p.gifId);
        else if (!p.named.empty()) w.value("named:" + Redacted(p.named, secrets_));
        else w.null();
    }

    // Members go out in a fixed order with the controls last. The reader looks members up by key,
    // so only the order inside the controls array matters to it.
    void form(const ui::Form& f) {
        w.beginObject();
        text("name", f.name());
        text("caption", f.Caption);
        // Only Minimised is told apart; every other window state is written, and read back, as
        // normal.
        w.key("state").value(f.windowState == ui::WindowState::Minimised ? "minimised" : "normal");
        w.key("visible").value(f.Visible);
        w.key("left").value(f.Left);
        w.key("top").value(f.Top);
        w.key("width").value(f.Width);
        w.key("height").value(f.Height);
        w.key("opacity").value(f.Opacity);
        w.key("topmost").value(f.Topmost);
        w.key("borderless").value(f.Borderless);
        picture("picture", f.picture);
        w.key("back").value(HexColour(f.BackColor));
        // Each shape rectangle becomes a four-number array [left, top, right, bottom], the only
        // layout ReadForm accepts.
        w.key("shape").beginArray();
        for (const ui::Rect& r : f.shape) {
            w.beginArray();
            for (int v : {r.left, r.top, r.right, r.bottom}) w.value(v);
            w.endArray();
        }
        w.endArray();
        // Focus is written as a reference holding only the name and index, which ReadForm resolves
        // after all controls exist.
        w.key("focus");
        if (f.focused) controlRef(*f.focused);
        else w.null();
        w.key("controls").beginArray();
        // z is the control's position in allControls, counted from 0. The reader rebuilds controls
        // in array order rather than from this value.
        int z = 0;
        for (const ui::Control* c : f.allControls()) control(*c, z++);
        w.endArray();
        w.endObject();
    }

private:
    // A reference to a control: its name, plus its index when it is an array element (Index() >=
    // 0). ContainerOf and the focus lookup resolve it.
    void controlRef(const ui::Control& c) {
        w.beginObject();
        text("name", c.name());
        if (c.Index() >= 0) w.key("index").value(c.Index());
        w.endObject();
    }

    // Writes the properties every control has, then dispatches on type() to add the ones of its
    // kind. A type without a case gets only the common members.
    void control(const ui::Control& c, int z) {
        w.beginObject();
        text("name", c.name());
        if (c.Index() >= 0) w.key("index").value(c.Index());
        w.key("type").value(ui::TypeName(c.type()));
        // A control placed on the form itself gets null; a control inside another control gets a
        // reference to that control.
        w.key("container");
        if (c.container()) controlRef(*c.container());
        else w.null();
        w.key("left").value(c.Left);
        w.key("top").value(c.Top);
        w.key("width").value(c.Width);
        w.key("height").value(c.Height);
        w.key("visible").value(c.Visible);
        w.key("enabled").value(c.Enabled);
        w.key("z").value(z);
        text("tooltip", c.ToolTipText);
        switch (c.type()) {
            // Each static_cast relies on type() naming the concrete class of the control.
            case ui::ControlType::Image: image(static_cast<const ui::Image&>(c)); break;
            case ui::ControlType::Label: label(static_cast<const ui::Label&>(c)); break;
            case ui::ControlType::ListBox: list(static_cast<const ui::ListBox&>(c)); break;
            case ui::ControlType::TextBox: textBox(static_cast<const ui::TextBox&>(c)); break;
            case ui::ControlType::PictureBox: pictureBox(static_cast<const ui::PictureBox&>(c)); break;
            case ui::ControlType::AniGif: aniGif(static_cast<const ui::AniGif&>(c)); break;
            case ui::ControlType::WebBrowser: web(static_cast<const ui::WebBrowser&>(c)); break;
        }
        w.endObject();
    }

    // The properties of each kind of control, after the common ones.
    void image(const ui::Image& i) {
        picture("picture", i.picture);
        w.key("stretch").value(i.Stretch);
    }

    void label(const ui::Label& l) {
        text("caption", l.Caption);
        w.key("fore").value(HexColour(l.ForeColor));
        w.key("back").value(HexColour(l.BackColor));
        w.key("backTransparent").value(l.BackTransparent);
        w.key("fontSize").value(l.FontSize);
        w.key("bold").value(l.FontBold);
        text("fontName", l.FontName);
        w.key("align").value(AlignmentName(l.alignment));
        w.key("wordWrap").value(l.WordWrap);
    }

    void list(const ui::ListBox& l) {
        w.key("items").beginArray();
        // Items are redacted one by one and written as a plain array of strings.
        for (const std::string& item : l.items) w.value(Redacted(item, secrets_));
        w.endArray();
        w.key("listIndex").value(l.ListIndex);
        w.key("topIndex").value(l.TopIndex);
        w.key("fore").value(HexColour(l.ForeColor));
        w.key("back").value(HexColour(l.BackColor));
        w.key("fontSize").value(l.FontSize);
    }

    void textBox(const ui::TextBox& t) {
        text("text", t.Text);
        w.key("selStart").value(t.SelStart);
        w.key("maxLength").value(t.MaxLength);
        w.key("locked").value(t.Locked);
        w.key("fore").value(HexColour(t.ForeColor));
        w.key("back").value(HexColour(t.BackColor));
        w.key("fontSize").value(t.FontSize);
    }

    void pictureBox(const ui::PictureBox& p) {
        picture("picture", p.picture);
        w.key("scalePixels").value(p.ScalePixels);
        w.key("back").value(HexColour(p.BackColor));
        w.key("painted").beginArray();
        // Each painted entry keeps its picture and its x, y, w and h numbers, which the pictureBox
        // reader takes back in that order.
        for (const auto& painted : p.painted) {
            w.beginObject();
            picture("picture", painted.picture);
            w.key("x").value(painted.x);
            w.key("y").value(painted.y);
            w.key("w").value(painted.w);
            w.key("h").value(painted.h);
            w.endObject();
        }
        w.endArray();
    }

    // Only gif, frame, stretch and mirrored are read back by the reader; action, loops, frame
    // count and canvas size are written for reading only.
    void aniGif(const ui::AniGif& v) {
        w.key("gif").value(v.resourceId);
        w.key("frame").value(v.CurrentFrame());
        w.key("frames").value(v.FrameCount());
        w.key("action").value(v.Action());
        w.key("loops").value(v.loops());
        w.key("loopsRemaining").value(v.LoopsRemaining());
        w.key("stretch").value(v.Stretch());
        w.key("mirrored").value(v.Mirrored());
        w.key("canvasWidth").value(v.CanvasWidth());
        w.key("canvasHeight").value(v.CanvasHeight());
    }

    void web(const ui::WebBrowser& v) {
        text("url", v.LocationURL());
        w.key("state").value(ui::StateName(v.state()));
    }

    const std::vector<std::string>& secrets_;
};

// ---- reading a dump back ----

ui::Rgb ParseColour(const json::Value& o, std::string_view key, ui::Rgb fallback) {
    // Only the exact form "#rrggbb" is accepted; any other string, or a missing member, gives the
    // fallback. For example, "#1a2b3c" yields 26, 43 and 60.
    std::string s = o.string(key);
    if (s.size() != 7 || s[0] != '#') return fallback;
    unsigned r, g, b;
    if (std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3) return fallback;
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// Mirrors DumpWriter::picture: a number is a GIF resource id, and a string starting with "named:"
// gives the name after those 6 characters. Anything else, including null, gives no picture.
ui::Picture ParsePicture(const json::Value& o, std::string_view key) {
    const json::Value* v = o.find(key);
    if (!v) return {};
    if (v->isNumber()) return ui::Picture::Gif(static_cast<int>(v->num));
    if (v->isString() && v->str.rfind("named:", 0) == 0) return ui::Picture::Named(v->str.substr(6));
    return {};
}

// Reads a member as an int, falling back when it is missing, is not a number, or is outside the
// int range. Fractions truncate toward zero, so 2.7 gives 2, while 3e9 gives the fallback.
int IntOf(const json::Value& o, std::string_view key, int fallback) {
    double v = o.number(key, fallback);
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return fallback;
    return static_cast<int>(v);
}

// Creates a control of type T on the form. A negative index makes it a single control owned by
// f.singles; otherwise it becomes element index of the array called name, and that array is
// created on first use. A second element with the same name and index throws ParseError instead of
// replacing the first.
template <class T>
T& AddControl(DumpedForm& f, std::map<std::string, ui::ControlArray<T>>& arrays, const std::string& name,
              int index, ui::Control* container) {
    if (index < 0) {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        f.singles.push_back(std::move(owned));
        f.add(ref, name, container);
        return ref;
    }
    auto& arr = arrays[name];
    if (arr.exists(index)) throw json::ParseError("dump: control " + name + "(" + std::to_string(index) + ") twice");
    return f.addArrayElement(arr, name, index, container);
}

// The properties of each kind of control, read into a new control of the form.
struct ControlReader {
    // Holds references into the form and the JSON member, so a ControlReader must not outlive the
    // ReadControl call that builds it.
    DumpedForm& f;
    const json::Value& o;
    const std::string& name;
    int index;
    ui::Control* container;

    // Each method first adds the control, which sets its name, index and container. It then fills
    // the members of its kind, using the given fallback when a member is missing or has the wrong
    // type.
    ui::Control* image() {
        auto& i = AddControl(f, f.images, name, index, container);
        i.picture = ParsePicture(o, "picture");
        i.Stretch = o.boolean("stretch");
        return &i;
    }
    ui::Control* label() {
        auto& l = AddControl(f, f.labels, name, index, container);
        l.Caption = o.string("caption");
        l.ForeColor = ParseColour(o, "fore", ui::kBlack);
        l.BackColor = ParseColour(o, "back", ui::kWhite);
        // A label counts as transparent unless the dump says otherwise.
        l.BackTransparent = o.boolean("backTransparent", true);
        l.FontSize = o.number("fontSize", 9);
        l.FontBold = o.boolean("bold");
        // The font name falls back to the one the new label already has.
        l.FontName = o.string("fontName", l.FontName);
        std::string align = o.string("align");
        // Anything but "right" or "center", including a missing member, gives Left, matching
        // AlignmentName's default.
        l.alignment = align == "right" ? ui::Alignment::Right
                      : align == "center" ? ui::Alignment::Center : ui::Alignment::Left;
        l.WordWrap = o.boolean("wordWrap");
        return &l;
    }
    ui::Control* list() {
        auto& l = AddControl(f, f.lists, name, index, container);
        // Items that are not strings are skipped.
        if (const json::Value* items = o.find("items"); items && items->isArray())
            for (const json::Value& item : items->arr)
                if (item.isString()) l.AddItem(item.str);
        l.ListIndex = IntOf(o, "listIndex", -1);
        l.TopIndex = IntOf(o, "topIndex", 0);
        l.ForeColor = ParseColour(o, "fore", ui::kBlack);
        l.BackColor = ParseColour(o, "back", ui::kWhite);
        l.FontSize = o.number("fontSize", 9);
        return &l;
    }
    ui::Control* textBox() {
        auto& t = AddControl(f, f.texts, name, index, container);
        t.Text = o.string("text");
        t.SelStart = IntOf(o, "selStart", 0);
        t.MaxLength = IntOf(o, "maxLength", 0);
        t.Locked = o.boolean("locked");
        t.ForeColor = ParseColour(o, "fore", ui::kBlack);
        t.BackColor = ParseColour(o, "back", ui::kWhite);
        t.FontSize = o.number("fontSize", 9);
        return &t;
    }
    ui::Control* pictureBox() {
        auto& p = AddControl(f, f.pictures, name, index, container);
        p.picture = ParsePicture(o, "picture");
        // When these members are missing, ScalePixels defaults to true and the background to
        // black.
        p.ScalePixels = o.boolean("scalePixels", true);
        p.BackColor = ParseColour(o, "back", ui::kBlack);
        // Painted entries that are not objects are skipped.
        if (const json::Value* painted = o.find("painted"); painted && painted->isArray())
            for (const json::Value& pp : painted->arr)
                if (pp.isObject())
                    p.painted.push_back({ParsePicture(pp, "picture"), pp.number("x"), pp.number("y"),
                                         pp.number("w"), pp.number("h")});
        return &p;
    }
    ui::Control* aniGif() {
        auto& v = AddControl(f, f.anigifs, name, index, container);
        // Stretch and Mirrored are set through setter calls taking ints; missing members give 1
        // and 0.
        v.Stretch(IntOf(o, "stretch", 1));
        v.Mirrored(IntOf(o, "mirrored", 0));
        v.resourceId = IntOf(o, "gif", 0);
        // The frame is only recorded here. RestoreAnimatedViews steps the view to it later, once
        // the GIF resource can be loaded.
        f.anigifFrames[&v] = IntOf(o, "frame", 0);
        return &v;
    }
    ui::Control* web() {
        auto& v = AddControl(f, f.webs, name, index, container);
        // The URL and the state, which was written through StateName, are handed to Restore
        // together.
        v.Restore(o.string("url"), ui::StateFromName(o.string("state")));
        return &v;
    }
    // A control of the named type, or nullptr for a type this build does not know.
    ui::Control* read(const std::string& type) {
        if (type == "image") return image();
        if (type == "label") return label();
        if (type == "list") return list();
        if (type == "text") return textBox();
        if (type == "picture") return pictureBox();
        if (type == "anigif") return aniGif();
        if (type == "web") return web();
        return nullptr;
    }
};

// The container a control names: it must come before its children and be a picture box;
// otherwise the control is placed on the form.
ui::Control* ContainerOf(DumpedForm& f, const json::Value& o) {
    // The index member is read only when present. Without it, ci is -1, the same value AddControl
    // uses for a single control.
    const json::Value* ref = o.find("container");
    if (!ref || !ref->isObject()) return nullptr;
    int ci = ref->has("index") ? IntOf(*ref, "index", -1) : -1;
    ui::Control* container = f.find(ref->string("name"), ci);
    // A container that is not a picture box is dropped, so the control lands on the form.
    if (container && container->type() != ui::ControlType::PictureBox) return nullptr;
    return container;
}

// Resolves the container before the control is added, so only controls listed earlier can contain
// it, and a control never contains itself. An unknown type returns without adding a control. For
// any known type, geometry, visibility, enabled state and tooltip are set after the kind's own
// members.
void ReadControl(DumpedForm& f, const json::Value& o) {
    if (!o.isObject()) throw json::ParseError("dump: a control is not an object");
    const std::string name = o.string("name");
    const int index = o.has("index") ? IntOf(o, "index", -1) : -1;
    ControlReader reader{f, o, name, index, ContainerOf(f, o)};
    ui::Control* c = reader.read(o.string("type"));
    if (!c) return;
    c->Left = o.number("left");
    c->Top = o.number("top");
    c->Width = o.number("width");
    c->Height = o.number("height");
    // Visible and Enabled default to true when missing.
    c->Visible = o.boolean("visible", true);
    c->Enabled = o.boolean("enabled", true);
    c->ToolTipText = o.string("tooltip");
}

// When members are missing, a form defaults to hidden, at 0,0 with size 0, opacity 255, not
// topmost, borderless and with a black background. Controls are read in array order, so containers
// must come before their children. The focus reference is resolved last so that it can name any
// control.
std::unique_ptr<DumpedForm> ReadForm(const json::Value& o) {
    if (!o.isObject()) throw json::ParseError("dump: a form is not an object");
    auto f = std::make_unique<DumpedForm>(o.string("name"));
    f->Caption = o.string("caption");
    f->windowState = o.string("state") == "minimised" ? ui::WindowState::Minimised : ui::WindowState::Normal;
    f->Visible = o.boolean("visible");
    f->Left = IntOf(o, "left", 0);
    f->Top = IntOf(o, "top", 0);
    f->Width = IntOf(o, "width", 0);
    f->Height = IntOf(o, "height", 0);
    f->Opacity = IntOf(o, "opacity", 255);
    f->Topmost = o.boolean("topmost");
    f->Borderless = o.boolean("borderless", true);
    f->picture = ParsePicture(o, "picture");
    f->BackColor = ParseColour(o, "back", ui::kBlack);
    // A shape rectangle is kept only if it is an array of exactly four numbers; any other entry is
    // skipped.
    if (const json::Value* shape = o.find("shape"); shape && shape->isArray())
        for (const json::Value& r : shape->arr)
            if (r.isArray() && r.arr.size() == 4 && r.arr[0].isNumber() && r.arr[1].isNumber() &&
                r.arr[2].isNumber() && r.arr[3].isNumber())
                f->shape.push_back({static_cast<int>(r.arr[0].num), static_cast<int>(r.arr[1].num),
                                    static_cast<int>(r.arr[2].num), static_cast<int>(r.arr[3].num)});
    if (const json::Value* controls = o.find("controls"); controls && controls->isArray())
        for (const json::Value& c : controls->arr) ReadControl(*f, c);
    if (const json::Value* focus = o.find("focus"); focus && focus->isObject())
        f->focused = f->find(focus->string("name"), focus->has("index") ? IntOf(*focus, "index", -1) : -1);
    return f;
}

}  // namespace

// The top-level document is {"time": ..., "forms": [...]}, and null form pointers are skipped. The
// time goes out as a double, which AppendNumber prints as an integer while its magnitude is below
// 2^53.
std::string FormsDumpJson(const std::vector<ui::Form*>& forms, std::int64_t timeMs,
                          const std::vector<std::string>& secrets) {
    DumpWriter d(secrets);
    d.w.beginObject();
    d.w.key("time").value(static_cast<double>(timeMs));
    d.w.key("forms").beginArray();
    for (const ui::Form* f : forms)
        if (f) d.form(*f);
    d.w.endArray();
    d.w.endObject();
    return d.w.str();
}

std::string ScreenDumpJson(Client& c) {
    // The secrets vector is a temporary that lives until FormsDumpJson returns, which covers the
    // whole life of the DumpWriter that references it.
    return FormsDumpJson(c.forms, c.os.loop.nowMs(), {c.login.g_LoginKey, c.login.g_ProxyPassword});
}

// For example, n=3 with ZORVAN_DUMP_DIR unset gives the program folder joined with
// "zorvan-dump-3.json". The path is joined as a filesystem path and returned as UTF-8.
std::string ScreenDumpPath(Client& c, long n) {
    std::string dir = c.os.system.getEnv("ZORVAN_DUMP_DIR");
    if (dir.empty()) dir = c.os.system.programDir();
    return platform::Utf8Path(platform::FsPath(dir) / ("zorvan-dump-" + std::to_string(n) + ".json"));
}

void WriteScreenDump(Client& c, long n) {
    namespace fs = std::filesystem;
    const fs::path target = platform::FsPath(ScreenDumpPath(c, n));
    // serial grows with every call in the process, so each attempt writes under a fresh temporary
    // name, such as .tmp1 and then .tmp2, even when n repeats.
    static unsigned serial = 0;
    fs::path temp = target;
    temp += ".tmp" + std::to_string(++serial);
    std::string why;
    try {
        // The document is built inside the try, so an exception while building it is traced in the
        // same way as a file error.
        std::string doc = ScreenDumpJson(c);
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(doc.data(), static_cast<std::streamsize>(doc.size()));
            // The stream is closed before it is tested, so a failed final flush also counts as a
            // write error.
            out.close();
            if (!out) why = "cannot write " + platform::Utf8Path(temp);
        }
        if (why.empty()) {
            std::error_code ec;
            // The temporary file sits beside the target, so rename puts the complete file in place
            // in one step and replaces an older dump with the same number.
            fs::rename(temp, target, ec);
            if (ec) why = "cannot rename to " + platform::Utf8Path(target) + ": " + ec.message();
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    // On any failure the temporary file is removed, with errors ignored because it may not exist,
    // and the reason is traced. Success is traced only when tracing is on, and nothing is thrown
    // to the caller.
    if (!why.empty()) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        c.os.system.trace("dump " + std::to_string(n) + " failed: " + why);
    } else if (c.os.system.tracing()) {
        c.os.system.trace("dump " + std::to_string(n) + " written to " + platform::Utf8Path(target));
    }
}

DumpedScreen ScreenFromDump(const std::string& jsonText) {
    // json::Parse throws ParseError on malformed text. ReadForm and ReadControl also throw it on a
    // form or control that is not an object, and AddControl throws it on a repeated array element.
    json::Value doc = json::Parse(jsonText);
    if (!doc.isObject()) throw json::ParseError("dump: the document is not an object");
    DumpedScreen s;
    s.timeMs = static_cast<std::int64_t>(doc.number("time"));
    const json::Value* forms = doc.find("forms");
    if (!forms || !forms->isArray()) throw json::ParseError("dump: no forms");
    // One bad form aborts the whole read; forms are never skipped.
    for (const json::Value& f : forms->arr) s.forms.push_back(ReadForm(f));
    return s;
}

// For each animated view with a positive resource id and a positive recorded frame, loads the GIF
// and steps the view to that frame. Any other view is left as ScreenFromDump built it.
void RestoreAnimatedViews(DumpedScreen& screen, platform::Resources& resources) {
    for (auto& form : screen.forms)
        for (auto& [view, frame] : form->anigifFrames) {
            if (view->resourceId <= 0 || frame <= 0) continue;
            // No event loop: the view decodes at once and never plays; stepping composes the frames
            // up to the one that showed.
            view->DelayAnimation(2);
            // The dumped width and height are saved before loading and put back after it, with
            // Resized called, so the view keeps its dumped size whatever the loaded GIF's
            // dimensions.
            const double w = view->Width, h = view->Height;
            view->LoadAnimatedGIF_Array(resources.gif(view->resourceId));
            view->Width = w;
            view->Height = h;
            view->Resized();
            // Takes frame - 1 steps, capped by FrameCount. For example, frame 4 of a 10-frame GIF
            // gives 3 steps, and frame 20 of the same GIF gives 9.
            for (int i = 1; i < frame && i < view->FrameCount(); ++i) view->Action(3);
        }
}

}  // namespace zorvan
