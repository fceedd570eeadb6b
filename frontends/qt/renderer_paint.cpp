// Painting: decoded pictures, where controls lie, and a form's canvas drawn in z-order (images,
// labels, picture boxes, animated views, stand-ins for web views), only where the clip reaches.
#include "renderer_detail.h"

#include "ui/picture_store.h"
#include "ui/webbrowser.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zorvan::qt {
namespace {

}  // namespace

namespace detail {

QColor ToQt(ui::Rgb c) { return QColor(c.r, c.g, c.b); }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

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

QRect LabelTextRect(const ui::Label& l, QRect r) {
    if (r.width() > 0 && r.height() > 0) return r;
    // A label without a size shows its text at the text's own size.
    QFontMetrics fm(FontFor(l.FontName, l.FontSize, l.FontBold));
    QRect b = fm.boundingRect(QRect(0, 0, r.width() > 0 ? r.width() : 4000, 4000),
                              r.width() > 0 ? Qt::TextWordWrap : 0, Q(l.Caption));
    return QRect(r.topLeft(), QSize(r.width() > 0 ? r.width() : b.width() + 1, r.height() > 0 ? r.height() : b.height()));
}

QString PlainTip(const std::string& s) { return "<qt>" + Q(s).toHtmlEscaped() + "</qt>"; }

}  // namespace detail

using namespace detail;

namespace {



void PaintPicture(QPainter& p, PictureCache& pics, const ui::Picture& pic, const QRect& r, bool stretch) {
    const QImage* img = pics.get(pic);
    if (!img) return;
    if (stretch) p.drawImage(r, *img);
    else p.drawImage(r.topLeft(), *img);
}

void PaintLabel(QPainter& p, const ui::Label& l, QRect r) {
    r = LabelTextRect(l, r);
    if (!l.BackTransparent) p.fillRect(r, ToQt(l.BackColor));
    if (l.Caption.empty()) return;
    p.setFont(FontFor(l.FontName, l.FontSize, l.FontBold));
    p.setPen(ToQt(l.ForeColor));
    int align = l.alignment == ui::Alignment::Right ? Qt::AlignRight
                : l.alignment == ui::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    // Painted text is never interpreted: a caption shows exactly its characters.
    p.drawText(r, align | Qt::AlignTop | Qt::TextWordWrap, Q(l.Caption));
}

// A picture box: its colour, its picture, then what was painted on it, all inside its rectangle.
void PaintPictureBox(QPainter& p, const ui::PictureBox& b, const QRect& r, PictureCache& pics) {
    p.fillRect(r, ToQt(b.BackColor));
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    PaintPicture(p, pics, b.picture, r, false);
    const double unit = b.ScalePixels ? 1.0 : kTwips;
    for (const auto& d : b.painted) {
        QRect dr(r.left() + static_cast<int>(std::lround(d.x / unit)), r.top() + static_cast<int>(std::lround(d.y / unit)),
                 static_cast<int>(std::lround(d.w / unit)), static_cast<int>(std::lround(d.h / unit)));
        PaintPicture(p, pics, d.picture, dr, dr.width() > 0 && dr.height() > 0);
    }
    p.restore();
}

// The view composed the picture; it only needs painting at its scale. Transparent parts show what
// lies behind the view.
void PaintAnimatedView(QPainter& p, const ui::AniGif& v, const QRect& r) {
    const auto& px = v.Shown();
    const int cw = v.CanvasWidth(), ch = v.CanvasHeight();
    if (px.empty() || cw <= 0 || ch <= 0 || px.size() < static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch))
        return;
    QImage img(reinterpret_cast<const uchar*>(px.data()), cw, ch, cw * 4, QImage::Format_ARGB32);
    QRect target(r.topLeft(), QSize(static_cast<int>(std::lround(cw * v.ScaleX())),
                                    static_cast<int>(std::lround(ch * v.ScaleY()))));
    if (target.isEmpty()) return;
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    const bool scaled = target.size() != QSize(cw, ch);
    p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    p.drawImage(target, img);
    p.restore();
}

// A live view is the engine's own widget; what is painted stands for a page the engine does not
// show (a screen dump's view): a white pane naming its address.
void PaintWebStandIn(QPainter& p, const ui::WebBrowser& v, const QRect& r) {
    if (v.view() || r.isEmpty()) return;
    p.fillRect(r, Qt::white);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(FontFor("", 9, false));
    p.setPen(Qt::black);
    const QRect text = r.adjusted(4, 4, -4, -4);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
               p.fontMetrics().elidedText(Q(v.LocationURL()), Qt::ElideRight, text.width() * 3));
}

void PaintControl(QPainter& p, const ui::Form& f, ui::Control& c, PictureCache& pics) {
    const QRect r = ControlRect(f, c, pics);
    switch (c.type()) {
    case ui::ControlType::Image: {
        auto& img = static_cast<ui::Image&>(c);
        PaintPicture(p, pics, img.picture, r, img.Stretch);
        break;
    }
    case ui::ControlType::Label: PaintLabel(p, static_cast<const ui::Label&>(c), r); break;
    case ui::ControlType::PictureBox: PaintPictureBox(p, static_cast<const ui::PictureBox&>(c), r, pics); break;
    case ui::ControlType::AniGif: PaintAnimatedView(p, static_cast<const ui::AniGif&>(c), r); break;
    case ui::ControlType::WebBrowser: PaintWebStandIn(p, static_cast<const ui::WebBrowser&>(c), r); break;
    default: break;  // lists and text boxes are widgets
    }
}

}  // namespace

const QImage* PictureCache::get(const ui::Picture& p) {
    auto decode = [](std::span<const std::uint8_t> b) -> std::optional<QImage> {
        if (b.empty()) return std::nullopt;
        QImage img = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()),
                                                              static_cast<qsizetype>(b.size())), "GIF");
        if (img.isNull()) return std::nullopt;
        return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    if (p.gifId > 0) {
        auto it = byId_.find(p.gifId);
        if (it == byId_.end()) it = byId_.emplace(p.gifId, decode(resources_.gif(p.gifId))).first;
        return it->second ? &*it->second : nullptr;
    }
    if (!p.named.empty()) {
        auto it = byName_.find(p.named);
        if (it == byName_.end()) {
            auto bytes = p.named.rfind(ui::kStoredPicturePrefix, 0) == 0 ? ui::StoredPicture(p.named)
                                                                          : resources_.named(p.named);
            it = byName_.emplace(p.named, decode(bytes)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
    return nullptr;
}

QRect ControlRect(const ui::Form& form, const ui::Control& c, PictureCache& pictures) {
    const double unit = UnitOf(c.container());
    QPoint origin(0, 0);
    if (c.container()) origin = ControlRect(form, *c.container(), pictures).topLeft();
    int x = origin.x() + static_cast<int>(std::lround(c.Left / unit));
    int y = origin.y() + static_cast<int>(std::lround(c.Top / unit));
    int w = static_cast<int>(std::lround(c.Width / unit)), h = static_cast<int>(std::lround(c.Height / unit));
    if (c.type() == ui::ControlType::Image) {
        auto& img = static_cast<const ui::Image&>(c);
        if (!img.Stretch)
            if (const QImage* pic = pictures.get(img.picture)) { w = pic->width(); h = pic->height(); }
    }
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

namespace {

// The form's own background under the clip: its colour, then its picture.
void PaintBackground(QPainter& p, const ui::Form& form, PictureCache& pictures, const QRect& clip) {
    p.fillRect(clip, ToQt(form.BackColor));
    if (const QImage* bg = pictures.get(form.picture)) p.drawImage(QPoint(0, 0), *bg);
}

// One control, shown only inside its container.
void PaintInsideContainer(QPainter& p, const ui::Form& form, ui::Control& c, PictureCache& pictures) {
    const bool clipped = c.container() != nullptr;
    if (clipped) {
        p.save();
        p.setClipRect(ControlRect(form, *c.container(), pictures), Qt::IntersectClip);
    }
    PaintControl(p, form, c, pictures);
    if (clipped) p.restore();
}

}  // namespace

void PaintForm(QPainter& p, const ui::Form& form, PictureCache& pictures, const QRect& clip) {
    p.save();
    p.setClipRect(clip);
    PaintBackground(p, form, pictures, clip);
    std::vector<ui::Control*> order;
    PaintOrder(form, nullptr, order);
    for (ui::Control* c : order) {
        if (!EffectivelyVisible(*c)) continue;
        // Only what meets the region being painted is drawn (and its text laid out).
        QRect r = ControlRect(form, *c, pictures);
        if (c->type() == ui::ControlType::Label) r = LabelTextRect(static_cast<const ui::Label&>(*c), r);
        if (!r.intersects(clip)) continue;
        PaintInsideContainer(p, form, *c, pictures);
    }
    p.restore();
}

// ZORVAN_PAINT_LOG names a file that gets a line per paint of a form window (milliseconds since
// the epoch, the form, the painted rectangle): how often the client repaints, for the benchmark.
static void LogPaint(const ui::Form& form, const QRect& r) {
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
    LogPaint(form_, e->rect());
    QPainter p(this);
    if (form_.changeSerial() == syncedSerial_ && form_.revision == applied_.revision) paintSynced(p, e->rect());
    else PaintForm(p, form_, pictures_, e->rect());
}

// The form has not changed since the last sync, so the places and visibility that sync saw are
// still true: only the controls whose remembered rectangle meets the clip are looked at (a text
// cursor's blink repaints a strip a few pixels wide).
void FormWindow::paintSynced(QPainter& p, const QRect& clip) {
    p.save();
    p.setClipRect(clip);
    PaintBackground(p, form_, pictures_, clip);
    for (ui::Control* c : order_) {
        auto look = looks_.find(c);
        if (look == looks_.end() || !look->second.visible || !look->second.rect.intersects(clip)) continue;
        PaintInsideContainer(p, form_, *c, pictures_);
    }
    p.restore();
}

}  // namespace zorvan::qt
