// zorvan-gif: loads a GIF with the animated view's own loader and writes what the view shows.
//
//   zorvan-gif FILE OUTDIR
//
// Each composed frame (the canvas as it shows with that frame, transparency included) goes to
// OUTDIR/frame-NNN.png; standard output gets one JSON line per frame (its delay in ms, disposal,
// rectangle and transparent index) and a last line with the loop count and the canvas size.
// A file the view cannot load prints {"error": ...} and exits with status 2.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "png.h"
#include "ui/anigif.h"

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\', out += static_cast<char>(ch);
        else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else out += static_cast<char>(ch);
    }
    return out + "\"";
}

int Fail(const std::string& why) {
    std::printf("{\"error\": %s}\n", Quoted(why).c_str());
    return 2;
}

}  // namespace

constexpr const char* kUsage =
    "usage: zorvan-gif FILE OUTDIR\n"
    "\n"
    "Shows an animated GIF as the table's animated view composes it: each frame as OUTDIR/frame-NNN.png\n"
    "and one JSON line per frame on standard output (its delay, disposal and rectangle, the\n"
    "transparent colour), then a line with the loop count, the number of frames and the size.\n"
    "A file the view cannot show gives {\"error\": ...} and exit status 2.\n"
    "\n"
    "  -h, --help   this text\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs(kUsage, stderr);
        return Fail("usage: zorvan-gif FILE OUTDIR");
    }
    const std::string file = argv[1], outDir = argv[2];
    if (!std::ifstream(file, std::ios::binary)) return Fail("cannot read " + file);
    zorvan::ui::AniGif view;
    view.DelayAnimation(2);  // decode everything at once and do not play: frames are stepped below
    view.Stretch(4);
    if (!view.LoadAnimatedGIF_File(file)) return Fail("not a GIF the view can show: " + file);
    ::mkdir(outDir.c_str(), 0755);
    struct stat st{};
    if (::stat(outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail("cannot create " + outDir);
    const int count = view.FrameCount();
    for (int n = 1; n <= count; ++n) {
        if (n > 1) view.Action(3);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", n);
        if (!zorvan::tools::WritePng(outDir + "/" + name, view.CanvasWidth(), view.CanvasHeight(), view.Shown()))
            return Fail("cannot write " + outDir + "/" + name);
        const auto& f = view.Frames()[static_cast<std::size_t>(n - 1)];
        std::printf("{\"frame\": %d, \"png\": \"%s\", \"delay\": %d, \"disposal\": %d, \"left\": %d, \"top\": %d, "
                    "\"width\": %d, \"height\": %d, \"transparent\": ",
                    n, name, f.delay, f.disposal, f.left, f.top, f.width, f.height);
        if (f.transparentFlag) std::printf("%d}\n", f.transparentIndex);
        else std::printf("null}\n");
    }
    std::printf("{\"loops\": %d, \"frames\": %d, \"width\": %d, \"height\": %d}\n", view.loops(), count,
                view.CanvasWidth(), view.CanvasHeight());
    return 0;
}
