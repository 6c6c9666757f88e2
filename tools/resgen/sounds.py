"""Synthesised sounds: short effects, character voices and the looping
background tune, written as Ogg Vorbis (oggenc).

Every sound is also written under ".caf", the name that the Apple-store
build and the simulator ask for. Its content is the same Ogg Vorbis stream:
our audio back end recognises a file by its content, not by its name, so one
encoding serves both spellings.
"""
import io
import math
import os
import random
import shutil
import subprocess
import wave

import numpy as np

RATE = 22050
NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


class SoundError(Exception):
    pass


def hz(name):
    """"A4" -> 440.0; a plain number passes through."""
    try:
        return float(name)
    except ValueError:
        pitch, octave = name[:-1], int(name[-1])
        return 440.0 * 2 ** ((NOTE[pitch] + 12 * (octave - 4) - 9) / 12)


def t_axis(dur):
    return np.arange(int(dur * RATE)) / RATE


def env(n, attack=0.005, release=None, curve=4.0):
    """An attack ramp and an exponential fall over n samples."""
    t = np.arange(n) / RATE
    dur = n / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    d = np.exp(-curve * t / max(dur, 1e-3)) if release is None else np.clip((dur - t) / release, 0, 1)
    return a * d


def tone(freq, dur, harmonics=(1.0,), glide=1.0, vibrato=0.0, vib_rate=6.0):
    """A tone whose pitch moves from freq to freq * glide; harmonics weights."""
    t = t_axis(dur)
    f = freq * glide ** (t / max(dur, 1e-3))
    if vibrato:
        f = f * (1 + vibrato * np.sin(2 * math.pi * vib_rate * t))
    phase = 2 * math.pi * np.cumsum(f) / RATE
    out = np.zeros_like(t)
    for k, a in enumerate(harmonics, 1):
        out += a * np.sin(k * phase)
    return out


def noise(dur, rng, smooth=1):
    x = rng.standard_normal(int(dur * RATE))
    if smooth > 1:
        x = np.convolve(x, np.ones(smooth) / smooth, mode="same") * math.sqrt(smooth)
    return x


def bandnoise(dur, rng, low, high):
    """Noise between roughly low and high Hz (two box filters)."""
    x = rng.standard_normal(int(dur * RATE))
    k_hi = max(1, int(RATE / (2 * high)))
    k_lo = max(k_hi + 1, int(RATE / (2 * low)))
    a = np.convolve(x, np.ones(k_hi) / k_hi, mode="same")
    b = np.convolve(x, np.ones(k_lo) / k_lo, mode="same")
    y = a - b
    return y / (np.abs(y).max() + 1e-9)


def place(buf, clip, at):
    i = int(at * RATE)
    j = min(len(buf), i + len(clip))
    if j > i:
        buf[i:j] += clip[:j - i]
    return buf


def bell(freq, dur):
    t = t_axis(dur)
    out = np.zeros_like(t)
    for ratio, amp, decay in ((1, 1.0, 5), (2.0, 0.5, 8), (3.01, 0.25, 12), (4.2, 0.12, 16)):
        out += amp * np.sin(2 * math.pi * freq * ratio * t) * np.exp(-decay * t / dur * 2)
    return out * np.clip(t / 0.003, 0, 1)


# ---------------------------------------------------------------- effects

def fx_chime(o, rng):
    notes = [hz(n) for n in o.get("notes", "C6,E6,G6").split(",")]
    step = float(o.get("step", 0.07))
    dur = step * len(notes) + 0.5
    buf = np.zeros(int(dur * RATE))
    for i, f in enumerate(notes):
        place(buf, bell(f, 0.5) * 0.6, i * step)
    if o.get("shimmer"):
        for i in range(12):
            place(buf, bell(hz("C7") * rng.uniform(1, 2.2), 0.15) * 0.12, rng.uniform(0, dur - 0.2))
    return buf


def fx_pop(o, rng):
    f = hz(o.get("pitch", "600"))
    dur = float(o.get("dur", 0.09))
    return tone(f, dur, (1, 0.3), glide=float(o.get("glide", 2.2))) * env(int(dur * RATE), 0.002, curve=6)


def fx_click(o, rng):
    f = hz(o.get("pitch", "1200"))
    dur = float(o.get("dur", 0.05))
    n = int(dur * RATE)
    return (tone(f, dur, (1, 0.5, 0.2), glide=0.7) + 0.3 * noise(dur, rng)) * env(n, 0.001, curve=9) * 0.8


def fx_swoosh(o, rng):
    dur = float(o.get("dur", 0.3))
    up = o.get("dir", "up") == "up"
    n = int(dur * RATE)
    f0, f1 = (300, 900) if up else (900, 300)
    s = tone(f0, dur, (1, 0.3), glide=f1 / f0) * 0.4 + bandnoise(dur, rng, 500, 4000) * 0.5
    shape = np.sin(np.linspace(0, math.pi, n)) ** 1.5
    return s * shape


def fx_water(o, rng):
    dur = float(o.get("dur", 1.2))
    n = int(dur * RATE)
    s = bandnoise(dur, rng, float(o.get("low", 300)), float(o.get("high", 3000)))
    t = t_axis(dur)
    s *= 0.7 + 0.3 * np.sin(2 * math.pi * float(o.get("wobble", 3)) * t + rng.uniform(0, 6))
    if o.get("bubbles"):
        for _ in range(int(dur * float(o.get("bubbles")))):
            place(s, fx_pop({"pitch": str(rng.uniform(400, 1200)), "dur": "0.06"}, rng) * 0.5,
                  rng.uniform(0, dur - 0.1))
    return s * env(n, 0.05, release=0.2) * 0.7


def fx_drip(o, rng):
    f = float(o.get("pitch", 900)) * rng.uniform(0.85, 1.2)
    dur = 0.18
    return tone(f, dur, (1,), glide=2.5) * env(int(dur * RATE), 0.001, curve=8) * 0.8


def fx_knock(o, rng):
    dur = float(o.get("dur", 0.25))
    n = int(dur * RATE)
    f = float(o.get("pitch", 140)) * rng.uniform(0.9, 1.12)
    body = tone(f, dur, (1, 0.4), glide=0.6) * env(n, 0.001, curve=10)
    hit = bandnoise(dur, rng, 800, 6000) * env(n, 0.0005, curve=40) * float(o.get("crack", 0.6))
    return (body + hit) * 0.9


def fx_buzz(o, rng):
    dur = float(o.get("dur", 1.0))
    n = int(dur * RATE)
    f = float(o.get("pitch", 210)) * rng.uniform(0.95, 1.05)
    s = tone(f, dur, (1, 0.7, 0.5, 0.35, 0.25, 0.15), vibrato=0.04, vib_rate=rng.uniform(5, 9))
    return s * env(n, 0.05, release=0.15) * 0.35


def fx_bell2(o, rng):
    a, b = hz(o.get("high", "E5")), hz(o.get("low", "C5"))
    buf = np.zeros(int(1.3 * RATE))
    place(buf, bell(a, 0.8) * 0.6, 0)
    place(buf, bell(b, 0.9) * 0.6, 0.35)
    return buf


def fx_brass(o, rng):
    f = hz(o.get("pitch", "C4"))
    dur = float(o.get("dur", 0.45))
    n = int(dur * RATE)
    s = tone(f, dur, (1, 0.8, 0.6, 0.45, 0.3, 0.2, 0.1), vibrato=0.01)
    return s * env(n, 0.03, release=0.12) * 0.35


def fx_fanfare(o, rng):
    buf = np.zeros(int(1.4 * RATE))
    for i, n in enumerate(("C4", "E4", "G4")):
        place(buf, fx_brass({"pitch": n, "dur": "0.18"}, rng), i * 0.16)
    place(buf, fx_brass({"pitch": "C5", "dur": "0.7"}, rng), 0.5)
    return buf


def fx_thump(o, rng):
    dur = float(o.get("dur", 0.14))
    n = int(dur * RATE)
    return (tone(float(o.get("pitch", 90)), dur, (1,), glide=0.5) + 0.5 * noise(dur, rng, 6)) * env(n, 0.002, curve=12) * 0.7


def fx_rustle(o, rng):
    dur = float(o.get("dur", 0.4))
    n = int(dur * RATE)
    s = bandnoise(dur, rng, float(o.get("low", 1500)), float(o.get("high", 8000)))
    grain = (rng.random(n) < 0.02).astype(float)
    grain = np.convolve(grain, np.hanning(300), mode="same")
    return s * (0.4 + grain) * env(n, 0.01, release=0.1) * 0.6


def fx_motor(o, rng):
    dur = float(o.get("dur", 1.0))
    n = int(dur * RATE)
    f = float(o.get("pitch", 60))
    glide = float(o.get("glide", 1.0))
    s = tone(f, dur, (1, 0.6, 0.4, 0.3, 0.2), glide=glide) * 0.4 + bandnoise(dur, rng, 100, 1200) * 0.3
    return s * env(n, 0.05, release=0.1)


def fx_scrape(o, rng):
    dur = float(o.get("dur", 0.5))
    n = int(dur * RATE)
    t = t_axis(dur)
    s = bandnoise(dur, rng, 1000, 7000) * (0.6 + 0.4 * np.sin(2 * math.pi * float(o.get("rate", 8)) * t) ** 2)
    return s * env(n, 0.02, release=0.08) * 0.55


def fx_page(o, rng):
    dur = 0.35
    n = int(dur * RATE)
    return bandnoise(dur, rng, 800, 6000) * np.sin(np.linspace(0, math.pi, n)) ** 3 * 0.7


def fx_jingle(o, rng):
    """A quick rising run: progress done, sticker received, daily coins."""
    notes = [hz(n) for n in o.get("notes", "C5,E5,G5,C6").split(",")]
    buf = np.zeros(int((0.09 * len(notes) + 0.6) * RATE))
    for i, f in enumerate(notes):
        place(buf, tone(f, 0.25, (1, 0.3, 0.1)) * env(int(0.25 * RATE), 0.003, curve=5) * 0.45, i * 0.09)
        place(buf, bell(f * 2, 0.4) * 0.2, i * 0.09)
    return buf


EFFECTS = {
    "chime": fx_chime, "pop": fx_pop, "click": fx_click, "swoosh": fx_swoosh, "water": fx_water,
    "drip": fx_drip, "knock": fx_knock, "buzz": fx_buzz, "doorbell": fx_bell2, "brass": fx_brass,
    "fanfare": fx_fanfare, "thump": fx_thump, "rustle": fx_rustle, "motor": fx_motor, "scrape": fx_scrape,
    "page": fx_page, "jingle": fx_jingle,
}


def make_loop(clip, fade=0.08):
    """Makes clip seamless: its end is cross-faded into its beginning."""
    k = int(fade * RATE)
    if len(clip) <= 2 * k:
        return clip
    head, tail = clip[:k].copy(), clip[-k:]
    ramp = np.linspace(0, 1, k)
    out = clip[:-k].copy()
    out[:k] = head * ramp + tail * (1 - ramp)
    return out


# ---------------------------------------------------------------- voices

SPECIES_VOICE = {  # base pitch (Hz), formant shift, roughness
    "fox": (330, 1.15, 0.0), "cow": (150, 0.8, 0.15), "elephant": (120, 0.75, 0.1),
    "panda": (230, 0.95, 0.05), "dog": (280, 1.0, 0.25),
}
VOWELS = {"a": (800, 1200), "o": (450, 800), "u": (330, 700), "e": (500, 1800), "i": (300, 2300),
          "m": (250, 900)}
MOODS = {  # syllables: (vowel, duration, pitch start, pitch end, loudness)
    "hello": [("e", 0.16, 1.0, 1.25, 0.8), ("o", 0.28, 1.3, 1.05, 1.0)],
    "win": [("i", 0.14, 1.1, 1.3, 0.9), ("a", 0.14, 1.3, 1.5, 1.0), ("e", 0.3, 1.6, 1.7, 1.0)],
    "loose": [("o", 0.3, 1.1, 0.85, 0.9), ("u", 0.45, 0.85, 0.65, 0.8)],
    "hmm": [("m", 0.5, 1.0, 0.92, 0.7)],
    "mhm": [("m", 0.18, 1.0, 0.95, 0.7), ("m", 0.28, 1.15, 1.25, 0.8)],
    "ooo": [("o", 0.55, 1.0, 1.35, 0.9)],
    "smile": [("i", 0.12, 1.2, 1.3, 0.6), ("i", 0.12, 1.3, 1.2, 0.6), ("i", 0.16, 1.25, 1.35, 0.7)],
    "bark": [("a", 0.09, 1.3, 0.9, 1.0), ("o", 0.12, 1.2, 0.8, 0.9)],
    "step": None,
}


def voice(species, mood, rng):
    if species not in SPECIES_VOICE or mood not in MOODS:
        raise SoundError(f"unknown voice '{species} {mood}'")
    if mood == "step":
        return fx_thump({"pitch": str(rng.uniform(70, 110)), "dur": "0.12"}, rng) * 0.8
    base, shift, rough = SPECIES_VOICE[species]
    base *= rng.uniform(0.93, 1.08)
    parts = []
    for v, dur, p0, p1, loud in MOODS[mood]:
        dur *= rng.uniform(0.85, 1.2)
        n = int(dur * RATE)
        t = t_axis(dur)
        f0 = base * (p0 + (p1 - p0) * t / dur) * (1 + 0.03 * np.sin(2 * math.pi * 5.5 * t))
        phase = 2 * math.pi * np.cumsum(f0) / RATE
        f1, f2 = (f * shift for f in VOWELS[v])
        out = np.zeros(n)
        for k in range(1, 40):
            fk = k * f0
            amp = np.exp(-((fk - f1) / 180) ** 2) + 0.6 * np.exp(-((fk - f2) / 260) ** 2) + 0.25 / k
            amp = amp * (fk < RATE / 2 - 500)
            out += amp * np.sin(k * phase + (rough * rng.standard_normal() if rough else 0))
        if rough:
            out *= 1 + rough * np.sin(2 * math.pi * 30 * t)
        a = np.clip(t / 0.03, 0, 1) * np.clip((dur - t) / 0.06, 0, 1)
        parts.append(out * a * loud)
        parts.append(np.zeros(int(0.03 * RATE)))
    return np.concatenate(parts)


# ---------------------------------------------------------------- music

def music(o, rng):
    """A cheerful tune over C - Am - F - G (bars= bars at bpm=), made to loop."""
    bpm = float(o.get("bpm", 112))
    beat = 60 / bpm
    bars = int(o.get("bars", 8))
    total = bars * 4 * beat
    buf = np.zeros(int(total * RATE) + 1)
    chords = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]]
    scale = ["C5", "D5", "E5", "G5", "A5", "C6"]

    def put(clip, at):
        # wrap what runs past the end onto the beginning, so the loop is seamless
        i = int(at * RATE) % len(buf)
        j = i + len(clip)
        if j <= len(buf):
            buf[i:j] += clip
        else:
            k = len(buf) - i
            buf[i:] += clip[:k]
            buf[:len(clip) - k] += clip[k:]

    def pluck(f, dur, amp, harm=(1, 0.4, 0.2)):
        n = int(dur * RATE)
        return tone(f, dur, harm) * env(n, 0.004, curve=5) * amp

    # a tune of 8-bar sections, each with its own motif; odd sections an octave up
    motifs = [[int(rng.integers(len(scale))) for _ in range(8)] for _ in range((bars + 7) // 8)]
    for bar in range(bars):
        motif = motifs[bar // 8]
        lift = 2.0 if (bar // 8) % 2 else 1.0
        chord = chords[bar % 4]
        t0 = bar * 4 * beat
        put(pluck(hz(chord[0]) / 2, beat * 1.8, 0.35, (1, 0.2)), t0)
        put(pluck(hz(chord[0]) / 2, beat * 1.8, 0.3, (1, 0.2)), t0 + 2 * beat)
        for b in range(4):
            for nname in chord:
                put(pluck(hz(nname), beat * 0.9, 0.07), t0 + b * beat + beat / 2)
            put(noise(0.04, rng) * env(int(0.04 * RATE), 0.001, curve=10) * 0.05, t0 + b * beat + beat / 2)
        for k in range(8):
            if (bar % 2 == 1 and k in (6, 7)) or (k % 3 == 2 and rng.random() < 0.3):
                continue
            idx = (motif[k] + (bar % 4)) % len(scale)
            put(pluck(hz(scale[idx]) * lift / (2.0 if lift > 1 and idx > 3 else 1.0), beat * 0.6, 0.22,
                      (1, 0.35, 0.15, 0.08)), t0 + k * beat / 2)
    return buf[:-1]


# ---------------------------------------------------------------- writing

def encode(samples, path):
    # even loudness: an RMS of 0.2 unless that would push the peak past 0.9
    peak = np.abs(samples).max()
    rms = math.sqrt(float(np.mean(samples ** 2))) if len(samples) else 0.0
    if peak > 0:
        samples = samples * min(0.9 / peak, 0.2 / max(rms, 1e-6))
    pcm = (np.clip(samples, -1, 1) * 32767).astype("<i2").tobytes()
    wav = io.BytesIO()
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ogg = path + ".ogg"
    tool = shutil.which("oggenc")
    if not tool:
        raise SoundError("oggenc is missing (package vorbis-tools)")
    r = subprocess.run([tool, "-Q", "-q", "2", "-o", ogg, "-"], input=wav.getvalue(),
                       capture_output=True)
    if r.returncode != 0:
        raise SoundError(f"oggenc failed: {r.stderr.decode(errors='replace')}")
    shutil.copyfile(ogg, path + ".caf")
    return [ogg, path + ".caf"]


def make(entry, out_dir):
    rng = random.Random(entry.path)
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    o = entry.opts
    if entry.recipe == "music":
        samples = music(o, nrng)
    elif entry.recipe == "voice":
        if len(entry.words) != 2:
            raise SoundError("voice needs a species and a mood")
        samples = voice(entry.words[0], entry.words[1], nrng)
    else:
        kind = entry.words[0] if entry.words else None
        if kind not in EFFECTS:
            raise SoundError(f"unknown sound kind '{kind}' (known: {', '.join(sorted(EFFECTS))})")
        samples = EFFECTS[kind](o, nrng)
        if "loop" in entry.words:
            samples = make_loop(samples)
    return encode(samples, os.path.join(out_dir, entry.path))
