#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/<target>.cpp).

Usage: make_fuzz_seeds.py CORPUS_FOLDER    (normally tests/fuzz/corpus)

  level/, template/, scene/   copies of a few shipped assets
  wav/          two of the game's synthesised clips (tools/make_sounds.py) and one cut short
  ogg/          the smallest valid Ogg Vorbis streams (silence), mono and stereo
  png/          tiny images in several PNG colour types
  font/         subsets of the default font (a few glyphs, one composite, a kerning table)
  replay/       short replay scripts
  preferences/  preference stores as the game writes them (SQLite), and an empty file
"""
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")
SHIPPED = {
    "level": ["levels/Level_01.json", "levels/Level_03.json", "levels/Level_07.json"],  # plain, gold, forced skins
    "template": ["templates/level/Tree.json", "templates/level/Rail_Straight.json",
                 "templates/level/Locomotive.json", "templates/effects/Smoke_Plume.json"],
    "scene": ["scenes/Game.json", "scenes/Boot.json"],
}
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# --- WAV -------------------------------------------------------------------------------------------------

def wav_seeds(folder):
    with tempfile.TemporaryDirectory() as sounds:
        subprocess.run([sys.executable, os.path.join(HERE, "make_sounds.py"), sounds], check=True)
        for name in ("ui_click_01.wav", "ui_click_02.wav"):
            shutil.copy(os.path.join(sounds, name), os.path.join(folder, name))
        with open(os.path.join(sounds, "passengers_fill.wav"), "rb") as f:
            write(folder, "passengers_fill_cut.wav", f.read(3000))  # the data chunk claims more than follows


# --- Ogg Vorbis ------------------------------------------------------------------------------------------

class BitWriter:
    """Vorbis packs values least significant bit first."""

    def __init__(self):
        self.bytes = bytearray()
        self.used = 0

    def put(self, value, bits):
        for i in range(bits):
            if self.used == 0:
                self.bytes.append(0)
            if (value >> i) & 1:
                self.bytes[-1] |= 1 << self.used
            self.used = (self.used + 1) % 8

    def put_text(self, text):
        for c in text.encode():
            self.put(c, 8)


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_page(packets, flags, granule, sequence):
    lacing, body = bytearray(), bytearray()
    for packet in packets:
        left = len(packet)
        while left >= 255:
            lacing.append(255)
            left -= 255
        lacing.append(left)
        body += packet
    page = bytearray(b"OggS\0") + bytes([flags]) + struct.pack("<QIII", granule, 0x51A7, sequence, 0)
    page += bytes([len(lacing)]) + lacing + body
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page)


def silent_ogg(channels, rate, audio_packets):
    """One two-entry codebook and a floor every packet leaves unused: each audio packet decodes to silence."""
    ident = BitWriter()
    ident.put(1, 8)
    ident.put_text("vorbis")
    for value, bits in ((0, 32), (channels, 8), (rate, 32), (0, 32), (64000, 32), (0, 32), (8, 4), (8, 4), (1, 1)):
        ident.put(value, bits)
    comment = BitWriter()
    comment.put(3, 8)
    comment.put_text("vorbis")
    comment.put(4, 32)
    comment.put_text("seed")
    comment.put(0, 32)
    comment.put(1, 1)
    setup = BitWriter()
    setup.put(5, 8)
    setup.put_text("vorbis")
    fields = [
        (0, 8), (0x564342, 24), (1, 16), (2, 24), (0, 1), (0, 1), (0, 5), (0, 5), (0, 4),  # the codebook
        (0, 6), (0, 16),                                                                  # time transform
        (0, 6), (1, 16), (0, 5), (0, 2), (8, 4),                                          # floor 1
        (0, 6), (0, 16), (0, 24), (0, 24), (0, 24), (0, 6), (0, 8), (0, 3), (0, 1),       # residue 0
        (0, 6), (0, 16), (0, 1), (0, 1), (0, 2), (0, 8), (0, 8), (0, 8),                  # mapping 0
        (0, 6), (0, 1), (0, 16), (0, 16), (0, 8),                                         # one mode
        (1, 1),
    ]
    for value, bits in fields:
        setup.put(value, bits)
    audio = []
    for _ in range(audio_packets):
        packet = BitWriter()
        packet.put(0, 1)
        for _ in range(channels):
            packet.put(0, 1)
        audio.append(bytes(packet.bytes))
    return (ogg_page([bytes(ident.bytes)], 0x02, 0, 0) +
            ogg_page([bytes(comment.bytes), bytes(setup.bytes)], 0x00, 0, 1) +
            ogg_page(audio, 0x04, (audio_packets - 1) * 128, 2))


def ogg_seeds(folder):
    write(folder, "silence_mono.ogg", silent_ogg(1, 22050, 4))
    write(folder, "silence_stereo.ogg", silent_ogg(2, 44100, 6))


# --- PNG -------------------------------------------------------------------------------------------------

def png(width, height, colour_type, depth, rows, extra_chunks=()):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    raw = b"".join(b"\0" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    for tag, data in extra_chunks:
        out += chunk(tag, data)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def png_seeds(folder):
    rgba = [b"".join(bytes((x * 60, y * 60, 200, 255 - x * y * 10)) for x in range(4)) for y in range(4)]
    write(folder, "rgba8_4x4.png", png(4, 4, 6, 8, rgba))
    palette = bytes((255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255))
    indexed = [bytes(((0 << 6 | 1 << 4 | 2 << 2 | 3), (3 << 6 | 2 << 4 | 1 << 2 | 0))) for _ in range(8)]
    write(folder, "palette2_8x8.png", png(8, 8, 3, 2, indexed, [(b"PLTE", palette), (b"tRNS", b"\xff\x80")]))
    grey16 = [struct.pack(">HHH", 0, 30000 + y, 65535) for y in range(2)]
    write(folder, "grey16_3x2.png", png(3, 2, 0, 16, grey16))
    grey_alpha = b"".join(bytes((x * 50, 255 - x * 50)) for x in range(5))
    write(folder, "grey_alpha_5x3.png", png(5, 3, 4, 8, [grey_alpha] * 3))


# --- TrueType --------------------------------------------------------------------------------------------

def read_tables(data):
    count = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag] = data[offset:offset + length]
    return tables


def cmap_lookup(cmap):
    """Code point to glyph index, from the font's format 4 subtable."""
    count = struct.unpack_from(">H", cmap, 2)[0]
    for i in range(count):
        _, _, offset = struct.unpack_from(">HHI", cmap, 4 + 8 * i)
        if struct.unpack_from(">H", cmap, offset)[0] != 4:
            continue
        seg2 = struct.unpack_from(">H", cmap, offset + 6)[0]
        ends_at = offset + 14
        starts_at = ends_at + seg2 + 2
        deltas_at = starts_at + seg2
        ranges_at = deltas_at + seg2

        def lookup(code):
            for s in range(seg2 // 2):
                end, start = struct.unpack_from(">H", cmap, ends_at + 2 * s)[0], struct.unpack_from(">H", cmap, starts_at + 2 * s)[0]
                if start <= code <= end:
                    delta = struct.unpack_from(">h", cmap, deltas_at + 2 * s)[0]
                    range_offset = struct.unpack_from(">H", cmap, ranges_at + 2 * s)[0]
                    if range_offset == 0:
                        return (code + delta) & 0xFFFF
                    at = ranges_at + 2 * s + range_offset + 2 * (code - start)
                    glyph = struct.unpack_from(">H", cmap, at)[0]
                    return (glyph + delta) & 0xFFFF if glyph else 0
            return 0
        return lookup
    raise ValueError("no format 4 cmap")


def glyph_data(tables, glyph):
    long_loca = struct.unpack_from(">h", tables[b"head"], 50)[0] == 1
    loca = tables[b"loca"]
    if long_loca:
        start, end = struct.unpack_from(">II", loca, 4 * glyph)
    else:
        start, end = (2 * v for v in struct.unpack_from(">HH", loca, 2 * glyph))
    return tables[b"glyf"][start:end]


def components(data):
    """Glyph indices a composite glyph refers to, with the byte offset of each index."""
    if len(data) < 10 or struct.unpack_from(">h", data, 0)[0] >= 0:
        return []
    found, at = [], 10
    while True:
        flags, glyph = struct.unpack_from(">HH", data, at)
        found.append((at + 2, glyph))
        at += 4 + (4 if flags & 0x0001 else 2)
        at += 8 if flags & 0x0080 else 4 if flags & 0x0040 else 2 if flags & 0x0008 else 0
        if not flags & 0x0020:
            return found


def font_subset(text, long_loca, kerning):
    with open(FONT, "rb") as f:
        source = f.read()
    tables = read_tables(source)
    lookup = cmap_lookup(tables[b"cmap"])
    codes = sorted(set(ord(c) for c in text))
    old_glyphs = [0]
    pending = [lookup(c) for c in codes]
    while pending:
        glyph = pending.pop(0)
        if glyph in old_glyphs:
            continue
        old_glyphs.append(glyph)
        pending += [g for _, g in components(glyph_data(tables, glyph))]
    new_index = {old: new for new, old in enumerate(old_glyphs)}

    glyf, offsets = b"", []
    for old in old_glyphs:
        data = bytearray(glyph_data(tables, old))
        for at, component in components(bytes(data)):
            struct.pack_into(">H", data, at, new_index[component])
        offsets.append(len(glyf))
        glyf += bytes(data) + b"\0" * (len(data) % 2)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) if long_loca else struct.pack(">H", o // 2) for o in offsets)

    hhea = bytearray(tables[b"hhea"])
    metrics_count = struct.unpack_from(">H", hhea, 34)[0]
    hmtx = b""
    for old in old_glyphs:
        at = 4 * min(old, metrics_count - 1)
        advance = struct.unpack_from(">H", tables[b"hmtx"], at)[0]
        bearing = struct.unpack_from(">h", tables[b"hmtx"], 4 * metrics_count + 2 * (old - metrics_count)
                                     if old >= metrics_count else at + 2)[0]
        hmtx += struct.pack(">Hh", advance, bearing)
    struct.pack_into(">H", hhea, 34, len(old_glyphs))
    head = bytearray(tables[b"head"])
    struct.pack_into(">I", head, 8, 0)
    struct.pack_into(">h", head, 50, 1 if long_loca else 0)
    maxp = bytearray(tables[b"maxp"])
    struct.pack_into(">H", maxp, 4, len(old_glyphs))

    segments = [(c, c, (new_index[lookup(c)] - c) & 0xFFFF) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    seg2 = 2 * len(segments)
    selector = len(segments).bit_length() - 1  # readers binary-search the segments with these
    subtable = struct.pack(">HHHHHHH", 4, 16 + 4 * seg2, 0, seg2, 2 << selector, selector, seg2 - (2 << selector))
    subtable += b"".join(struct.pack(">H", end) for _, end, _ in segments) + b"\0\0"
    subtable += b"".join(struct.pack(">H", start) for start, _, _ in segments)
    subtable += b"".join(struct.pack(">H", delta) for _, _, delta in segments)
    subtable += b"\0\0" * len(segments)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable

    out_tables = {b"cmap": cmap, b"glyf": glyf, b"head": bytes(head), b"hhea": bytes(hhea), b"hmtx": hmtx,
                  b"loca": loca, b"maxp": bytes(maxp)}
    if kerning:
        pairs = sorted((new_index[lookup(ord(a))], new_index[lookup(ord(b))], v) for a, b, v in kerning)
        body = struct.pack(">HHHH", len(pairs), 6, 0, 0) + b"".join(struct.pack(">HHh", *p) for p in pairs)
        out_tables[b"kern"] = struct.pack(">HH", 0, 1) + struct.pack(">HHH", 0, 6 + len(body), 1) + body

    def checksum(data):
        data += b"\0" * (-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF

    tags = sorted(out_tables)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 64, 2, 16 * len(tags) - 64)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = out_tables[tag]
        out += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def font_seeds(folder):
    write(folder, "dejavu_subset_kern.ttf",
          font_subset("Level 10AVWayg\u00e9", True, [("A", "V", -80), ("A", "W", -60), ("V", "a", -50)]))
    write(folder, "dejavu_subset_short.ttf", font_subset("A g0", False, []))


# --- Replays ---------------------------------------------------------------------------------------------

def replay_seeds(folder):
    write(folder, "swipe_up.replay", b"# swipe up\n0.05 press 100 200\n0.1 move 100 260\n0.1 release 100 300\n")
    write(folder, "two_swipes.replay",
          b"0.02 press 270 300\r\n0.03 move  270 420 # left\r\n0.04 release 270 480\r\n\r\n"
          b"  0.0 press 10.5 20.25\n0.016 release 10.5 20.25\n")


# --- Preference stores -----------------------------------------------------------------------------------

def store(path, journal, values):
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size=512")
    db.execute("PRAGMA journal_mode=" + journal)
    db.execute("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT INTO preferences VALUES (?, ?)", values)
    db.commit()
    db.close()


def preference_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    for name in ("store_wal.db", "store_journal.db", "empty.db"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    store(os.path.join(folder, "store_wal.db"), "WAL",
          [("PlayerCoins", 500), ("SoundEnabled", 1), ("UnlockedSkins", "0,1"), ("CurrentSavedLevel", 3)])
    store(os.path.join(folder, "store_journal.db"), "DELETE",
          [("PlayerCoins", 4294967296), ("DisplayLevelNumber", 12), ("SelectedSkin", "Midnight")])
    write(folder, "empty.db", b"")


def main(argv):
    if len(argv) != 2:
        print("usage: make_fuzz_seeds.py CORPUS_FOLDER", file=sys.stderr)
        return 2
    corpus = argv[1]
    for name, files in SHIPPED.items():
        folder = os.path.join(corpus, name)
        os.makedirs(folder, exist_ok=True)
        for file in files:
            shutil.copy(os.path.join(ASSETS, file), folder)
    for name, make in (("wav", wav_seeds), ("ogg", ogg_seeds), ("png", png_seeds), ("font", font_seeds),
                       ("replay", replay_seeds), ("preferences", preference_seeds)):
        folder = os.path.join(corpus, name)
        os.makedirs(folder, exist_ok=True)
        make(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
