#include "ui/anigif.h"
#include "platform/paths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zorvan::ui {

// A file's scan and the frames decoded from it so far, in the strip layout decode() gives them,
// unmirrored. Kept by the view for the next load of the same bytes, and shared by the views of a
// thread that load the same file (four client cores in one process see the same red five).
struct AniGif::Decoded {
    std::vector<std::uint8_t> bytes;
    gif::ScanResult scan;
    std::vector<std::uint8_t> strip;
    std::vector<bool> have;  // per frame: its pixels are in the strip
};

namespace {
// A strip larger than this is decoded on every load rather than kept twice.
constexpr std::size_t kKeptStripLimit = 4u << 20;
}  // namespace

AniGif::AniGif() : Control(ControlType::AniGif), alive_(std::make_shared<int>(0)) {}

AniGif::~AniGif() {
    if (timer_) timer_->setEnabled(false);
    timer_.reset();
}

void AniGif::attach(platform::EventLoop* loop, platform::Downloads* downloads,
                    std::function<void(const std::function<void()>&)> run) {
    if (timer_) timer_->setEnabled(false);
    timer_.reset();
    pending_ = Pending::None;
    loop_ = loop;
    downloads_ = downloads;
    run_ = std::move(run);
}

void AniGif::run(const std::function<void()>& fn) {
    if (run_) run_(fn);
    else fn();
}

void AniGif::copyFrom(const Control& o) {
    Control::copyFrom(o);
    if (auto p = dynamic_cast<const AniGif*>(&o)) {
        stretch_ = p->stretch_;
        minFrameDelay_ = p->minFrameDelay_;
        mirrored_ = p->mirrored_;
        delayAnimation_ = p->delayAnimation_;
        MousePointer = p->MousePointer;
        mouseIcon_ = p->mouseIcon_;
    }
}

double AniGif::unit() const {
    auto* box = dynamic_cast<const PictureBox*>(container());
    return (box && box->ScalePixels) ? 1.0 : 15.0;
}

// ---- timer ----

void AniGif::setTimer(int ms, Pending what) {
    if (!loop_) {
        pending_ = Pending::None;
        return;
    }
    if (!timer_) timer_ = loop_->makeTimer([this] { run([this] { tick(); }); });
    timer_->setEnabled(false);
    timer_->setInterval(std::max(1, ms));
    timer_->setEnabled(true);
    pending_ = what;
}

void AniGif::cancelTimer() {
    if (timer_) timer_->setEnabled(false);
    pending_ = Pending::None;
}

void AniGif::tick() {
    const Pending what = pending_;
    cancelTimer();
    if (what == Pending::Decode) {
        state_ = 0;
        decodeRest();
        finishDecoding();
        if (!(delayAnimation_ & 2)) play();
        return;
    }
    if (what != Pending::Play || current_ == 0 || frames_.empty()) return;
    const int count = static_cast<int>(frames_.size());
    bool pass = false;
    if (++current_ > count) {
        current_ = 1;
        pass = true;
    }
    bool goesOn = true;
    if (pass && loops_ != 0) {
        ++loopsDone_;
        // Reached or passed: loops may have been lowered below the passes already played.
        if (loopsDone_ >= loops_) {
            current_ = 0;
            state_ = 0;
            loopsDone_ = 0;
            goesOn = false;
        }
    }
    repaint();
    if (goesOn && current_ != 0) {
        setTimer(std::max(frames_[static_cast<std::size_t>(current_ - 1)].delay, minFrameDelay_), Pending::Play);
    } else if (!goesOn && LoopsEnded) {
        LoopsEnded();
    }
}

// Turns every decoded frame to the mirror setting in force.
void AniGif::flipDecoded() {
    bool flips = false;
    for (std::size_t i = 0; i < frames_.size(); ++i) flips = flips || (decoded_[i] != 0 && decoded_[i] - 1 != mirrored_);
    if (!flips) return;
    compose();  // what was shown so far was drawn with the frames as they were
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (decoded_[i] != 0 && decoded_[i] - 1 != mirrored_) {
            flipFrame(static_cast<int>(i + 1), (decoded_[i] - 1) ^ mirrored_);
            decoded_[i] = 1 + mirrored_;
        }
}

// All frames are decoded: the raw data is no longer needed.
void AniGif::finishDecoding() {
    flipDecoded();
    raw_.clear();
    raw_.shrink_to_fit();
}

// A pending deferred decode is completed at once when a change of the view interrupts it, so that
// frames are never played, stepped or flipped undecoded. Returns whether the view was about to play.
bool AniGif::settleDecode() {
    if (pending_ != Pending::Decode) return false;
    cancelTimer();
    state_ = 0;
    decodeRest();
    finishDecoding();
    return !(delayAnimation_ & 2);
}

// ---- loading ----

// The decoded file for these bytes: one a view of this thread holds, else a new scan of them.
std::shared_ptr<AniGif::Decoded> AniGif::Kept(const std::vector<std::uint8_t>& bytes) {
    thread_local std::vector<std::weak_ptr<Decoded>> kept;
    std::erase_if(kept, [](const std::weak_ptr<Decoded>& w) { return w.expired(); });
    for (const auto& w : kept)
        if (auto d = w.lock(); d && d->bytes == bytes) return d;
    auto fresh = std::make_shared<Decoded>();
    fresh->scan = gif::Scan(bytes);
    fresh->bytes = bytes;
    kept.push_back(fresh);
    return fresh;
}

void AniGif::clear() {
    cancelTimer();
    frames_.clear();
    tables_.clear();
    decoded_.clear();
    strip_.clear();
    strip_.shrink_to_fit();
    stripW_ = stripH_ = 0;
    canvas_.clear();
    mask_.clear();
    saved_.clear();
    savedMask_.clear();
    display_.clear();
    toCompose_.clear();
    shownFrame_ = 0;
    ++serial_;
    MarkChanged(this);
    hasCanvas_ = hasMask_ = false;
    state_ = 0;
    current_ = 0;
    canvasW_ = canvasH_ = 0;
    loops_ = 0;
    loopsDone_ = 0;
    lastFrame_ = 0;
    scaleX_ = scaleY_ = 0;
}

bool AniGif::load() {
    try {
        clear();
        if (!cache_ || cache_->bytes != raw_) cache_ = Kept(raw_);
        const gif::ScanResult& scan = cache_->scan;
        frames_ = scan.frames;
        tables_ = scan.tables;
        canvasW_ = scan.canvasWidth;
        canvasH_ = scan.canvasHeight;
        loops_ = scan.loops;
        lastFrame_ = static_cast<int>(frames_.size());
        if (frames_.empty() || !decode()) {
            clear();
            raw_.clear();
            return false;
        }
        if (frames_.size() == 1) repaint();
        return true;
    } catch (...) {
        // Out of memory, or anything else: the view stays empty.
        clear();
        raw_.clear();
        return false;
    }
}

bool AniGif::decode() {
    const std::size_t count = frames_.size();
    if (count > 1) {
        bool allDisposal2 = true, someDisposal23 = false;
        for (const auto& f : frames_) {
            allDisposal2 = allDisposal2 && f.disposal == 2;
            someDisposal23 = someDisposal23 || f.disposal >= 2;
        }
        const auto& f1 = frames_[0];
        const bool firstCovers = f1.left == 0 && f1.top == 0 && f1.width == canvasW_ && f1.height == canvasH_;
        if (allDisposal2) {
            hasCanvas_ = hasMask_ = false;
        } else {
            hasCanvas_ = true;
            // A mask where something can stay transparent: disposals 2 and 3, a transparent first
            // frame, or a first frame that leaves part of the canvas uncovered (whether or not a
            // later frame is transparent: without a mask that part would show black instead of the
            // view's background).
            hasMask_ = someDisposal23 || f1.transparentFlag || !firstCovers;
        }
    }
    // The strip: frames side by side, as high as the tallest.
    std::size_t x = 0, h = 0;
    for (auto& f : frames_) {
        f.position = static_cast<std::int32_t>(x);
        x += static_cast<std::size_t>(f.width);
        h = std::max(h, static_cast<std::size_t>(f.height));
    }
    stripW_ = static_cast<int>(x);
    stripH_ = static_cast<int>(h);
    strip_.assign(x * h, 0);
    decoded_.assign(count, 0);
    if (cache_ && x * h > kKeptStripLimit) {
        cache_.reset();
    } else if (cache_ && cache_->strip.size() != x * h) {
        cache_->strip.assign(x * h, 0);
        cache_->have.assign(count, false);
    }
    if (!decodeFrame(1)) return false;
    current_ = 1;
    computeScale(false);
    if (count > 1 && (delayAnimation_ == 0 || !loop_)) {
        decodeRest();
        finishDecoding();
        repaint();
        if (!(delayAnimation_ & 2)) play();
    } else if (count > 1) {
        flipDecoded();  // frame 1 takes the mirror now, the others once they are decoded
        repaint();
        state_ = 1;
        setTimer(20, Pending::Decode);
    } else {
        finishDecoding();
    }
    return true;
}

// Frame n into the strip: from the frames kept of an earlier load of the same file, else decoded
// (and then kept).
bool AniGif::decodeFrame(int n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    auto& f = frames_[i];
    const std::size_t stride = static_cast<std::size_t>(stripW_), w = static_cast<std::size_t>(f.width);
    auto copyRows = [&](const std::uint8_t* from, std::uint8_t* to) {
        for (std::size_t y = 0; y < static_cast<std::size_t>(f.height); ++y)
            std::memcpy(to + y * stride + static_cast<std::size_t>(f.position), from + y * stride + static_cast<std::size_t>(f.position), w);
    };
    Decoded* kept = cache_.get();
    if (kept && kept->have[i]) {
        copyRows(kept->strip.data(), strip_.data());
    } else {
        if (!gif::DecodeFrame(raw_, f, strip_.data() + f.position, stride)) return false;
        if (kept) {
            copyRows(strip_.data(), kept->strip.data());
            kept->have[i] = true;
        }
    }
    decoded_[i] = 1;
    return true;
}

// Frames 2 onwards. A frame that does not decode ends the animation before it: the frames decoded
// cleanly stay.
void AniGif::decodeRest() {
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        if (decoded_[i] != 0) continue;
        if (raw_.empty() || !decodeFrame(static_cast<int>(i + 1))) {
            compose();  // the frames shown so far, before the ones cut off go
            frames_.resize(i);
            decoded_.resize(i);
            lastFrame_ = static_cast<int>(i);
            if (current_ > lastFrame_) current_ = 1;
            break;
        }
    }
}

bool AniGif::LoadAnimatedGIF_Array(std::span<const std::uint8_t> bytes) {
    raw_.assign(bytes.begin(), bytes.end());
    bool ok = load();
    if (ok && (stretch_ == 1 || stretch_ == 3 || stretch_ == 4)) computeScale(true);
    return ok;
}

bool AniGif::LoadAnimatedGIF_File(const std::string& fileName) {
    raw_.clear();
    try {
        std::ifstream in(platform::FsPath(fileName), std::ios::binary);
        if (in) raw_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
        raw_.clear();
    }
    bool ok = load();
    if (ok && (stretch_ == 1 || stretch_ == 3 || stretch_ == 4)) computeScale(true);
    return ok;
}

void AniGif::AnimatedGIF(std::span<const std::uint8_t> gifBytes) {
    if (gifBytes.empty()) {
        clear();
        raw_.clear();
        return;
    }
    raw_.assign(gifBytes.begin(), gifBytes.end());
    load();
}

std::vector<std::uint8_t> AniGif::AnimatedGIF() const {
    if (current_ == 0) return {};
    const auto& shown = Shown();
    if (shown.empty()) return {};
    return gif::EncodeStill(canvasW_, canvasH_, shown);
}

// ---- remote loads ----

namespace {
std::string Lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

bool LoopbackV4(const std::string& host) {
    int parts = 0;
    std::size_t i = 0;
    int first = -1;
    while (i <= host.size()) {
        std::size_t j = host.find('.', i);
        if (j == std::string::npos) j = host.size();
        std::string part = host.substr(i, j - i);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        int v = std::stoi(part);
        if (v > 255) return false;
        if (parts == 0) first = v;
        ++parts;
        i = j + 1;
        if (j == host.size()) break;
    }
    return parts == 4 && first == 127;
}
}  // namespace

bool RemotePathAllowed(const std::string& path) {
    if (path.empty()) return false;
    const std::string lower = Lower(path);
    const std::size_t scheme = lower.find("://");
    if (scheme == std::string::npos) return true;  // a local path
    const std::string name = lower.substr(0, scheme);
    if (name == "file") return true;
    if (name != "http") return false;
    std::size_t start = scheme + 3;
    std::size_t end = lower.find_first_of("/?#", start);
    std::string authority = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        if (close == std::string::npos) return false;
        std::string rest = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos))
            return false;
        return host == "[::1]";
    }
    if (std::size_t colon = host.find(':'); colon != std::string::npos) {
        std::string port = host.substr(colon + 1);
        if (port.find_first_not_of("0123456789") != std::string::npos) return false;
        host = host.substr(0, colon);
    }
    return host == "localhost" || LoopbackV4(host);
}

void AniGif::LoadAnimatedGIF_Remote(const std::string& remotePath) {
    if (remotePath.empty()) return;
    const int generation = ++remoteGeneration_;
    bool started = false;
    if (downloads_ && RemotePathAllowed(remotePath)) {
        std::weak_ptr<int> alive = alive_;
        started = downloads_->start(remotePath, [this, alive, generation](bool ok, std::vector<std::uint8_t> bytes) {
            if (alive.expired()) return;
            run([&] {
                if (generation == remoteGeneration_) remoteDone(ok, std::move(bytes));
            });
        });
    }
    if (!started && RemoteLoadFailure) RemoteLoadFailure();
}

void AniGif::remoteDone(bool ok, std::vector<std::uint8_t> bytes) {
    if (!ok || bytes.size() < 15 || !gif::SignatureOk(bytes)) {
        if (RemoteLoadFailure) RemoteLoadFailure();
        return;
    }
    const double u = unit();
    const int w = bytes[6] | (bytes[7] << 8), h = bytes[8] | (bytes[9] << 8);
    bool cancel = false;
    if (RemoteLoadComplete) RemoteLoadComplete(static_cast<int>(w * u), static_cast<int>(h * u), cancel);
    if (cancel) return;
    raw_ = std::move(bytes);
    if (load() && (stretch_ == 1 || stretch_ == 3 || stretch_ == 4)) computeScale(true);
}

// ---- properties ----

int AniGif::FrameCount() const { return current_ != 0 ? static_cast<int>(frames_.size()) : 0; }
int AniGif::ActualWidth() const { return static_cast<int>(std::floor(canvasW_ * unit())); }
int AniGif::ActualHeight() const { return static_cast<int>(std::floor(canvasH_ * unit())); }

void AniGif::MinFrameDelay(int ms) { minFrameDelay_ = std::clamp(ms, 10, 32700); }

void AniGif::loops(std::int64_t value) {
    value = value < 0 ? -value : value;
    loops_ = static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX));
}

int AniGif::LoopsRemaining() const {
    if (current_ == 0) return -1;
    if (loops_ == 0) return 0;
    return loops_ - loopsDone_;
}

void AniGif::DelayAnimation(int value) {
    if (value >= 0 && value <= 3) delayAnimation_ = value;
}

void AniGif::MouseIcon(const ui::Picture& icon) {
    mouseIcon_ = icon;
    if (icon.empty()) MousePointer = 0;
}

void AniGif::Stretch(int value) {
    if (value < 0 || value > 4 || value == stretch_) return;
    stretch_ = value;
    if (current_ == 0) return;
    const bool was = settleDecode() || state_ == 1;
    if (was) {
        cancelTimer();
        state_ = 2;
    }
    computeScale(true);
    if (was) play();
    else repaint();
}

void AniGif::Mirrored(int value) {
    if (value < 0 || value > 3) return;
    if (current_ == 0) {
        mirrored_ = value;
        return;
    }
    const bool was = settleDecode() || state_ == 1;
    cancelTimer();
    if (state_ != 0) state_ = 2;
    applyMirror(value);
    repaint();
    if (was) play();
}

void AniGif::Action(int value) {
    if (current_ == 0 || value < 0 || value > 4) return;
    settleDecode();
    const int count = static_cast<int>(frames_.size());
    switch (value) {
    case 0: stop(); break;
    case 1: play(); break;
    case 2:
        if (state_ != 0) {
            cancelTimer();
            state_ = 2;
        }
        break;
    case 3:
        cancelTimer();
        current_ = current_ % count + 1;
        state_ = 2;
        repaint();
        break;
    case 4:
        cancelTimer();
        state_ = 0;  // a restart while playing must start the timer again
        loopsDone_ = 0;
        current_ = 1;
        repaint();
        play();
        break;
    default: break;
    }
}

void AniGif::stop() {
    cancelTimer();
    loopsDone_ = 0;
    current_ = 0;
    state_ = 0;
    repaint();
}

void AniGif::play() {
    if (state_ == 1 || current_ == 0 || frames_.size() <= 1) return;
    state_ = 1;
    setTimer(std::max(frames_[static_cast<std::size_t>(current_ - 1)].delay, minFrameDelay_), Pending::Play);
}

void AniGif::Refresh() { repaint(); }

void AniGif::SetVisible(bool on) {
    Visible = on;
    if (on) play();
    else Action(2);
}

void AniGif::Resized() {
    if (current_ == 0) return;
    computeScale(true);
    ++serial_;
    MarkChanged(this);
}

// ---- sizing ----

void AniGif::computeScale(bool resize) {
    if (canvasW_ <= 0 || canvasH_ <= 0) return;
    const double u = unit();
    const double W = Width / u, H = Height / u;
    const double rx = W / canvasW_, ry = H / canvasH_;
    double sx = 1, sy = 1;
    double vw = W, vh = H;
    switch (stretch_) {
    case 0:
        vw = std::min(W, static_cast<double>(canvasW_));
        vh = std::min(H, static_cast<double>(canvasH_));
        break;
    case 1:
        sx = sy = std::min(rx, ry);
        vw = sx * canvasW_;
        vh = sy * canvasH_;
        break;
    case 2:
        sx = rx;
        sy = ry;
        break;
    case 3:
        if (!(rx > 1 && ry > 1)) sx = sy = std::min(rx, ry);
        vw = sx * canvasW_;
        vh = sy * canvasH_;
        break;
    default:
        vw = canvasW_;
        vh = canvasH_;
        break;
    }
    scaleX_ = static_cast<float>(sx);
    scaleY_ = static_cast<float>(sy);
    MarkChanged(this);
    if (resize && stretch_ != 2) {
        Width = std::round(vw) * u;
        Height = std::round(vh) * u;
    }
}

// ---- mirroring ----

void AniGif::flipFrame(int n, int bits) {
    auto& f = frames_[static_cast<std::size_t>(n - 1)];
    const std::size_t w = static_cast<std::size_t>(f.width), h = static_cast<std::size_t>(f.height);
    std::uint8_t* base = strip_.data() + f.position;
    const std::size_t stride = static_cast<std::size_t>(stripW_);
    if (bits & 1) {
        for (std::size_t y = 0; y < h; ++y) std::reverse(base + y * stride, base + y * stride + w);
        f.left = canvasW_ - f.width - f.left;
    }
    if (bits & 2) {
        for (std::size_t y = 0; y < h / 2; ++y)
            std::swap_ranges(base + y * stride, base + y * stride + w, base + (h - 1 - y) * stride);
        f.top = canvasH_ - f.height - f.top;
    }
}

template <class T>
static void FlipPlane(std::vector<T>& v, int w, int h, int bits) {
    if (v.empty()) return;
    const std::size_t W = static_cast<std::size_t>(w), H = static_cast<std::size_t>(h);
    if (bits & 1)
        for (std::size_t y = 0; y < H; ++y) std::reverse(v.begin() + y * W, v.begin() + (y + 1) * W);
    if (bits & 2)
        for (std::size_t y = 0; y < H / 2; ++y)
            std::swap_ranges(v.begin() + y * W, v.begin() + (y + 1) * W, v.begin() + (H - 1 - y) * W);
}

void AniGif::applyMirror(int value) {
    compose();  // the canvas as the frames shown so far left it, before it turns
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (decoded_[i] == 0) continue;
        int bits = (decoded_[i] - 1) ^ value;
        if (bits) flipFrame(static_cast<int>(i + 1), bits);
        decoded_[i] = 1 + value;
    }
    const int bits = mirrored_ ^ value;
    FlipPlane(canvas_, canvasW_, canvasH_, bits);
    FlipPlane(mask_, canvasW_, canvasH_, bits);
    mirrored_ = value;
}

// ---- painting ----

// A new frame shows. Only what it leaves to do is noted here: compose() puts it on the canvas and
// into the picture when someone reads what shows.
void AniGif::repaint() {
    ++serial_;
    MarkChanged(this);
    if (current_ == 0 || frames_.empty()) {
        display_.clear();
        shownFrame_ = 0;
        return;
    }
    if (hasCanvas_) {
        // Frame 1 starts on an empty canvas, so whatever waited before it no longer matters; a frame
        // drawn a third time in a row leaves canvas and picture as the second time did.
        if (current_ == 1) toCompose_.clear();
        const std::size_t k = toCompose_.size();
        if (!(k >= 2 && toCompose_[k - 1] == current_ && toCompose_[k - 2] == current_)) toCompose_.push_back(current_);
    }
    shownFrame_ = current_;
    if (current_ == lastFrame_ && reportOver) reportOver(current_);
}

const std::vector<std::uint32_t>& AniGif::Shown() const {
    compose();
    return display_;
}

// Brings canvas and picture up to the frames shown since the last time, in their order.
void AniGif::compose() const {
    if (hasCanvas_) {
        for (std::size_t i = 0; i < toCompose_.size(); ++i)
            paintOnCanvas(toCompose_[i], shownFrame_ != 0 && i + 1 == toCompose_.size());
        toCompose_.clear();
    } else if (shownFrame_ != 0) {
        display_.assign(static_cast<std::size_t>(canvasW_) * static_cast<std::size_t>(canvasH_), 0);
        drawFrame(shownFrame_, display_, nullptr, true);
    }
    shownFrame_ = 0;
}

// Draws frame n's opaque pixels into dst (canvas size): as 0xFFRRGGBB when `opaqueOnly` (straight
// onto the view), else as 0x00RRGGBB onto the canvas, marking them opaque in the mask.
void AniGif::drawFrame(int n, std::vector<std::uint32_t>& dst, std::vector<std::uint8_t>* mask, bool opaqueOnly) const {
    const auto& f = frames_[static_cast<std::size_t>(n - 1)];
    const gif::ColourTable& t = tables_[static_cast<std::size_t>(f.table)];
    const std::size_t cw = static_cast<std::size_t>(canvasW_), stride = static_cast<std::size_t>(stripW_);
    const std::uint32_t alpha = opaqueOnly ? 0xFF000000u : 0;
    for (std::int32_t y = 0; y < f.height; ++y) {
        const std::uint8_t* src = strip_.data() + static_cast<std::size_t>(y) * stride + f.position;
        const std::size_t row = static_cast<std::size_t>(f.top + y) * cw + static_cast<std::size_t>(f.left);
        for (std::int32_t x = 0; x < f.width; ++x) {
            const std::uint8_t idx = src[x];
            if (f.transparentFlag && idx == f.transparentIndex) continue;
            const std::uint32_t colour = idx < t.count ? t.entries[idx] : 0;
            dst[row + static_cast<std::size_t>(x)] = alpha | colour;
            if (mask) (*mask)[row + static_cast<std::size_t>(x)] = 0;
        }
    }
}

// Frame n onto the canvas, with its disposal; `show`: the picture shown is the canvas with frame n
// on it, before the disposal.
void AniGif::paintOnCanvas(int n, bool show) const {
    const auto& f = frames_[static_cast<std::size_t>(n - 1)];
    const std::size_t cw = static_cast<std::size_t>(canvasW_), total = cw * static_cast<std::size_t>(canvasH_);
    if (canvas_.size() != total) canvas_.assign(total, 0);
    if (hasMask_ && mask_.size() != total) mask_.assign(total, 1);
    if (n == 1) {
        std::fill(canvas_.begin(), canvas_.end(), 0u);
        if (hasMask_) std::fill(mask_.begin(), mask_.end(), std::uint8_t{1});
    }
    auto rows = [&](auto fn) {
        for (std::int32_t y = 0; y < f.height; ++y)
            fn(static_cast<std::size_t>(f.top + y) * cw + static_cast<std::size_t>(f.left), static_cast<std::size_t>(y));
    };
    const std::size_t w = static_cast<std::size_t>(f.width);
    if (f.disposal == 3) {
        saved_.resize(w * static_cast<std::size_t>(f.height));
        savedMask_.resize(hasMask_ ? saved_.size() : 0);
        rows([&](std::size_t at, std::size_t y) {
            std::copy_n(canvas_.begin() + at, w, saved_.begin() + y * w);
            if (hasMask_) std::copy_n(mask_.begin() + at, w, savedMask_.begin() + y * w);
        });
    }
    drawFrame(n, canvas_, hasMask_ ? &mask_ : nullptr, false);
    if (show) {
        display_.resize(total);
        for (std::size_t i = 0; i < total; ++i)
            display_[i] = (hasMask_ && mask_[i]) ? 0u : (0xFF000000u | canvas_[i]);
    }
    if (f.disposal == 2) {
        rows([&](std::size_t at, std::size_t) {
            std::fill_n(canvas_.begin() + at, w, 0u);
            if (hasMask_) std::fill_n(mask_.begin() + at, w, std::uint8_t{1});
        });
    } else if (f.disposal == 3) {
        rows([&](std::size_t at, std::size_t y) {
            std::copy_n(saved_.begin() + y * w, w, canvas_.begin() + at);
            if (hasMask_) std::copy_n(savedMask_.begin() + y * w, w, mask_.begin() + at);
        });
    }
}

}  // namespace zorvan::ui
