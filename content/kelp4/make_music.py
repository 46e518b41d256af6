#!/usr/bin/env python3
"""Composes the soundtrack of Kelp4 and writes it as a General MIDI file.

128 beats per minute, 4/4, 40 bars (75 seconds), A minor, Am-F-C-G:

    bars  1-8   intro     warm pad and a plucked arpeggio; a soft kick from bar 5
    bars  9-16  build-up  bass and hats join, the snare rolls faster, a rising sweep
    bars 17-32  drop      four-on-the-floor, claps, rolling bass, stabs and the saw lead
    bars 33-40  outro     pad and a last echo of the lead; the drums thin out, fade

Python 3, nothing beyond the standard library. render_music.sh plays the score with
fluidsynth's General MIDI sound font and makes the MP3:

    python3 make_music.py kelp4.mid
"""

import struct
import sys

BPM = 128
PPQ = 480
BAR = 4 * PPQ
BARS = 40

# (channel, program); drums are channel 9.
PAD, ARP, BASS, LEAD, STAB, SWEEP, DRUMS = 0, 1, 2, 3, 4, 5, 9
PROGRAMS = {PAD: 89, ARP: 46, BASS: 38, LEAD: 81, STAB: 50, SWEEP: 94}
VOLUMES = {PAD: 84, ARP: 78, BASS: 108, LEAD: 90, STAB: 70, SWEEP: 60, DRUMS: 112}
PANS = {PAD: 64, ARP: 40, BASS: 64, LEAD: 76, STAB: 88, SWEEP: 64, DRUMS: 64}
REVERB = {PAD: 90, ARP: 70, BASS: 10, LEAD: 60, STAB: 60, SWEEP: 100, DRUMS: 30}

KICK, CLAP, SNARE, HAT, OPEN_HAT, CRASH, RIDE, TOM = 36, 39, 38, 42, 46, 49, 51, 45

# Am, F, C, G: root (for the bass) and the chord's notes (for pad and stabs).
CHORDS = [
    (45, [57, 60, 64, 69]),
    (41, [57, 60, 65, 69]),
    (48, [55, 60, 64, 67]),
    (43, [55, 59, 62, 67]),
]

# The lead, two bars per phrase, four phrases (one per chord pair, then repeated):
# (beat in the two bars, length in beats, note).
LEAD_PHRASES = [
    [(0, 1.5, 76), (1.5, 0.5, 74), (2, 1, 72), (3, 1, 69), (4, 1.5, 72), (5.5, 0.5, 74), (6, 2, 72)],
    [(0, 1, 67), (1, 1, 69), (2, 1.5, 72), (3.5, 0.5, 74), (4, 1, 76), (5, 1, 79), (6, 2, 76)],
    [(0, 1.5, 81), (1.5, 0.5, 79), (2, 1, 76), (3, 1, 72), (4, 1, 74), (5, 1, 76), (6, 1, 74), (7, 1, 71)],
    [(0, 0.5, 69), (0.5, 0.5, 72), (1, 0.5, 76), (1.5, 0.5, 81), (2, 2, 79), (4, 1.5, 76), (5.5, 0.5, 74), (6, 2, 76)],
]


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def note(self, channel, tick, length, key, velocity):
        tick = int(tick)
        length = max(1, int(length))
        velocity = max(1, min(127, int(velocity)))
        self.events.append((tick, 1, bytes([0x90 | channel, key, velocity])))
        self.events.append((tick + length, 0, bytes([0x80 | channel, key, 0])))

    def control(self, channel, tick, number, value):
        self.events.append((int(tick), 0, bytes([0xB0 | channel, number, max(0, min(127, int(value)))])))

    def program(self, channel, program):
        self.events.append((0, -1, bytes([0xC0 | channel, program - 1])))

    def tempo(self, bpm):
        micros = int(round(60000000 / bpm))
        self.events.append((0, -2, b"\xff\x51\x03" + micros.to_bytes(3, "big")))

    def data(self):
        out = bytearray()
        now = 0
        for tick, _, message in sorted(self.events, key=lambda e: (e[0], e[1])):
            out += variable_length(tick - now) + message
            now = tick
        out += variable_length(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def bar_tick(bar, beat=0.0):
    """bar counts from 1."""
    return (bar - 1) * BAR + beat * PPQ


def section(bar):
    if bar <= 8:
        return "intro"
    if bar <= 16:
        return "build"
    if bar <= 32:
        return "drop"
    return "outro"


def compose():
    track = Track()
    track.tempo(BPM)
    for channel, program in PROGRAMS.items():
        track.program(channel, program)
    for channel in VOLUMES:
        track.control(channel, 0, 7, VOLUMES[channel])
        track.control(channel, 0, 10, PANS[channel])
        track.control(channel, 0, 91, REVERB[channel])
        track.control(channel, 0, 93, 30)

    for bar in range(1, BARS + 1):
        part = section(bar)
        root, chord = CHORDS[(bar - 1) % 4]
        start = bar_tick(bar)

        # Pad: whole-bar chords, swelling in the intro, quieter under the drop.
        pad_velocity = {"intro": 50 + bar * 5, "build": 80, "drop": 62, "outro": 88 - (bar - 33) * 6}[part]
        for key in chord:
            track.note(PAD, start, BAR - 10, key, pad_velocity)

        # Arpeggio: sixteenths over the chord, two octaves, not in the outro's end.
        if part in ("intro", "build", "drop") or bar <= 36:
            pattern = [0, 1, 2, 3, 2, 1, 3, 2]
            for step in range(16):
                key = chord[pattern[step % 8]] + (12 if step % 4 == 3 else 0)
                accent = 90 if step % 4 == 0 else 62
                if part == "intro":
                    accent -= 10
                track.note(ARP, start + step * PPQ / 4, PPQ / 4 - 20, key, accent)

        # Bass: on the offbeats in the build, rolling eighths with octave jumps in the drop.
        if part == "build":
            for beat in range(4):
                track.note(BASS, start + (beat + 0.5) * PPQ, PPQ / 2 - 30, root - 12, 100)
        elif part == "drop":
            for eighth in range(8):
                key = root - 12 + (12 if eighth % 4 == 3 else 0)
                track.note(BASS, start + eighth * PPQ / 2, PPQ / 2 - 40, key, 112 if eighth % 2 else 96)
        elif part == "outro" and bar <= 36:
            track.note(BASS, start, 2 * PPQ, root - 12, 80)

        # Stabs on the offbeats of the drop.
        if part == "drop":
            for beat in (1.5, 3.5):
                for key in chord[1:]:
                    track.note(STAB, start + beat * PPQ, PPQ / 3, key + 12, 84)

        # Lead: the drop plays the four phrases twice; the outro echoes the first, softer.
        if part == "drop" or (part == "outro" and bar <= 36):
            phrase_bar = (bar - 17) % 8 if part == "drop" else (bar - 33)
            phrase = LEAD_PHRASES[phrase_bar // 2]
            offset = 4 * (phrase_bar % 2)
            velocity = 104 if part == "drop" else 70
            for beat, length, key in phrase:
                if offset <= beat < offset + 4:
                    track.note(LEAD, start + (beat - offset) * PPQ, length * PPQ - 30, key, velocity)

        # Drums.
        if part == "intro" and bar >= 5:
            for beat in range(4):
                track.note(DRUMS, start + beat * PPQ, 60, KICK, 70 + (bar - 5) * 6)
        elif part == "build":
            for beat in range(4):
                track.note(DRUMS, start + beat * PPQ, 60, KICK, 104)
                track.note(DRUMS, start + (beat + 0.5) * PPQ, 60, HAT, 70 + (bar - 9) * 4)
            # The snare rolls: quarters, eighths, sixteenths, thirty-seconds.
            division = 1 if bar <= 10 else 2 if bar <= 12 else 4 if bar <= 14 else 8
            hits = 4 * division
            for hit in range(hits):
                velocity = 50 + 60 * ((bar - 9) * hits + hit) / (8 * hits)
                track.note(DRUMS, start + hit * PPQ / division, 40, SNARE, velocity)
            if bar == 16:
                for hit in range(4):
                    track.note(DRUMS, start + (2 + hit * 0.5) * PPQ, 60, TOM - hit * 2 + 6, 110)
        elif part == "drop":
            for beat in range(4):
                track.note(DRUMS, start + beat * PPQ, 60, KICK, 120)
                track.note(DRUMS, start + (beat + 0.5) * PPQ, 80, OPEN_HAT, 78)
                track.note(DRUMS, start + beat * PPQ, 40, HAT, 60)
                track.note(DRUMS, start + (beat + 0.25) * PPQ, 40, HAT, 50)
                track.note(DRUMS, start + (beat + 0.75) * PPQ, 40, HAT, 55)
            for beat in (1, 3):
                track.note(DRUMS, start + beat * PPQ, 60, CLAP, 112)
                track.note(DRUMS, start + beat * PPQ, 60, SNARE, 80)
            if bar in (17, 25):
                track.note(DRUMS, start, PPQ, CRASH, 120)
            if bar in (24, 32):
                for hit in range(8):
                    track.note(DRUMS, start + (2 + hit / 4) * PPQ, 40, SNARE, 70 + hit * 6)
        elif part == "outro":
            if bar == 33:
                track.note(DRUMS, start, PPQ, CRASH, 110)
            if bar <= 36:
                for beat in range(4):
                    track.note(DRUMS, start + beat * PPQ, 60, KICK, 100 - (bar - 33) * 10)
                    track.note(DRUMS, start + (beat + 0.5) * PPQ, 40, HAT, 60 - (bar - 33) * 8)

    # The sweep: one long note whose pitch bends up over the build-up.
    track.note(SWEEP, bar_tick(13), 4 * BAR, 57, 100)
    for step in range(65):
        bend = int(8192 + 8191 * step / 64)
        tick = bar_tick(13) + step * 4 * BAR / 64
        track.events.append((int(tick), 0, bytes([0xE0 | SWEEP, bend & 0x7F, bend >> 7])))
    track.events.append((int(bar_tick(17)), 0, bytes([0xE0 | SWEEP, 0, 64])))
    # A last chord that rings out.
    for key in CHORDS[0][1]:
        track.note(PAD, bar_tick(BARS + 1), 2 * BAR, key, 70)
    return track


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "kelp4.mid"
    track = compose()
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ)
    with open(out, "wb") as f:
        f.write(header + track.data())


if __name__ == "__main__":
    main()
