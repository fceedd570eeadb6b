#!/usr/bin/env python3
"""soundgen — the client's sounds: table effects, the background loop and the phrase voices.

    /usr/bin/python3 tools/assetgen/soundgen.py            # everything
    /usr/bin/python3 tools/assetgen/soundgen.py --effects  # only the WAV effects and the loop
    /usr/bin/python3 tools/assetgen/soundgen.py --voices   # only the MP3 voice clips

Run from the repository root. The effects and the loop are synthesised here with the standard
library alone (16-bit mono WAV, 22050 Hz); the voice clips are spoken by espeak-ng (Mandarin),
trimmed by sox and encoded by lame (mono, 24 kbit/s), so --voices needs those three programs.
Every run writes the same files.

Output:
    assets/sound/pk/sys020.wav   a card raised: a soft tick
    assets/sound/pk/sys030.wav   a card lowered: a lighter, shorter untick
    assets/sound/pk/sys070.wav   a play: a card slapped on the table
    assets/sound/pk/sys110.wav   the hint button: a short two-note chime
    assets/sound/pk/sys200.wav   the bottom handed over: a riffle shuffle
    assets/sound/pk/sys121.wav   round won: a rising fanfare
    assets/sound/pk/sys150.wav   round lost: a falling minor cadence
    assets/sound/music/tishi.wav the turn is running out: a wood-block tick
    assets/sound/music/majiang.wav the background: a calm pentatonic piece that loops seamlessly
    assets/sound/pk/v<voice>0<sex><list><nn>.mp3  a quick phrase, voice 1-4, sex 0 (female)/1 (male),
                                 list 01/02, nn the phrase's place in its list from 01
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PK = os.path.join(ROOT, "assets", "sound", "pk")
MUSIC = os.path.join(ROOT, "assets", "sound", "music")
CHAT_INI = os.path.join(ROOT, "assets", "text", "chat.ini")


# ---------------------------------------------------------------- building blocks

def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix_into(buf, sig, start, gain=1.0, wrap=False):
    """Adds sig into buf at sample `start`; with wrap the tail continues at the buffer's start."""
    n = len(buf)
    for i, v in enumerate(sig):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += v * gain


def envelope(n, attack, decay_tau, release=0.0):
    """Attack (s) to 1, then an exponential decay with time constant decay_tau (s), a linear
    release over the last `release` seconds down to exactly 0."""
    a = max(1, int(attack * RATE))
    r = int(release * RATE)
    out = []
    for i in range(n):
        if i < a:
            e = 0.5 - 0.5 * math.cos(math.pi * i / a)
        else:
            e = math.exp(-(i - a) / (decay_tau * RATE))
        if r and i >= n - r:
            e *= (n - i) / r
        out.append(e)
    return out


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=0.3, release=0.02, detune=0.0):
    n = int(seconds * RATE)
    env = envelope(n, attack, decay, release)
    out = [0.0] * n
    for mult, amp in partials:
        w = 2 * math.pi * freq * mult * (1 + detune) / RATE
        # higher partials die away faster, as on a struck or plucked string
        k = 1.0 / (1 + 0.6 * (mult - 1))
        for i in range(n):
            out[i] += amp * math.sin(w * i) * (env[i] ** (1 / k))
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(seconds * RATE))]


def lowpass(sig, cutoff):
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out = 0.0, []
    for v in sig:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(sig, cutoff):
    low = lowpass(sig, cutoff)
    return [v - l for v, l in zip(sig, low)]


def bandpass(sig, low, high):
    return lowpass(highpass(sig, low), high)


def resonator(sig, freq, q):
    """A two-pole resonant filter: gives a noise burst the pitch of a wooden body."""
    r = math.exp(-math.pi * freq / (q * RATE))
    c = 2 * r * math.cos(2 * math.pi * freq / RATE)
    y1 = y2 = 0.0
    out = []
    for v in sig:
        y = (1 - r) * v + c * y1 - r * r * y2
        out.append(y)
        y2, y1 = y1, y
    return out


def shape(sig, env):
    return [v * e for v, e in zip(sig, env)]


def normalise(sig, peak):
    m = max(abs(v) for v in sig) or 1.0
    return [v * peak / m for v in sig]


def fade_edges(sig, fade_in=0.002, fade_out=0.01):
    n = len(sig)
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    out = list(sig)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(b, n)):
        out[n - 1 - i] *= i / b
    return out


def write_wav(path, sig):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    for v in sig:
        s = int(round(max(-1.0, min(1.0, v)) * 32767))
        frames += struct.pack("<h", s)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    print("wrote", os.path.relpath(path, ROOT))


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


# ---------------------------------------------------------------- the effects

def card_tick(rng, seconds, body_hz, q, hp, decay, peak):
    n = noise(seconds, rng)
    n = highpass(n, hp)
    body = resonator(n, body_hz, q)
    click = shape(n, envelope(len(n), 0.0008, decay * 0.35))
    sig = [0.55 * b + 0.45 * c for b, c in zip(body, click)]
    sig = shape(sig, envelope(len(sig), 0.0015, decay, release=0.01))
    return normalise(fade_edges(sig, 0.0005, 0.01), peak)


def raise_tick(rng):
    # a fingertip lifting a card: soft, papery, a touch of wooden body
    return card_tick(rng, 0.09, 1800, 4, 600, 0.014, 0.50) + silence(0.03)


def lower_tick(rng):
    # putting it back: lighter, brighter and shorter than the raise
    return card_tick(rng, 0.06, 2800, 5, 1400, 0.008, 0.32) + silence(0.03)


def card_slap(rng):
    # a card thrown on the felt: a broadband snap over a dull thump of the table
    seconds = 0.32
    n = noise(seconds, rng)
    snap = shape(bandpass(n, 700, 6000), envelope(len(n), 0.0006, 0.022))
    thump = tone(150, seconds, ((1, 1.0), (2.1, 0.3)), attack=0.0015, decay=0.05)
    felt = shape(lowpass(noise(seconds, rng), 900), envelope(len(n), 0.002, 0.06))
    sig = [0.65 * s + 0.35 * t + 0.25 * f for s, t, f in zip(snap, thump, felt)]
    return normalise(fade_edges(sig, 0.0005, 0.03), 0.80)


def shuffle(rng):
    # a riffle: many card edges falling in quick, slowing succession over a soft hiss
    seconds = 1.05
    buf = silence(seconds)
    t = 0.04
    gap = 0.022
    while t < 0.85:
        tick = card_tick(rng, 0.03, rng.uniform(2200, 3400), 4, 1500, 0.005, rng.uniform(0.35, 0.6))
        mix_into(buf, tick, int(t * RATE))
        t += gap * rng.uniform(0.7, 1.3)
        gap *= 1.035
    # the final squaring of the deck
    mix_into(buf, card_slap(rng), int(0.9 * RATE), 0.45)
    hiss = shape(bandpass(noise(seconds, rng), 2000, 7000),
                 [0.12 * math.sin(math.pi * min(1.0, i / (0.9 * RATE))) for i in range(len(buf))])
    sig = [b + h for b, h in zip(buf, hiss)]
    return normalise(fade_edges(sig, 0.002, 0.05), 0.70)


def bell(freq, seconds, decay):
    # a small glass bell: a few inharmonic partials
    return tone(freq, seconds, ((1, 1.0), (2.76, 0.35), (5.4, 0.12), (8.93, 0.05)),
                attack=0.002, decay=decay, release=0.03)


def hint_chime(rng):
    seconds = 0.75
    buf = silence(seconds)
    mix_into(buf, bell(midi(88), 0.6, 0.16), 0)             # E6
    mix_into(buf, bell(midi(95), 0.62, 0.2), int(0.11 * RATE))  # B6
    return normalise(fade_edges(buf, 0.001, 0.05), 0.55)


def warning_tick(rng):
    # a wood block: a short pitched knock, clear over the music, repeated each second
    seconds = 0.2
    n = noise(seconds, rng)
    knock = resonator(shape(n, envelope(len(n), 0.0005, 0.004)), 1050, 25)
    partial = tone(1050 * 2.6, seconds, attack=0.0008, decay=0.012)
    body = tone(1050, seconds, attack=0.0008, decay=0.03)
    sig = [0.5 * k * 8 + 0.25 * p + 0.6 * b for k, p, b in zip(knock, partial, body)]
    return normalise(fade_edges(sig, 0.0005, 0.02), 0.70)


def brass(freq, seconds, decay=0.6):
    # a bright, round horn-like note from odd and even harmonics with a gentle attack
    partials = ((1, 1.0), (2, 0.55), (3, 0.38), (4, 0.22), (5, 0.12), (6, 0.06))
    return tone(freq, seconds, partials, attack=0.025, decay=decay, release=0.08)


def win_fanfare(rng):
    seconds = 2.1
    buf = silence(seconds)
    # G4 C5 E5 G5, then a held C major chord an octave up with a bright top
    steps = [(67, 0.0), (72, 0.13), (76, 0.26), (79, 0.39)]
    for note, at in steps:
        mix_into(buf, brass(midi(note), 0.3, 0.18), int(at * RATE), 0.8)
    for note in (72, 76, 79, 84):
        mix_into(buf, brass(midi(note), 1.55, 0.7), int(0.55 * RATE), 0.55)
    mix_into(buf, bell(midi(96), 1.2, 0.3), int(0.55 * RATE), 0.25)
    return normalise(fade_edges(buf, 0.002, 0.1), 0.85)


def soft_pluck(freq, seconds, decay):
    return tone(freq, seconds, ((1, 1.0), (2, 0.4), (3, 0.15), (4, 0.06)), attack=0.006, decay=decay,
                release=0.05)


def lose_cadence(rng):
    seconds = 2.3
    buf = silence(seconds)
    # a slow fall in C minor, G4 Eb4 D4 C4, ending on a low, quiet C minor chord
    for note, at in [(67, 0.0), (63, 0.3), (62, 0.6)]:
        mix_into(buf, soft_pluck(midi(note), 0.5, 0.22), int(at * RATE), 0.7)
    for note in (48, 55, 60, 63):
        mix_into(buf, soft_pluck(midi(note), 1.4, 0.55), int(0.9 * RATE), 0.45)
    return normalise(fade_edges(buf, 0.002, 0.1), 0.75)


# ---------------------------------------------------------------- the background loop

def background_loop(rng):
    """About 27 s of a calm pentatonic tune over soft chords. Every note is added circularly:
    what rings past the end continues at the start, so the loop has no seam to click at."""
    bpm = 72
    beat = 60.0 / bpm
    bars = 8
    total = int(round(bars * 4 * beat * RATE))
    buf = [0.0] * total

    # chords per bar (MIDI roots of a D major pentatonic colour): D, Bm, G, A, D, Bm, G(add9), A
    chords = [(50, 57, 62, 66), (47, 54, 59, 62), (43, 50, 55, 59), (45, 52, 57, 61),
              (50, 57, 62, 66), (47, 54, 59, 62), (43, 50, 57, 59), (45, 52, 57, 64)]
    for bar, chord in enumerate(chords):
        start = int(bar * 4 * beat * RATE)
        for k, note in enumerate(chord):
            pad = tone(midi(note), 4 * beat + 1.2, ((1, 1.0), (2, 0.25), (3, 0.08)),
                       attack=0.9, decay=3.5, release=1.0, detune=0.0015 * (k - 1.5))
            mix_into(buf, pad, start, 0.10, wrap=True)
        # a low bass pluck on beats 1 and 3
        for b in (0, 2):
            mix_into(buf, soft_pluck(midi(chord[0] - 12), 2.0, 0.6), start + int(b * beat * RATE), 0.22,
                     wrap=True)

    # the tune: D major pentatonic (D E F# A B), a plucked-string voice; (beat, midi, beats)
    tune = [
        (0, 74, 1), (1, 76, 1), (2, 78, 1.5), (3.5, 76, 0.5),
        (4, 74, 1), (5, 71, 1), (6, 74, 2),
        (8, 71, 1), (9, 69, 1), (10, 71, 1), (11, 74, 1),
        (12, 76, 3),
        (16, 78, 1), (17, 81, 1), (18, 78, 1), (19, 76, 1),
        (20, 74, 1.5), (21.5, 76, 0.5), (22, 71, 2),
        (24, 69, 1), (25, 71, 1), (26, 74, 1), (27, 76, 1),
        (28, 74, 4),
    ]
    for at, note, length in tune:
        pluck = soft_pluck(midi(note), max(1.2, length * beat + 0.9), 0.35 + 0.12 * length)
        mix_into(buf, pluck, int(at * beat * RATE), 0.30, wrap=True)
        # a quiet echo an octave up, like a second zither
        mix_into(buf, soft_pluck(midi(note + 12), 0.8, 0.15), int((at + 0.5) * beat * RATE), 0.05, wrap=True)
    return normalise(buf, 0.55)


# ---------------------------------------------------------------- voices

# espeak-ng variants per sex (0 female, 1 male) and voice code 1-4: variant, pitch (0-99), words
# a minute
VOICES = {
    0: {1: ("f2", 62, 150), 2: ("f4", 74, 165), 3: ("f1", 52, 138), 4: ("f5", 84, 175)},
    1: {1: ("m1", 38, 150), 2: ("m3", 50, 165), 3: ("m7", 26, 138), 4: ("m2", 44, 178)},
}


def read_phrases(path):
    """The two phrase lists of chat.ini (GBK): list 1 keys 1..num of [chat], list 2 keys 11..num
    of [chat1]; each as a list of texts in key order."""
    with open(path, "rb") as f:
        text = f.read().decode("gbk")
    sections, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1].strip().lower(), {})
        elif "=" in line and current is not None:
            k, v = line.split("=", 1)
            current[k.strip().lower()] = v.strip()
    one, two = sections.get("chat", {}), sections.get("chat1", {})
    list1 = [one[str(k)] for k in range(1, int(one.get("num", "0")) + 1) if str(k) in one]
    list2 = [two[str(k)] for k in range(11, int(two.get("num", "0")) + 1) if str(k) in two]
    return list1, list2


def clip_name(voice, sex, list_no, place):
    return "v%d0%d%02d%02d.mp3" % (voice, sex, list_no, place)


def speak(text, voice, sex, out_path, tmp):
    variant, pitch, speed = VOICES[sex][voice]
    raw = os.path.join(tmp, "raw.wav")
    trimmed = os.path.join(tmp, "trim.wav")
    subprocess.run(["espeak-ng", "-v", "cmn+" + variant, "-p", str(pitch), "-s", str(speed), "-w", raw, text],
                   check=True)
    # cut the silence at both ends, leave a little air, and level every clip alike (-R: the same
    # dither every run, so the files come out the same)
    subprocess.run(["sox", "-R", raw, "-r", "16000", trimmed, "silence", "1", "0.02", "0.5%", "reverse",
                    "silence", "1", "0.02", "0.5%", "reverse", "pad", "0.03", "0.06", "gain", "-n", "-2"],
                   check=True)
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "24", "--resample", "16", trimmed, out_path], check=True)


def voices():
    list1, list2 = read_phrases(CHAT_INI)
    os.makedirs(PK, exist_ok=True)
    count = 0
    with tempfile.TemporaryDirectory() as tmp:
        for list_no, phrases in ((1, list1), (2, list2)):
            for place, text in enumerate(phrases, start=1):
                for sex in (0, 1):
                    for voice in (1, 2, 3, 4):
                        speak(text, voice, sex, os.path.join(PK, clip_name(voice, sex, list_no, place)), tmp)
                        count += 1
    print("wrote %d voice clips into %s" % (count, os.path.relpath(PK, ROOT)))


def effects():
    rng = random.Random(20261213)
    write_wav(os.path.join(PK, "sys020.wav"), raise_tick(rng))
    write_wav(os.path.join(PK, "sys030.wav"), lower_tick(rng))
    write_wav(os.path.join(PK, "sys070.wav"), card_slap(rng))
    write_wav(os.path.join(PK, "sys110.wav"), hint_chime(rng))
    write_wav(os.path.join(PK, "sys200.wav"), shuffle(rng))
    write_wav(os.path.join(PK, "sys121.wav"), win_fanfare(rng))
    write_wav(os.path.join(PK, "sys150.wav"), lose_cadence(rng))
    write_wav(os.path.join(MUSIC, "tishi.wav"), warning_tick(rng))
    write_wav(os.path.join(MUSIC, "majiang.wav"), background_loop(rng))


def main(argv):
    want_effects = "--voices" not in argv or "--effects" in argv
    want_voices = "--effects" not in argv or "--voices" in argv
    if want_effects:
        effects()
    if want_voices:
        voices()


if __name__ == "__main__":
    main(sys.argv[1:])
