#!/usr/bin/python3
"""Synthesises the eight sound cues of the game into content/sounds/ as 16-bit mono WAV.

Each cue is a few soft sine partials with short attack and exponential decay: pops and
chimes, never harsh. Deterministic; run it again after changing a recipe.

    /usr/bin/python3 tools/art/make_sounds.py [--out content/sounds]
"""

import argparse
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, dur, start=0.0, amp=0.5, attack=0.006, decay=8.0, glide=0.0, partials=((1, 1.0), (2, 0.25), (3, 0.08))):
    """One note as (start, samples). glide: relative frequency change over the note."""
    n = int(dur * RATE)
    out = []
    phase = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        f = freq * (1.0 + glide * t / dur)
        v = 0.0
        for k, (mult, gain) in enumerate(partials):
            phase[k] += 2 * math.pi * f * mult / RATE
            v += gain * math.sin(phase[k])
        out.append(amp * env * v)
    return start, out


def mix(notes, tail=0.05):
    length = max(int(s * RATE) + len(smp) for s, smp in notes) + int(tail * RATE)
    buf = [0.0] * length
    for s, smp in notes:
        o = int(s * RATE)
        for i, v in enumerate(smp):
            buf[o + i] += v
    peak = max(1e-9, max(abs(v) for v in buf))
    scale = min(1.0, 0.7 / peak)
    # short fade-out so no cue ends with a click
    fade = int(0.01 * RATE)
    for i in range(fade):
        buf[-1 - i] *= i / fade
    return [v * scale for v in buf]


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))


C5, E5, G5, A5, C6, D6, E6, G6 = 523.25, 659.25, 783.99, 880.0, 1046.5, 1174.7, 1318.5, 1568.0

CUES = {
    # a warm rising arpeggio when a game starts
    "intro": [tone(C5, 0.7, 0.0, decay=4), tone(E5, 0.7, 0.12, decay=4), tone(G5, 0.7, 0.24, decay=4), tone(C6, 0.9, 0.36, decay=3.5)],
    # the chatbot: a bright two-note blip with a little glide
    "zodirid": [tone(G5, 0.18, 0.0, glide=0.15, decay=12), tone(D6, 0.3, 0.1, glide=0.1, decay=9)],
    # a message in another thread: a soft two-tone chime
    "notification": [tone(E6, 0.35, 0.0, amp=0.45, decay=9), tone(C6, 0.45, 0.11, amp=0.45, decay=7)],
    # the player's message leaves: a quick upward swish-pop
    "sending": [tone(A5, 0.12, 0.0, amp=0.5, glide=0.6, decay=22, partials=((1, 1.0), (2, 0.1)))],
    # the large reward: a sparkling major chord cascade
    "big_reward": [tone(f, 0.9, 0.07 * i, amp=0.35, decay=3.5) for i, f in enumerate((C5, E5, G5, C6, E6, G6))],
    # responses are ready: a gentle three-note rise
    "response_notification": [tone(C6, 0.25, 0.0, amp=0.4, decay=10), tone(E6, 0.25, 0.08, amp=0.4, decay=10), tone(G6, 0.35, 0.16, amp=0.35, decay=8)],
    # a message arrives in the open thread: a soft low pop
    "receiving": [tone(660, 0.12, 0.0, amp=0.55, glide=-0.35, decay=24, partials=((1, 1.0), (2, 0.15)))],
    # a small reward: a bright coin ding
    "reward1": [tone(E6, 0.5, 0.0, amp=0.45, decay=6, partials=((1, 1.0), (2.76, 0.2), (5.4, 0.05))), tone(G6, 0.6, 0.07, amp=0.35, decay=5)],
}


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sounds"))
    out = os.path.normpath(ap.parse_args().out)
    for name, notes in CUES.items():
        write(os.path.join(out, name + ".wav"), mix(notes))
    print("sounds written to", out)


if __name__ == "__main__":
    main()
