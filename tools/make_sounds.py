#!/usr/bin/env python3
"""Synthesises the game's sound clips as 16-bit mono WAV files.

Usage: make_sounds.py OUTPUT_FOLDER

Every clip is made from sines, noise and envelopes with a fixed random seed, so each build writes the
same bytes. Loops (timer tick, train moving) are cross-faded at the seam so they repeat without a click.
The asset database loads each file as a clip named after its stem (train_win.wav -> "train_win").
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def seconds(n):
    return int(n * RATE)


def silence(duration):
    return [0.0] * seconds(duration)


def sine(freq, duration, phase=0.0):
    step = 2.0 * math.pi / RATE
    return [math.sin(phase + step * freq * i) for i in range(seconds(duration))]


def sweep(start_freq, end_freq, duration):
    """A sine whose pitch glides exponentially from start_freq to end_freq."""
    n = seconds(duration)
    out, phase = [], 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        freq = start_freq * (end_freq / start_freq) ** t
        phase += 2.0 * math.pi * freq / RATE
        out.append(math.sin(phase))
    return out


def noise(duration, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(seconds(duration))]


def low_pass(samples, cutoff):
    """One-pole low-pass filter."""
    alpha = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    out, y = [], 0.0
    for x in samples:
        y += alpha * (x - y)
        out.append(y)
    return out


def high_pass(samples, cutoff):
    smooth = low_pass(samples, cutoff)
    return [x - s for x, s in zip(samples, smooth)]


def decay(samples, time_constant, attack=0.002):
    """Exponential fall after a short linear attack (no click at the start)."""
    attack_n = max(1, seconds(attack))
    out = []
    for i, x in enumerate(samples):
        t = i / RATE
        gain = math.exp(-t / time_constant)
        if i < attack_n:
            gain *= i / attack_n
        out.append(x * gain)
    return out


def fade_out(samples, duration):
    n = min(len(samples), seconds(duration))
    out = list(samples)
    for i in range(n):
        out[len(out) - n + i] *= 1.0 - (i + 1) / n
    return out


def mix(*tracks):
    length = max(len(t) for t, _ in tracks)
    out = [0.0] * length
    for track, gain in tracks:
        for i, x in enumerate(track):
            out[i] += x * gain
    return out


def place(track, offset, length):
    """The track starting `offset` seconds into a clip of `length` seconds."""
    out = [0.0] * seconds(length)
    start = seconds(offset)
    for i, x in enumerate(track):
        if start + i < len(out):
            out[start + i] = x
    return out


def seamless_loop(samples, loop_length, crossfade):
    """Folds the material past loop_length back over the start, so the end runs into the beginning."""
    n, f = seconds(loop_length), seconds(crossfade)
    assert len(samples) >= n + f
    out = list(samples[:n])
    for i in range(f):
        w = i / f
        out[i] = samples[i] * w + samples[n + i] * (1.0 - w)
    return out


def normalise(samples, peak):
    top = max(abs(x) for x in samples) or 1.0
    return [x * peak / top for x in samples]


def write_wav(folder, name, samples, peak=0.8):
    samples = normalise(samples, peak)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(x * 32767))))) for x in samples)
    with wave.open(os.path.join(folder, name + ".wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def bell(freq, duration, time_constant):
    """A bright tone: the fundamental with two soft upper partials."""
    tone = mix((sine(freq, duration), 1.0), (sine(freq * 2.0, duration), 0.35), (sine(freq * 3.01, duration), 0.15))
    return decay(tone, time_constant)


# ---- the clips ----

def ui_click_01(rng):
    body = decay(sine(1800, 0.05), 0.006)
    tick = decay(high_pass(noise(0.05, rng), 3000), 0.002)
    return mix((body, 1.0), (tick, 0.5))


def ui_click_02(rng):
    body = decay(sweep(2600, 2000, 0.06), 0.008)
    tick = decay(high_pass(noise(0.06, rng), 4000), 0.0015)
    return mix((body, 0.8), (tick, 0.4))


def ui_timer(rng):
    """One tick per second; loops."""
    tick = mix((decay(sine(1500, 0.08), 0.012), 1.0), (decay(sine(3000, 0.08), 0.006), 0.3))
    return place(tick, 0.0, 1.0)


def train_win(rng):
    notes = [523.25, 659.25, 783.99, 1046.5]  # C, E, G, high C
    track = [0.0] * seconds(1.4)
    for k, freq in enumerate(notes):
        last = k == len(notes) - 1
        note = bell(freq, 0.9 if last else 0.35, 0.35 if last else 0.12)
        for i, x in enumerate(place(note, 0.12 * k, 1.4)):
            track[i] += x
    return fade_out(track, 0.1)


def train_crash(rng):
    boom = decay(sweep(110, 35, 1.0), 0.25, attack=0.004)
    crunch = decay(low_pass(noise(1.0, rng), 1800), 0.18, attack=0.001)
    rattle = decay(high_pass(noise(1.0, rng), 2500), 0.06)
    return fade_out(mix((boom, 1.0), (crunch, 0.9), (rattle, 0.35)), 0.15)


def train_moving(rng):
    """A steady chug: two noise puffs per half second over a low rumble; loops."""
    loop, overlap = 1.0, 0.1
    total = loop + overlap
    rumble = low_pass(noise(total, rng), 180)
    puff = decay(low_pass(high_pass(noise(0.2, rng), 300), 2500), 0.05, attack=0.01)
    chugs = [0.0] * seconds(total)
    for beat in range(int(total / 0.25) + 1):
        for i, x in enumerate(place(puff, beat * 0.25, total)):
            chugs[i] += x * (1.0 if beat % 2 == 0 else 0.7)
    hum = [0.3 * math.sin(2 * math.pi * 55 * i / RATE) for i in range(seconds(total))]
    return seamless_loop(mix((rumble, 1.2), (chugs, 1.0), (hum, 0.6)), loop, overlap)


def train_stop(rng):
    squeal = decay(mix((sweep(2400, 1900, 0.6), 1.0), (sweep(3610, 2850, 0.6), 0.4)), 0.2, attack=0.03)
    hiss = decay(high_pass(noise(0.6, rng), 3500), 0.25, attack=0.05)
    clunk = decay(sine(90, 0.6), 0.05)
    return fade_out(mix((squeal, 0.5), (hiss, 0.6), (clunk, 0.8)), 0.08)


def coin_fill(rng):
    first = bell(987.77, 0.1, 0.04)  # B5
    second = bell(1318.5, 0.35, 0.12)  # E6
    return mix((place(first, 0.0, 0.4), 1.0), (place(second, 0.07, 0.4), 1.0))


def passengers_fill(rng):
    pop = decay(sweep(420, 980, 0.22), 0.06, attack=0.004)
    air = decay(low_pass(noise(0.22, rng), 1200), 0.02)
    return fade_out(mix((pop, 1.0), (air, 0.3)), 0.03)


CLIPS = {
    "ui_click_01": (ui_click_01, 0.7),
    "ui_click_02": (ui_click_02, 0.6),
    "ui_timer": (ui_timer, 0.6),
    "train_win": (train_win, 0.8),
    "train_crash": (train_crash, 0.9),
    "train_moving": (train_moving, 0.7),
    "train_stop": (train_stop, 0.7),
    "coin_fill": (coin_fill, 0.7),
    "passengers_fill": (passengers_fill, 0.7),
}


def main(argv):
    if len(argv) != 2:
        print("usage: make_sounds.py OUTPUT_FOLDER", file=sys.stderr)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for index, (name, (make, peak)) in enumerate(sorted(CLIPS.items())):
        write_wav(folder, name, make(random.Random(1000 + index)), peak)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
