// The animated view's GIF loader on arbitrary bytes: load, step every frame, mirror, read the still
// picture back.
#include <cstddef>
#include <cstdint>

#include "ui/anigif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorvan::ui::AniGif view;
    view.DelayAnimation(0);
    if (!view.LoadAnimatedGIF_Array(std::span<const std::uint8_t>(data, size))) return 0;
    for (int i = 0, n = view.FrameCount(); i < n && i < 64; ++i) view.Action(3);
    view.Mirrored(3);
    view.Refresh();
    if (view.CanvasWidth() * view.CanvasHeight() <= (1 << 18)) {
        zorvan::ui::AniGif again;
        again.LoadAnimatedGIF_Array(view.AnimatedGIF());
    }
    view.Action(0);
    return 0;
}
