/*
 * Reads GIF data in two stages and writes it in one. Scan walks the blocks once: a Reader throws
 * EndOfData past the end, and a Scanner pairs each graphic control extension with the image after
 * it, gathers colour tables and caps the strip, the canvas and the frame count. DecodeFrame then
 * decodes one scanned frame: CodeReader pulls variable-width codes out of the sub-blocks,
 * CodeTable expands them, and RowWriter puts the indexes in display order. EncodeStill builds a
 * palette and one image, and EncodeImageData makes its LZW sub-blocks with the same code-width
 * rule the decoder follows.
 */
#include "gif/gif.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace zorvan::gif {
namespace {

// Reads the raw data; any read past the end raises EndOfData, which ends the scan.
struct EndOfData {};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}
    std::size_t pos = 0;
    std::uint8_t byte() {
        // Every read goes through byte() or skip(), so a file cut short ends in EndOfData rather
        // than a read past the span.
        if (pos >= d_.size()) throw EndOfData{};
        return d_[pos++];
    }
    int u16() {
        int lo = byte();
        // Little-endian, as GIF stores its 16-bit fields: bytes 0x2C 0x01 give 300.
        return lo | (byte() << 8);
    }
    void skip(std::size_t n) {
        // Compares n with the bytes left instead of adding it to pos, so a huge n cannot wrap the
        // sum.
        if (n > d_.size() - std::min(pos, d_.size())) throw EndOfData{};
        pos += n;
    }
    // Skips data sub-blocks up to and including the zero-length terminator.
    void skipSubBlocks() {
        for (;;) {
            std::uint8_t n = byte();
            if (n == 0) return;
            skip(n);
        }
    }
    // Three bytes a colour, packed as 0x00RRGGBB; callers pass at most 256 entries because the
    // size field has three bits.
    void table(ColourTable& t, int entries) {
        t.count = entries;
        for (int i = 0; i < entries; ++i) {
            std::uint32_t r = byte(), g = byte(), b = byte();
            t.entries[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
        }
    }

private:
    std::span<const std::uint8_t> d_;
};

bool IsNetscape(std::span<const std::uint8_t> d, std::size_t at, std::size_t n) {
    static const char kName[] = "NETSCAPE2.0";
    // Only an 11-byte application identifier can match; letters are upper-cased first, so
    // "netscape2.0" matches too.
    if (n != 11 || at + n > d.size()) return false;
    for (std::size_t i = 0; i < 11; ++i) {
        char ch = static_cast<char>(d[at + i]);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != kName[i]) return false;
    }
    return true;
}

}  // namespace

bool SignatureOk(std::span<const std::uint8_t> data) {
    if (data.size() < 6) return false;
    char s[6];
    for (int i = 0; i < 6; ++i) {
        char ch = static_cast<char>(data[static_cast<std::size_t>(i)]);
        // Case-folded to lower, so "GIF89a" and "gif89a" both pass.
        s[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return std::memcmp(s, "gif89a", 6) == 0 || std::memcmp(s, "gif87a", 6) == 0;
}

namespace {

// One pass over the blocks of a file: the graphic control extension waiting for its image, the
// strip's size so far, and the result being filled.
class Scanner {
public:
    explicit Scanner(std::span<const std::uint8_t> data) : data_(data), in_(data) {
        r.tables.emplace_back();  // table 0: the global table, empty until read
    }
    ScanResult r;

    // Throws EndOfData when the data ends inside a block.
    void run() {
        readScreenDescriptor();
        for (;;) {
            // Remembered so that a frame's position can point at the introducer byte of its first
            // block.
            const std::size_t at = in_.pos;
            const std::uint8_t b = in_.byte();
            // Stray zero bytes between blocks are passed over.
            if (b == 0x00) continue;
            if (b == 0x21) {
                readExtension(at);
                continue;
            }
            if (b != 0x2C || !readImage(at)) return;  // the trailer, anything else, or a limit
        }
    }

private:
    void readScreenDescriptor() {
        // The packed field follows the 6-byte signature and the two 16-bit screen dimensions;
        // jumping to 13 skips the background index and aspect byte.
        in_.pos = 10;
        const std::uint8_t packed = in_.byte();
        in_.pos = 13;
        if (packed & 0x80) {
            // Three size bits n give 2^(n+1) entries: n = 7 gives 256.
            in_.table(r.tables[0], 1 << ((packed & 7) + 1));
            hasGlobal_ = true;
        }
    }

    void readExtension(std::size_t at) {
        const std::uint8_t label = in_.byte();
        if (label == 0xFF) readApplication();
        else if (label == 0xF9) readGraphicControl(at);
        else in_.skipSubBlocks();
    }

    // The loop count of a NETSCAPE2.0 block; every other application block is skipped.
    void readApplication() {
        // For NETSCAPE2.0 this size is 11; the name is skipped first and then compared in place.
        const std::size_t n = in_.byte();
        const std::size_t nameAt = in_.pos;
        in_.skip(n);
        if (IsNetscape(data_, nameAt, n)) {
            // The loop sub-block is 3 bytes: an id byte, which is skipped, and the 16-bit loop
            // count.
            if (in_.byte() == 3) {
                in_.skip(1);
                r.loops = in_.u16();
                r.loopsFound = true;
            } else {
                // Any other sub-block size is stepped back over, so that skipSubBlocks reads it as
                // a length.
                --in_.pos;
            }
        }
        in_.skipSubBlocks();
    }

    // Disposal, delay and transparency for the next image.
    void readGraphicControl(std::size_t at) {
        // A later extension replaces an unused earlier one; only the last one before an image
        // applies.
        pending_ = GifFrame{};
        havePending_ = true;
        // Counting the frame's bytes from the extension makes its length cover both the extension
        // and the image.
        pending_.position = static_cast<std::int32_t>(at);
        const std::size_t size = in_.byte();
        const std::size_t body = in_.pos;
        if (size >= 1) {
            const std::uint8_t gp = in_.byte();
            pending_.disposal = static_cast<std::uint8_t>((gp >> 2) & 3);
            // Disposal 3 needs an earlier picture to go back to, so it becomes 0 while no frame
            // has been kept.
            if (pending_.disposal == 3 && r.frames.empty()) pending_.disposal = 0;
            pending_.transparentFlag = gp & 1;
            // Hundredths to milliseconds: 7 becomes 70 ms.
            if (size >= 3) pending_.delay = in_.u16() * 10;
            // The index byte is always there; it only counts when the flag is set.
            if (size >= 4) {
                const std::uint8_t index = in_.byte();
                if (pending_.transparentFlag) pending_.transparentIndex = index;
            }
        }
        // Rewinding to the body and skipping its declared size reads exactly size bytes, whatever
        // the fields above took; the terminator follows.
        in_.pos = body;
        in_.skip(size);
        in_.skipSubBlocks();
    }

    // One image: its descriptor, colour table and data. False when the scan ends here: an image
    // without any colour table (no frames at all then), a limit reached.
    bool readImage(std::size_t at) {
        // A pending extension lends its timing, disposal, transparency and start position to one
        // image only.
        GifFrame f = havePending_ ? pending_ : GifFrame{};
        if (!havePending_) f.position = static_cast<std::int32_t>(at);
        havePending_ = false;
        f.left = in_.u16();
        f.top = in_.u16();
        f.width = in_.u16();
        f.height = in_.u16();
        const std::uint8_t ip = in_.byte();
        f.interlaced = (ip & 0x40) != 0;
        if (ip & 0x80) {
            ColourTable t;
            // A local table is appended and the frame refers to it by number; frames without one
            // keep table 0.
            in_.table(t, 1 << ((ip & 7) + 1));
            r.tables.push_back(t);
            f.table = static_cast<std::int32_t>(r.tables.size() - 1);
        } else if (!hasGlobal_) {
            // With no table anywhere the file cannot be shown, so every frame and the canvas size
            // are discarded.
            r.frames.clear();
            r.canvasWidth = r.canvasHeight = 0;
            return false;
        }
        // dataAt points at the LZW minimum code size byte, which skip(1) passes before the
        // sub-blocks.
        f.dataAt = static_cast<std::int32_t>(in_.pos);
        in_.skip(1);
        in_.skipSubBlocks();
        f.length = static_cast<std::int32_t>(in_.pos) - f.position;
        // Images with no data or an empty area are not kept, but the scan goes on.
        if (f.length <= 2 || f.width == 0 || f.height == 0) return true;
        return addFrame(f);
    }

    // Keeps the frame unless it would push the strip or the canvas past its limit.
    bool addFrame(const GifFrame& f) {
        // The strip lays frames side by side: a strip 100 wide plus a 50 x 40 frame becomes 150
        // wide and as tall as its tallest frame.
        const std::size_t sw = stripWidth_ + static_cast<std::size_t>(f.width);
        const std::size_t sh = std::max(stripHeight_, static_cast<std::size_t>(f.height));
        const std::size_t cw = std::max<std::size_t>(r.canvasWidth, static_cast<std::size_t>(f.left + f.width));
        const std::size_t ch = std::max<std::size_t>(r.canvasHeight, static_cast<std::size_t>(f.top + f.height));
        // The frame is not kept, and the false return ends the scan.
        if (sw * sh > kMaxStripBytes || cw * ch > kMaxCanvasPixels) return false;
        stripWidth_ = sw;
        stripHeight_ = sh;
        r.canvasWidth = static_cast<std::int32_t>(cw);
        r.canvasHeight = static_cast<std::int32_t>(ch);
        r.frames.push_back(f);
        // Reaching kMaxFrames also returns false, ending the scan after this frame.
        return static_cast<int>(r.frames.size()) < kMaxFrames;
    }

    std::span<const std::uint8_t> data_;
    Reader in_;
    bool hasGlobal_ = false;
    GifFrame pending_;
    bool havePending_ = false;
    std::size_t stripWidth_ = 0, stripHeight_ = 0;
};

// Where decoded indexes go: rows in display order, an interlaced image's rows put in place
// (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
class RowWriter {
public:
    RowWriter(const GifFrame& f, std::uint8_t* out, std::size_t stride)
        : out_(out), stride_(stride), width_(static_cast<std::size_t>(f.width)),
          height_(static_cast<std::size_t>(f.height)), total_(width_ * height_), interlaced_(f.interlaced) {
        // Only width bytes of each row are cleared, and bytes between width and stride are left as
        // they are; pixels never written stay at index 0.
        for (std::size_t y = 0; y < height_; ++y) std::memset(out_ + y * stride_, 0, width_);
    }
    bool full() const { return written_ >= total_; }
    void put(std::uint8_t v) {
        // Indexes past width x height are dropped.
        if (written_ >= total_) return;
        out_[row_ * stride_ + x_] = v;
        ++written_;
        if (++x_ < width_) return;
        x_ = 0;
        if (!interlaced_) {
            ++row_;
            return;
        }
        static const std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        // With height 10 the rows go 0 and 8, then pass 1 gives 4, pass 2 gives 2 and 6, and pass
        // 3 gives 1, 3, 5, 7 and 9.
        row_ += kStep[pass_];
        while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
    }

private:
    std::uint8_t* out_;
    std::size_t stride_, width_, height_, total_;
    bool interlaced_;
    std::size_t written_ = 0, x_ = 0, row_ = 0, pass_ = 0;
};

// The variable-width codes of one image, read from its data sub-blocks.
class CodeReader {
public:
    CodeReader(std::span<const std::uint8_t> data, std::size_t at) : data_(data), at_(at) {}
    // False when the data or the sub-blocks end first.
    bool next(int codeSize, int& code) {
        // Bits enter least significant first: with codeSize 3 and a first byte of 0xB5 the code is
        // 5, and five bits remain.
        while (nbits_ < codeSize) {
            int v;
            if (!nextByte(v)) return false;
            bits_ |= static_cast<std::uint32_t>(v) << nbits_;
            nbits_ += 8;
        }
        code = static_cast<int>(bits_ & ((1u << codeSize) - 1));
        bits_ >>= codeSize;
        nbits_ -= codeSize;
        return true;
    }

private:
    bool nextByte(int& v) {
        // A block length of 0 is the terminator; from then on every read fails.
        while (blockLeft_ == 0) {
            if (ended_ || at_ >= data_.size()) return false;
            blockLeft_ = data_[at_++];
            if (blockLeft_ == 0) {
                ended_ = true;
                return false;
            }
        }
        // Covers a block whose declared length runs past the data.
        if (at_ >= data_.size()) return false;
        v = data_[at_++];
        --blockLeft_;
        return true;
    }

    std::span<const std::uint8_t> data_;
    std::size_t at_;
    std::size_t blockLeft_ = 0;
    bool ended_ = false;
    std::uint32_t bits_ = 0;
    int nbits_ = 0;
};

// The LZW string table of one image.
class CodeTable {
public:
    // For minSize 2: clear code 4, end code 5, first free entry 6 and 3-bit codes; entries below
    // clear are single-index strings.
    explicit CodeTable(int minSize) : minSize_(minSize), clear_(1 << minSize) {
        for (int i = 0; i < clear_; ++i) suffix_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        reset();
    }
    int clear() const { return clear_; }
    int eoi() const { return clear_ + 1; }
    int codeSize() const { return codeSize_; }
    void reset() {
        codeSize_ = minSize_ + 1;
        next_ = clear_ + 2;
        prev_ = -1;
    }
    // Writes the string of `code` and adds the table's next entry; false for a code beyond the table.
    bool expand(int code, RowWriter& w) {
        // The first code after a reset must be a literal; it adds no entry because there is no
        // previous string yet.
        if (prev_ < 0) {
            if (code >= clear_) return false;
            first_ = static_cast<std::uint8_t>(code);
            w.put(first_);
            prev_ = code;
            return true;
        }
        // code == next_ is the one code the decoder cannot hold yet: the previous string plus that
        // string's first index.
        if (code > next_ || (code == next_ && next_ >= 4096)) return false;
        std::size_t sp = 0;
        int c = code;
        // That string ends in the previous string's first index, so this index goes on the stack
        // first and the walk starts from prev_.
        if (code == next_) {
            stack_[sp++] = first_;
            c = prev_;
        }
        // Walks the prefixes back to a root index while pushing suffixes, so the string comes out
        // reversed and is popped in order.
        while (c >= clear_) {
            if (sp >= 4096) return false;
            stack_[sp++] = suffix_[static_cast<std::size_t>(c)];
            c = prefix_[static_cast<std::size_t>(c)];
        }
        first_ = static_cast<std::uint8_t>(c);
        stack_[sp++] = first_;
        while (sp > 0) w.put(stack_[--sp]);
        // The new entry is the previous string plus the first index of the current one.
        addEntry();
        prev_ = code;
        return true;
    }

private:
    void addEntry() {
        if (next_ >= 4096) return;
        prefix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(prev_);
        suffix_[static_cast<std::size_t>(next_)] = first_;
        ++next_;
        // With 3-bit codes, the entry that brings next_ to 8 switches reads to 4 bits; 12 bits is
        // the ceiling.
        if (next_ == (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
    }

    int minSize_, clear_;
    int codeSize_ = 0, next_ = 0, prev_ = -1;
    std::uint8_t first_ = 0;
    std::array<std::uint16_t, 4096> prefix_{};
    std::array<std::uint8_t, 4096> suffix_{};
    std::array<std::uint8_t, 4097> stack_{};
};

}  // namespace

ScanResult Scan(std::span<const std::uint8_t> data) {
    Scanner scan(data);
    // A bad signature returns only the empty global table and no frames.
    if (!SignatureOk(data)) return std::move(scan.r);
    try {
        scan.run();
    } catch (const EndOfData&) {
        // Frames completed before the cut stay in the result.
        scan.r.truncated = true;
    }
    return std::move(scan.r);
}

bool DecodeFrame(std::span<const std::uint8_t> data, const GifFrame& f, std::uint8_t* out, std::size_t stride) {
    // dataAt must lie inside the data so that the minimum code size byte can be read.
    if (f.width <= 0 || f.height <= 0 || f.dataAt < 0 || static_cast<std::size_t>(f.dataAt) >= data.size())
        return false;
    const std::size_t at = static_cast<std::size_t>(f.dataAt);
    const int minSize = data[at];
    // Outside 1..8 the literal codes would not fit the index bytes written to out.
    if (minSize < 1 || minSize > 8) return false;
    RowWriter rows(f, out, stride);
    CodeReader codes(data, at + 1);
    CodeTable table(minSize);
    while (!rows.full()) {
        int code;
        if (!codes.next(table.codeSize(), code)) return true;  // short data: the rest stays at index 0
        // A clear code in mid-stream restarts the table and the code width.
        if (code == table.clear()) {
            table.reset();
            continue;
        }
        if (code == table.eoi()) break;
        // A bad code stops the frame; rows already written stay in out.
        if (!table.expand(code, rows)) return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodeImageData(std::span<const std::uint8_t> indexes, int minCodeSize) {
    std::vector<std::uint8_t> out;
    // The minimum code size byte opens the image data, as DecodeFrame expects.
    out.push_back(static_cast<std::uint8_t>(minCodeSize));
    std::vector<std::uint8_t> block;
    std::uint32_t bits = 0;
    int nbits = 0;
    auto flushBlock = [&] {
        if (block.empty()) return;
        // Each sub-block is a length byte followed by up to 255 data bytes.
        out.push_back(static_cast<std::uint8_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
    };
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    int codeSize = minCodeSize + 1;
    auto emit = [&](int code) {
        // Codes are packed least significant bit first, matching CodeReader.
        bits |= static_cast<std::uint32_t>(code) << nbits;
        nbits += codeSize;
        while (nbits >= 8) {
            block.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
            if (block.size() == 255) flushBlock();
        }
    };
    std::unordered_map<std::uint32_t, int> dict;
    int next = clear + 2;
    // A leading clear code lets the decoder start from a fresh table.
    emit(clear);
    int prefix = -1;
    for (std::uint8_t v : indexes) {
        if (prefix < 0) {
            prefix = v;
            continue;
        }
        // prefix is at most 4095, so prefix << 8 | v gives each pair its own key.
        std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | v;
        auto it = dict.find(key);
        // The run plus v is already known, so the run keeps growing.
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            dict.emplace(key, next++);
            // The decoder widens its codes once the table reaches the next power of two.
            if (next - 1 == (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            // Once all 4096 codes are in use, a clear code is written, and the dictionary and code
            // width start over.
            emit(clear);
            dict.clear();
            next = clear + 2;
            codeSize = minCodeSize + 1;
        }
        prefix = v;
    }
    // The last run goes out before the end code; empty input writes only the clear and end codes.
    if (prefix >= 0) emit(prefix);
    emit(eoi);
    // Leftover bits are padded with zeros into one last byte.
    if (nbits > 0) block.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    flushBlock();
    // The zero-length sub-block ends the image data.
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> EncodeStill(int width, int height, std::span<const std::uint32_t> argb) {
    // Clamped to the header's 16-bit fields: 0 becomes 1.
    width = std::clamp(width, 1, 65535);
    height = std::clamp(height, 1, 65535);
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> palette;
    std::unordered_map<std::uint32_t, int> index;
    bool transparent = false, exact = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Pixels missing from argb count as 0, which is transparent.
        std::uint32_t p = i < argb.size() ? argb[i] : 0;
        if ((p >> 24) < 128) {
            transparent = true;
            continue;
        }
        std::uint32_t rgb = p & 0xFFFFFF;
        if (exact && !index.count(rgb)) {
            // At most 255 exact colours, so the transparent entry still fits within 256.
            if (palette.size() == 255) exact = false;
            else {
                index.emplace(rgb, static_cast<int>(palette.size()));
                palette.push_back(rgb);
            }
        }
    }
    if (!exact) {
        palette.clear();
        // Levels step by 51 (0, 51, ..., 255), giving 216 colours.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
    }
    const int clearIndex = static_cast<int>(palette.size());
    palette.push_back(0);  // the transparent entry, and room for at least two colours
    // Table bits for the palette with its transparent entry: 3 colours plus one need 2 bits, and
    // the cube's 217 need 8.
    int bitsNeeded = 1;
    while ((1 << bitsNeeded) < static_cast<int>(palette.size())) ++bitsNeeded;
    std::vector<std::uint8_t> pixels(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = i < argb.size() ? argb[i] : 0;
        if ((p >> 24) < 128) {
            pixels[i] = static_cast<std::uint8_t>(clearIndex);
        } else if (exact) {
            // Every opaque colour was indexed in the first pass while exact stayed true.
            pixels[i] = static_cast<std::uint8_t>(index[p & 0xFFFFFF]);
        } else {
            // Rounds each channel to the nearest of six levels: 200 gives (1000 + 127) / 255 = 4,
            // the level 204.
            auto q = [](std::uint32_t v) { return static_cast<int>((v * 5 + 127) / 255); };
            pixels[i] = static_cast<std::uint8_t>(q((p >> 16) & 255) * 36 + q((p >> 8) & 255) * 6 + q(p & 255));
        }
    }
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(width);
    u16(height);
    // Global table flag set; the low three bits make the table 2^bitsNeeded entries, and the same
    // value goes into the colour resolution bits.
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bitsNeeded - 1) << 4) | (bitsNeeded - 1)));
    // Background index and pixel aspect ratio, both 0.
    out.push_back(0);
    out.push_back(0);
    // The table is padded with black up to the full power of two.
    for (int i = 0; i < (1 << bitsNeeded); ++i) {
        std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    if (transparent) {
        // Graphic control extension: size 4, transparent flag set, zero delay, the transparent
        // index, then the terminator.
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(clearIndex), 0});
    }
    out.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    // No local table and no interlacing.
    out.push_back(0);
    // The LZW minimum code size is kept at 2 or more, even for a two-entry table.
    auto data = EncodeImageData(pixels, std::max(2, bitsNeeded));
    out.insert(out.end(), data.begin(), data.end());
    // The trailer byte.
    out.push_back(0x3B);
    return out;
}

}  // namespace zorvan::gif
