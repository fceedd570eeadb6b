/*
 * Loads sounds from disk and plays them through DirectSound. WAV files are read as stored PCM, or
 * converted to 16-bit PCM by an audio compression manager codec; MP3 clips are located frame by
 * frame and decoded the same way. WinAudio keeps one effect slot and four voice slots. Each slot
 * holds a DirectSound buffer together with the PCM it was filled from, so that fill can copy the
 * sound in again after the device loses the buffer. open must succeed before any load; without a
 * device, loads return false and the effect queries report nothing.
 */
#include "win_audio.h"

#include <dsound.h>
#include <msacm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "win_text.h"

namespace zorvan::win {
namespace {

// Little-endian read: the bytes 10 00 00 00 give 16.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The reason is written only when the caller passed somewhere to put it.
void Why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Formats the value as eight hex digits; negative HRESULTs show their unsigned bit pattern.
std::string Hex(long v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%08lx", static_cast<unsigned long>(v));
    return s;
}

// Converts a whole stream from one format to another with the audio compression manager: the
// source goes in pieces, whatever a piece leaves unconverted goes again at the front of the next.
bool AcmConvert(const WAVEFORMATEX* from, std::span<const std::uint8_t> bytes, const WAVEFORMATEX& to,
                std::vector<std::uint8_t>& out, std::string* why) {
    // A non-realtime stream lets the codec take as long as it needs, which suits converting a
    // whole file at once.
    HACMSTREAM stream = nullptr;
    MMRESULT r = acmStreamOpen(&stream, nullptr, const_cast<WAVEFORMATEX*>(from), const_cast<WAVEFORMATEX*>(&to),
                               nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (r != MMSYSERR_NOERROR) {
        Why(why, "no codec for format " + std::to_string(from->wFormatTag) + " (" + std::to_string(r) + ")");
        return false;
    }
    constexpr DWORD kPiece = 16384;
    DWORD dstSize = 0;
    // When the codec cannot say how much output one piece makes, sixteen times the piece size is
    // assumed.
    if (acmStreamSize(stream, kPiece, &dstSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || dstSize == 0)
        dstSize = kPiece * 16;
    std::vector<std::uint8_t> src(kPiece), dst(dstSize);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = src.data();
    h.cbSrcLength = kPiece;
    h.pbDst = dst.data();
    h.cbDstLength = dstSize;
    // One header is prepared for the whole run; the same src and dst buffers are reused for every
    // piece.
    r = acmStreamPrepareHeader(stream, &h, 0);
    if (r != MMSYSERR_NOERROR) {
        acmStreamClose(stream, 0);
        Why(why, "codec refused the buffers (" + std::to_string(r) + ")");
        return false;
    }
    out.clear();
    std::size_t at = 0;
    DWORD held = 0;  // bytes at the front of src left over from the last piece
    bool first = true;
    for (;;) {
        // Each pass tops src up to kPiece bytes behind the held leftovers, or takes whatever input
        // is left.
        const DWORD take = static_cast<DWORD>(std::min<std::size_t>(kPiece - held, bytes.size() - at));
        std::memcpy(src.data() + held, bytes.data() + at, take);
        at += take;
        const bool last = at == bytes.size();
        h.cbSrcLength = held + take;
        h.cbDstLength = dstSize;
        // START marks the first call and END the last. Calls in between ask for block-aligned
        // work, so a partial block stays in src and goes again with the next piece.
        DWORD flags = (first ? ACM_STREAMCONVERTF_START : 0) | (last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN);
        first = false;
        r = acmStreamConvert(stream, &h, flags);
        if (r != MMSYSERR_NOERROR) break;
        out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        // The amount used is capped at what was offered, so held cannot underflow.
        const DWORD used = std::min(h.cbSrcLengthUsed, h.cbSrcLength);
        held = h.cbSrcLength - used;
        if (held) std::memmove(src.data(), src.data() + used, held);
        if (last) break;
        // Nothing taken from a full piece: the codec cannot go on.
        if (used == 0 && held == kPiece) break;
    }
    // The header's lengths are set back to the values it was prepared with before it is
    // unprepared.
    h.cbSrcLength = kPiece;
    h.cbDstLength = dstSize;
    acmStreamUnprepareHeader(stream, &h, 0);
    acmStreamClose(stream, 0);
    if (r != MMSYSERR_NOERROR) {
        Why(why, "codec failed (" + std::to_string(r) + ")");
        return false;
    }
    // Output is trimmed to whole output blocks. For 16-bit stereo (align 4), 1003 bytes become
    // 1000.
    out.resize(out.size() - out.size() % std::max<WORD>(1, to.nBlockAlign));
    if (out.empty()) {
        Why(why, "no samples");
        return false;
    }
    return true;
}

// Builds a 16-bit PCM format. Two channels at 44100 Hz give an align of 4 and 176400 bytes per
// second.
WAVEFORMATEX Pcm16(WORD channels, DWORD rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// One MP3 frame header, read from four bytes; nullopt-like size 0 when they are none.
struct Mp3Frame {
    int size = 0;  // bytes, with padding
    int version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    DWORD rate = 0;
    int bitrate = 0;  // kbit/s
    WORD channels = 0;
};

// A zero-size result means the four bytes are not a usable layer III header: a missing 11-bit
// sync, a reserved version, a layer other than III, or a forbidden bitrate or rate index.
Mp3Frame ReadMp3Frame(const std::uint8_t* p) {
    Mp3Frame f;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return f;
    const int v = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3, bi = p[2] >> 4, ri = (p[2] >> 2) & 3;
    if (v == 1 || layer != 1 || bi == 0 || bi == 15 || ri == 3) return f;  // layer III only
    static const int kRate1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRate2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const DWORD kHz[3] = {44100, 48000, 32000};
    // The two version bits map 3 to MPEG-1, 2 to MPEG-2 and 0 to MPEG-2.5. The sample rate is
    // halved once for MPEG-2 and twice for MPEG-2.5.
    f.version = v == 3 ? 1 : v == 2 ? 2 : 3;
    f.bitrate = f.version == 1 ? kRate1[bi] : kRate2[bi];
    f.rate = kHz[ri] >> (f.version - 1);
    // Channel mode 3 is one channel; every other mode is two.
    f.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const int pad = (p[2] >> 1) & 1;
    // Frame bytes are 144000 (MPEG-1) or 72000 (others) times the bitrate over the rate, plus
    // padding. At 128 kbit/s and 44100 Hz this is 417, or 418 when padded.
    f.size = (f.version == 1 ? 144000 : 72000) * f.bitrate / static_cast<int>(f.rate) + pad;
    return f;
}

}  // namespace

double Pcm::seconds() const {
    // Bytes divided by bytes per second: 176400 bytes of 16-bit stereo at 44100 Hz is 1.0. A zero
    // rate yields 0 rather than a division by zero.
    return format.nAvgBytesPerSec ? static_cast<double>(data.size()) / format.nAvgBytesPerSec : 0.0;
}

bool ReadFileBytes(const std::string& utf8Path, std::vector<std::uint8_t>& out) {
    out.clear();
    HANDLE f = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Sounds are small: anything beyond 64 MiB is not one of ours.
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart <= (64ll << 20);
    if (ok) {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read and gives no bytes. A short read fails, and out is then
        // cleared.
        ok = out.empty() || (ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size());
    }
    CloseHandle(f);
    if (!ok) out.clear();
    return ok;
}

bool ReadWav(std::span<const std::uint8_t> b, Pcm& out, std::string* why) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        Why(why, "not a WAV file");
        return false;
    }
    std::vector<std::uint8_t> fmt;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    // Walks the RIFF chunks. A later fmt chunk replaces an earlier one; only the first data chunk
    // is kept.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t len = Le32(b.data() + at + 4);
        const std::size_t body = at + 8;
        // A chunk cut off by the file's end keeps what is there (a data chunk written too long).
        const std::size_t n = std::min<std::size_t>(len, b.size() - body);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) fmt.assign(b.data() + body, b.data() + body + n);
        else if (std::memcmp(b.data() + at, "data", 4) == 0 && !haveData) {
            data = b.subspan(body, n);
            haveData = true;
        }
        // Chunks are padded to even length, so a 5-byte chunk is followed by the next header 6
        // bytes after its body.
        at = body + n + (n & 1);
    }
    if (fmt.size() < 16 || !haveData) {
        Why(why, "WAV file without format or data");
        return false;
    }
    WORD tag = Le16(fmt.data());
    const WORD channels = Le16(fmt.data() + 2), align = Le16(fmt.data() + 12), bits = Le16(fmt.data() + 14);
    const DWORD rate = Le32(fmt.data() + 4);
    // The extensible header of integer PCM is plain PCM.
    static const std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The extensible tag is rewritten to plain PCM only when the header is long enough and its
    // subformat matches the table.
    if (tag == 0xFFFE && fmt.size() >= 40 && Le16(fmt.data() + 24) == WAVE_FORMAT_PCM &&
        std::memcmp(fmt.data() + 26, kPcmGuidTail, sizeof kPcmGuidTail) == 0)
        tag = WAVE_FORMAT_PCM;
    if (channels == 0 || rate == 0) {
        Why(why, "WAV format without channels or rate");
        return false;
    }
    if (tag == WAVE_FORMAT_PCM) {
        // Only 8- or 16-bit mono or stereo with a consistent frame size is accepted. Stereo 16-bit
        // needs an align of 4.
        if ((bits != 8 && bits != 16) || channels > 2 || align != channels * bits / 8) {
            Why(why, "PCM layout not playable: " + std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
            return false;
        }
        out.format = WAVEFORMATEX{};
        out.format.wFormatTag = WAVE_FORMAT_PCM;
        out.format.nChannels = channels;
        out.format.nSamplesPerSec = rate;
        out.format.wBitsPerSample = bits;
        out.format.nBlockAlign = align;
        out.format.nAvgBytesPerSec = rate * align;
        // A trailing partial frame is dropped. Because align equals channels*bits/8 here, it
        // cannot be zero.
        out.data.assign(data.begin(), data.end() - static_cast<std::ptrdiff_t>(data.size() % align));
        if (out.data.empty()) {
            Why(why, "no samples");
            return false;
        }
        return true;
    }
    // Compressed: the system's codec for the format says which PCM it gives.
    std::vector<std::uint8_t> header(std::max<std::size_t>(fmt.size(), sizeof(WAVEFORMATEX)));
    std::memcpy(header.data(), fmt.data(), fmt.size());
    auto* from = reinterpret_cast<WAVEFORMATEX*>(header.data());
    if (fmt.size() < sizeof(WAVEFORMATEX)) from->cbSize = 0;
    // cbSize is clipped to the extra bytes actually present after the base structure, so the codec
    // never reads past the copy.
    from->cbSize = static_cast<WORD>(std::min<std::size_t>(from->cbSize, header.size() - sizeof(WAVEFORMATEX)));
    WAVEFORMATEX to = Pcm16(std::min<WORD>(channels, 2), rate);
    // With the tag flag, the PCM tag in to is kept and the codec fills in the rest of the output
    // format it will produce.
    if (acmFormatSuggest(nullptr, from, &to, sizeof to, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) {
        Why(why, "no codec for WAV format " + std::to_string(tag));
        return false;
    }
    out.format = to;
    return AcmConvert(from, data, to, out.data, why);
}

bool DecodeMp3(std::span<const std::uint8_t> b, Pcm& out, std::string* why) {
    std::size_t at = 0;
    // An ID3v2 tag first: ten bytes of header, a size in 7-bit bytes, a footer when flagged.
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
        // Each size byte carries 7 bits: 00 00 02 01 gives 2*128+1 = 257, so frames are searched
        // from byte 267 (277 when the footer flag is set).
        const std::size_t size = (static_cast<std::size_t>(b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) |
                                 ((b[8] & 0x7F) << 7) | (b[9] & 0x7F);
        at = 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
    std::size_t end = b.size();
    // A trailing 128-byte ID3v1 tag is cut off, but only when it lies wholly after the ID3v2 tag.
    if (end >= 128 && end - 128 >= at && std::memcmp(b.data() + end - 128, "TAG", 3) == 0) end -= 128;
    // The first frame whose successor (when there is room for one) has the same stream's header.
    Mp3Frame first;
    for (; at + 4 <= end; ++at) {
        Mp3Frame f = ReadMp3Frame(b.data() + at);
        if (f.size < 4) continue;
        const std::size_t next = at + static_cast<std::size_t>(f.size);
        if (next + 4 <= end) {
            Mp3Frame g = ReadMp3Frame(b.data() + next);
            // A candidate is rejected when the header a frame later is not a frame of the same
            // version and rate; this skips sync-like bytes inside tags or data.
            if (g.size < 4 || g.version != f.version || g.rate != f.rate) continue;
        } else if (next > end) {
            continue;
        }
        first = f;
        break;
    }
    if (first.size == 0) {
        Why(why, "no MP3 frame");
        return false;
    }
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = first.channels;
    mp3.wfx.nSamplesPerSec = first.rate;
    // Bytes per second come from the bitrate: 128 kbit/s gives 16000.
    mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(first.bitrate) * 1000 / 8;
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.wBitsPerSample = 0;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    mp3.nBlockSize = static_cast<WORD>(first.size);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = 1393;
    out.format = Pcm16(first.channels, first.rate);
    // Decoding starts at the frame found, so any bytes skipped before it are not passed to the
    // codec.
    return AcmConvert(&mp3.wfx, b.subspan(at, end - at), out.format, out.data, why);
}

// ---------------------------------------------------------------------------------------------
// WinAudio

void WinAudio::Slot::release() {
    // The buffer is stopped before it is released, and the PCM is dropped, leaving the slot empty.
    if (buffer) {
        buffer->Stop();
        buffer->Release();
        buffer = nullptr;
    }
    pcm = Pcm{};
}

WinAudio::~WinAudio() {
    // All buffers are released before the device that created them.
    effect_.release();
    for (auto& v : voices_) v.release();
    if (device_) device_->Release();
}

void WinAudio::report(const std::string& what) const {
    if (trace) trace(what);
}

bool WinAudio::open() {
    // Once a device is open, later calls do nothing and return true.
    if (device_) return true;
    IDirectSound* ds = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
    if (FAILED(hr) || !ds) {
        report("sound device: none (" + Hex(hr) + ")");
        return false;
    }
    HWND hwnd = window ? window() : nullptr;
    // Priority level is set on the main window when there is one, otherwise on the desktop window.
    hr = ds->SetCooperativeLevel(hwnd ? hwnd : GetDesktopWindow(), DSSCL_PRIORITY);
    if (FAILED(hr)) {
        report("sound device: cooperative level refused (" + Hex(hr) + ")");
        ds->Release();
        return false;
    }
    device_ = ds;
    report(hwnd ? "sound device: DirectSound" : "sound device: DirectSound (on the desktop window)");
    return true;
}

// Makes the slot's buffer for its sound and copies the sound in (again after a lost buffer).
bool WinAudio::fill(Slot& slot, const std::string& path) {
    if (!slot.buffer) {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        // Sounds go on while another window is in front: the table's own secondary windows too.
        d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
        // The buffer size is capped at DSBSIZE_MAX and rounded down to whole frames; sound beyond
        // the buffer is not copied.
        d.dwBufferBytes = static_cast<DWORD>(std::min<std::size_t>(slot.pcm.data.size(), DSBSIZE_MAX));
        d.dwBufferBytes -= d.dwBufferBytes % std::max<WORD>(1, slot.pcm.format.nBlockAlign);
        d.lpwfxFormat = &slot.pcm.format;
        if (d.dwBufferBytes < DSBSIZE_MIN) {
            report("sound not loaded: " + path + ": too short");
            return false;
        }
        HRESULT hr = device_->CreateSoundBuffer(&d, &slot.buffer, nullptr);
        if (FAILED(hr) || !slot.buffer) {
            slot.buffer = nullptr;
            report("sound not loaded: " + path + ": no buffer (" + Hex(hr) + ")");
            return false;
        }
    }
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    // The whole buffer is locked at its real size, taken from the caps rather than from the PCM.
    slot.buffer->GetCaps(&caps);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = slot.buffer->Lock(0, caps.dwBufferBytes, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    // A lost buffer is restored once and locked again; the PCM kept in the slot is then copied
    // back.
    if (hr == DSERR_BUFFERLOST && SUCCEEDED(slot.buffer->Restore()))
        hr = slot.buffer->Lock(0, caps.dwBufferBytes, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) {
        report("sound not loaded: " + path + ": buffer locked (" + Hex(hr) + ")");
        return false;
    }
    const std::size_t have = slot.pcm.data.size();
    std::memcpy(p1, slot.pcm.data.data(), std::min<std::size_t>(n1, have));
    // The second region is written only when the first did not hold all the sound.
    if (p2 && n1 < have) std::memcpy(p2, slot.pcm.data.data() + n1, std::min<std::size_t>(n2, have - n1));
    slot.buffer->Unlock(p1, n1, p2, n2);
    return true;
}

bool WinAudio::play(Slot& slot, bool loop, const std::string& what) {
    if (!device_ || !slot.buffer) return false;
    HRESULT hr = slot.buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    // A buffer lost before playing is refilled from the slot's PCM and started once more.
    if (hr == DSERR_BUFFERLOST && fill(slot, what)) hr = slot.buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    if (FAILED(hr)) {
        report("sound not played: " + what + " (" + Hex(hr) + ")");
        return false;
    }
    return true;
}

bool WinAudio::dropEffect() {
    effect_.release();
    return true;
}

bool WinAudio::loadEffect(const std::string& path) {
    // The old effect goes first, so a failed load leaves no effect loaded.
    dropEffect();
    if (!device_) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        report("sound not loaded: " + path + ": cannot be read");
        return false;
    }
    std::string why;
    if (!ReadWav(bytes, effect_.pcm, &why)) {
        report("sound not loaded: " + path + ": " + why);
        effect_.release();
        return false;
    }
    if (!fill(effect_, path)) {
        effect_.release();
        return false;
    }
    return true;
}

bool WinAudio::playEffect(bool loop) { return play(effect_, loop, "effect"); }

bool WinAudio::stopEffect() {
    if (!device_ || !effect_.buffer) return true;
    // Stopping also rewinds, so the next playEffect starts from the beginning. With nothing loaded
    // this counts as success.
    return SUCCEEDED(effect_.buffer->Stop()) && SUCCEEDED(effect_.buffer->SetCurrentPosition(0));
}

bool WinAudio::setEffectVolume(int centibels) {
    if (!device_ || !effect_.buffer) return true;
    // Values are clamped to DirectSound's range, DSBVOLUME_MIN to DSBVOLUME_MAX.
    return SUCCEEDED(effect_.buffer->SetVolume(std::clamp(centibels, DSBVOLUME_MIN, DSBVOLUME_MAX)));
}

bool WinAudio::playVoice(int position, const std::string& path, int centibels) {
    // Positions 0 to 3 index the four voice slots.
    if (position < 0 || position > 3) return false;
    // A voice already playing at the position is cut off before the new clip is read.
    stopVoice(position);
    if (!device_) return false;
    Slot& slot = voices_[static_cast<std::size_t>(position)];
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        report("voice not loaded: " + path + ": cannot be read");
        return false;
    }
    std::string why;
    if (!DecodeMp3(bytes, slot.pcm, &why)) {
        report("voice not loaded: " + path + ": " + why);
        slot.release();
        return false;
    }
    if (!fill(slot, path)) {
        slot.release();
        return false;
    }
    // The volume is set before play, so the clip starts at that level.
    slot.buffer->SetVolume(std::clamp(centibels, DSBVOLUME_MIN, DSBVOLUME_MAX));
    if (!play(slot, false, path)) {
        slot.release();
        return false;
    }
    return true;
}

void WinAudio::stopVoice(int position) {
    if (position < 0 || position > 3) return;
    voices_[static_cast<std::size_t>(position)].release();
}

bool WinAudio::effectPlaying() const {
    DWORD status = 0;
    // False when no buffer is loaded or its status cannot be read.
    return effect_.buffer && SUCCEEDED(effect_.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

bool WinAudio::voicePlaying(int position) const {
    if (position < 0 || position > 3) return false;
    const Slot& slot = voices_[static_cast<std::size_t>(position)];
    DWORD status = 0;
    return slot.buffer && SUCCEEDED(slot.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

bool WinAudio::effectVolume(long* centibels) const {
    LONG v = 0;
    if (!effect_.buffer || FAILED(effect_.buffer->GetVolume(&v))) return false;
    *centibels = v;
    return true;
}

bool WinAudio::effectPosition(unsigned long* byte) const {
    // Reports the play cursor in bytes from the buffer's start; the write cursor is ignored.
    DWORD play = 0, write = 0;
    if (!effect_.buffer || FAILED(effect_.buffer->GetCurrentPosition(&play, &write))) return false;
    *byte = play;
    return true;
}

double WinAudio::effectSeconds() const { return effect_.buffer ? effect_.pcm.seconds() : 0.0; }

// Zero for an empty slot or a position outside 0 to 3.
double WinAudio::voiceSeconds(int position) const {
    if (position < 0 || position > 3) return 0.0;
    const Slot& slot = voices_[static_cast<std::size_t>(position)];
    return slot.buffer ? slot.pcm.seconds() : 0.0;
}

}  // namespace zorvan::win
