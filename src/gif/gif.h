// GIF files for the animated view: the block scan, the LZW decoder that turns one frame's image
// data into palette indexes, and a one-image GIF89a encoder for still pictures. Plain functions over
// byte spans, no toolkit. Every read is bounds-checked: damaged input yields fewer frames or a
// failed decode, never a read or write outside the buffers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorvan::gif {

// Limits that keep a hostile file from exhausting memory: the frame strip (sum of frame widths x
// tallest frame, one byte a pixel) and the canvas (in pixels) each stay within 16 MiB.
inline constexpr std::size_t kMaxStripBytes = 16u << 20;
inline constexpr std::size_t kMaxCanvasPixels = 16u << 20;
// The frame counter is 16-bit signed.
inline constexpr int kMaxFrames = 32767;

struct GifFrame {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t delay = 0;     // ms: the file's hundredths of a second x 10
    std::int32_t table = 0;     // colour table number, 0 = global
    std::int32_t position = 0;  // start of the frame's bytes (scan); x offset in the strip (decoded)
    std::uint8_t transparentIndex = 0;
    std::uint8_t transparentFlag = 0;
    std::uint8_t disposal = 0;  // 0..3
    // Beyond the record: where the image data starts (the LZW minimum code size byte), the frame's
    // byte length and whether its rows are interlaced.
    std::int32_t dataAt = 0;
    std::int32_t length = 0;
    bool interlaced = false;
};

struct ColourTable {
    std::array<std::uint32_t, 256> entries{};  // 0x00RRGGBB
    int count = 0;
};

struct ScanResult {
    std::vector<GifFrame> frames;
    // Table 0 is the global table (count 0 when the file has none), then the local tables in order.
    std::vector<ColourTable> tables;
    std::int32_t canvasWidth = 0, canvasHeight = 0;  // largest left + width, largest top + height
    std::int32_t loops = 0;                           // NETSCAPE2.0 loop count; 0 = forever or absent
    bool loopsFound = false;
    bool truncated = false;  // the data ended inside a block
};

// Whether the first six bytes, lower-cased, read "gif87a" or "gif89a".
bool SignatureOk(std::span<const std::uint8_t> data);

// Scans the block structure. A bad signature, or an image without any colour table, yields no
// frames; data that ends early keeps the frames completed before. Frames of zero width or height
// are dropped; the scan ends before a frame that would push the strip or the canvas past its limit.
ScanResult Scan(std::span<const std::uint8_t> data);

// Decodes the image data of `f` into `out` (f.width x f.height indexes, row stride `stride`,
// rows in display order, interlaced rows put in place). Pixels past width x height are ignored;
// data that ends before the frame is full leaves the rest at index 0. Returns false on a minimum
// code size outside 1..8 or a code beyond the table.
bool DecodeFrame(std::span<const std::uint8_t> data, const GifFrame& f, std::uint8_t* out, std::size_t stride);

// A one-image GIF89a of a 0xAARRGGBB picture; alpha below 128 becomes the transparent colour.
// Up to 255 colours are kept exactly; more are reduced to a 6 x 6 x 6 cube.
std::vector<std::uint8_t> EncodeStill(int width, int height, std::span<const std::uint32_t> argb);

// The LZW image data of an indexed picture (minimum code size, sub-blocks, terminator).
std::vector<std::uint8_t> EncodeImageData(std::span<const std::uint8_t> indexes, int minCodeSize);

}  // namespace zorvan::gif
