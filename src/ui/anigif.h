// ucAniGIF: the animated picture view. It loads a GIF (bytes, a file, or a local or loopback
// download), decodes every frame once into an indexed frame strip, and plays the frames on a
// one-shot timer with the file's delays, a minimum frame delay, a loop count, the disposal methods
// and transparency. The view composes what shows (an ARGB picture of the canvas, Shown()); a
// front-end only paints that picture scaled by ScaleX()/ScaleY() at the view's top left.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gif/gif.h"
#include "platform/platform.h"
#include "ui/controls.h"

namespace zorvan::ui {

class AniGif : public Control {
public:
    AniGif();
    ~AniGif() override;

    // What the view needs from the platform: the event loop for its timer (without one it never
    // plays and decodes at once), the download facility for remote loads, and a wrapper that runs
    // its timer ticks and remote completions (the client routes errors of event handlers there).
    void attach(platform::EventLoop* loop, platform::Downloads* downloads,
                std::function<void(const std::function<void()>&)> run = {});

    // ---- properties ----
    // The current frame as a one-image GIF89a (the picture as it shows), empty when nothing shows.
    std::vector<std::uint8_t> AnimatedGIF() const;
    // Loads the GIF bytes of a picture; no bytes clears the view.
    void AnimatedGIF(std::span<const std::uint8_t> gifBytes);
    int FrameCount() const;
    // The canvas size in the container's units (pixels in a pixel picture box, else twips).
    int ActualWidth() const;
    int ActualHeight() const;
    int Stretch() const { return stretch_; }
    void Stretch(int value);
    int MinFrameDelay() const { return minFrameDelay_; }
    void MinFrameDelay(int ms);
    std::int32_t loops() const { return loops_; }
    void loops(std::int64_t value);
    int LoopsRemaining() const;
    int Mirrored() const { return mirrored_; }
    void Mirrored(int value);
    int Action() const { return state_; }
    void Action(int value);
    int DelayAnimation() const { return delayAnimation_; }
    void DelayAnimation(int value);
    Picture MouseIcon() const { return mouseIcon_; }
    void MouseIcon(const Picture& icon);
    int MousePointer = 0;

    // ---- methods ----
    bool LoadAnimatedGIF_Array(std::span<const std::uint8_t> bytes);
    bool LoadAnimatedGIF_File(const std::string& fileName);
    // A local file path (or file: address) or an http address on the loopback interface; anything
    // else raises RemoteLoadFailure at once.
    void LoadAnimatedGIF_Remote(const std::string& remotePath);
    void Refresh();
    // Showing the view plays; hiding it pauses.
    void SetVisible(bool on);
    // The container changed the view's size: re-size by Stretch.
    void Resized();

    // ---- events ----
    std::function<void()> LoopsEnded;
    std::function<void(int curFrame)> reportOver;
    std::function<void(int gifWidth, int gifHeight, bool& Cancel)> RemoteLoadComplete;
    std::function<void()> RemoteLoadFailure;

    // ---- for the front-end, the screen dump and the tools ----
    int CurrentFrame() const { return current_; }
    const std::vector<gif::GifFrame>& Frames() const { return frames_; }
    int CanvasWidth() const { return canvasW_; }
    int CanvasHeight() const { return canvasH_; }
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }
    // What shows: CanvasWidth x CanvasHeight pixels 0xAARRGGBB (alpha 0 or 255); empty when blank.
    const std::vector<std::uint32_t>& Shown() const { return display_; }
    // Changes whenever the picture shown does.
    std::uint64_t ShownSerial() const { return serial_; }
    // How the frames reach the view: 0 straight (no canvas), 1 canvas, 2 canvas and mask.
    int CanvasMode() const { return hasCanvas_ ? (hasMask_ ? 2 : 1) : 0; }
    // The GIF resource the view was loaded from, when the caller says so (for the screen dump).
    int resourceId = 0;

    void copyFrom(const Control& o) override;

private:
    enum class Pending { None, Decode, Play };
    bool load();
    void clear();
    bool decode();
    bool decodeFrame(int n);
    void decodeRest();
    void flipDecoded();
    void finishDecoding();
    bool settleDecode();
    void play();
    void cancelTimer();
    void setTimer(int ms, Pending what);
    void tick();
    void stop();
    void repaint();
    void paintOnCanvas(int n);
    void drawFrame(int n, std::vector<std::uint32_t>& dst, std::vector<std::uint8_t>* mask, bool opaqueOnly);
    void computeScale(bool resize);
    void flipFrame(int n, int bits);
    void applyMirror(int value);
    double unit() const;
    void remoteDone(bool ok, std::vector<std::uint8_t> bytes);
    void run(const std::function<void()>& fn);

    platform::EventLoop* loop_ = nullptr;
    platform::Downloads* downloads_ = nullptr;
    std::function<void(const std::function<void()>&)> run_;
    std::unique_ptr<platform::Timer> timer_;
    Pending pending_ = Pending::None;
    std::shared_ptr<int> alive_;  // remote completions for a destroyed view are dropped
    int remoteGeneration_ = 0;

    std::vector<std::uint8_t> raw_;
    std::vector<gif::GifFrame> frames_;
    std::vector<gif::ColourTable> tables_;
    std::vector<int> decoded_;  // per frame: 0 not decoded, else 1 + the mirror bits applied
    std::vector<std::uint8_t> strip_;
    int stripW_ = 0, stripH_ = 0;
    int canvasW_ = 0, canvasH_ = 0;
    bool hasCanvas_ = false, hasMask_ = false;
    std::vector<std::uint32_t> canvas_;   // 0x00RRGGBB
    std::vector<std::uint8_t> mask_;      // 1 = transparent (white), 0 = opaque (black)
    std::vector<std::uint32_t> saved_;    // the canvas under a disposal-3 frame
    std::vector<std::uint8_t> savedMask_;
    std::vector<std::uint32_t> display_;
    std::uint64_t serial_ = 0;

    std::int32_t loops_ = 0;
    std::int32_t loopsDone_ = 0;
    int current_ = 0;
    int state_ = 0;  // 0 stopped, 1 playing, 2 paused
    int lastFrame_ = 0;
    int minFrameDelay_ = 50;
    int stretch_ = 1;
    int mirrored_ = 0;
    int delayAnimation_ = 1;
    float scaleX_ = 0, scaleY_ = 0;
    Picture mouseIcon_;
};

// Whether a remote path may be fetched: a local file path (or file: address), or http on the
// loopback interface (localhost, 127.x.x.x, [::1]).
bool RemotePathAllowed(const std::string& path);

}  // namespace zorvan::ui
