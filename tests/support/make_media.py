#!/usr/bin/env python3
"""Makes a short media file of the format its extension names, for the tests.

  make_media.py OUT.EXT [SECONDS] [TITLE ARTIST]

Most formats are encoded by ffmpeg from a 440 Hz tone (SECONDS long, default 3.5);
TITLE and ARTIST, when given, go into the container's own tags where ffmpeg writes them
(RIFF INFO for .wav). Formats Debian has no encoder for are built here byte by byte:
tracker modules (.mod .s3m .xm .it: one note on one 8-bit sample, 64 rows at speed 6 and
125 BPM, so 7.68 s, the title as the song name), DSD (.dsf .dff: mono DSD64 silence),
Shorten (.shn: a 16-bit mono tone) and Monkey's Audio (.ape: a valid header, seek table
and APE tag room, but frames that do not decode; readers get the length from the header).
Exit status 77 when the format can't be made here (.tak: no encoder in Debian)."""
import math
import os
import struct
import subprocess
import sys

RATE = 44100

FFMPEG_ARGS = {
    "mp3": ["-c:a", "libmp3lame", "-b:a", "128k"],
    "mp2": ["-c:a", "mp2", "-b:a", "192k"],
    "m4a": ["-c:a", "aac", "-b:a", "128k", "-f", "ipod"],
    "m4b": ["-c:a", "aac", "-b:a", "128k", "-f", "ipod"],
    "m4r": ["-c:a", "aac", "-b:a", "128k", "-f", "ipod"],
    "m4p": ["-c:a", "aac", "-b:a", "128k", "-f", "mp4"],
    "mp4": ["-c:a", "aac", "-b:a", "128k", "-f", "mp4"],
    "3g2": ["-c:a", "aac", "-b:a", "64k", "-f", "3g2"],
    "opus": ["-c:a", "libopus", "-b:a", "96k", "-f", "ogg"],
    "spx": ["-c:a", "libspeex", "-ar", "16000", "-ac", "1", "-f", "ogg"],
    "oga": ["-c:a", "flac", "-f", "ogg"],
    "ogg": ["-c:a", "libvorbis", "-q:a", "3"],
    "flac": ["-c:a", "flac"],
    "wv": ["-c:a", "wavpack", "-f", "wv"],
    "tta": ["-c:a", "tta", "-f", "tta"],
    "aiff": ["-c:a", "pcm_s16be", "-f", "aiff"],
    "aif": ["-c:a", "pcm_s16be", "-f", "aiff"],
    "wav": ["-c:a", "pcm_s16le", "-f", "wav"],
    "wma": ["-c:a", "wmav2", "-b:a", "128k"],
    "ac3": ["-c:a", "ac3", "-b:a", "192k", "-f", "ac3"],
    "eac3": ["-c:a", "eac3", "-b:a", "192k", "-f", "eac3"],
}


def ffmpeg(out, ext, seconds, title, artist):
    cmd = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=%d:duration=%s" % (RATE, seconds), "-ac", "2"]
    if title:
        cmd += ["-metadata", "title=" + title, "-metadata", "artist=" + artist]
    else:
        cmd += ["-map_metadata", "-1"]
    cmd += FFMPEG_ARGS[ext] + [out]
    return subprocess.call(cmd)


def pad(text, n):
    b = text.encode("latin-1", "replace")[:n]
    return b + b"\0" * (n - len(b))


def sample_8bit(n=2000):
    # A 440 Hz-ish sine as signed 8-bit, long enough to be heard.
    return bytes((int(100 * math.sin(2 * math.pi * i / 19)) & 0xFF) for i in range(n))


def make_mod(title):
    smp = sample_8bit()
    head = pad(title, 20)
    head += pad("tone", 22) + struct.pack(">HBBHH", len(smp) // 2, 0, 64, 0, 1)
    for _ in range(30):
        head += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    head += bytes([1, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    period = 428
    pattern[0:4] = bytes([(1 & 0xF0) | (period >> 8), period & 0xFF, (1 & 0x0F) << 4, 0])
    return head + bytes(pattern) + smp


def make_xm(title):
    smp = sample_8bit()
    out = b"Extended Module: " + pad(title, 20) + b"\x1a" + pad("Harmoria tests", 20) + struct.pack("<H", 0x0104)
    out += struct.pack("<IHHHHHHHH", 276, 1, 0, 2, 1, 1, 1, 6, 125) + bytes(256)
    data = bytes([0x83, 49, 1, 0x80]) + bytes([0x80]) * (63 * 2)
    out += struct.pack("<IBHH", 9, 0, 64, len(data)) + data
    inst = pad("tone", 22) + struct.pack("<BH", 0, 1) + struct.pack("<I", 40)
    inst += bytes(96 + 48 + 48 + 14) + struct.pack("<HH", 0, 0)
    inst = struct.pack("<I", 263) + inst
    inst += bytes(263 - len(inst))
    deltas = bytearray()
    prev = 0
    for b in smp:
        v = b - 256 if b > 127 else b
        deltas.append((v - prev) & 0xFF)
        prev = v
    sh = struct.pack("<IIIBbBBbB", len(smp), 0, 0, 64, 0, 0, 128, 0, 0) + pad("tone", 22)
    return out + inst + sh + bytes(deltas)


def make_s3m(title):
    smp = bytes((b + 128) & 0xFF for b in sample_8bit())  # unsigned samples
    head = pad(title, 28) + bytes([0x1A, 16, 0, 0])
    head += struct.pack("<HHHHHH", 2, 1, 1, 0, 0x1320, 2) + b"SCRM"
    head += bytes([64, 6, 125, 0xB0, 0, 0]) + bytes(8) + struct.pack("<H", 0)
    head += bytes([0, 8] + [255] * 30)
    assert len(head) == 96
    ins_at, pat_at = 112, 192
    pattern = bytes([0x20, 0x40, 1, 0]) + bytes(63)
    pattern = struct.pack("<H", len(pattern) + 2) + pattern
    smp_at = (pat_at + len(pattern) + 15) // 16 * 16
    out = bytearray(head + bytes([0, 255]) + struct.pack("<HH", ins_at // 16, pat_at // 16))
    out += bytes(ins_at - len(out))
    seg = smp_at // 16
    ins = bytes([1]) + pad("tone.raw", 12) + bytes([(seg >> 16) & 0xFF]) + struct.pack("<H", seg & 0xFFFF)
    ins += struct.pack("<IIIBBBBI", len(smp), 0, 0, 64, 0, 0, 0, 8363) + bytes(12) + pad("tone", 28) + b"SCRS"
    assert len(ins) == 80
    out += ins
    out += bytes(pat_at - len(out)) + pattern
    out += bytes(smp_at - len(out)) + smp
    return bytes(out)


def make_it(title):
    smp = sample_8bit()
    head = b"IMPM" + pad(title, 26) + struct.pack("<HHHHHHHHH", 0x1004, 2, 0, 1, 1, 0x0214, 0x0214, 1, 0)
    head += bytes([128, 48, 6, 125, 128, 0]) + struct.pack("<HII", 0, 0, 0)
    head += bytes([32] * 64) + bytes([64] * 64)
    assert len(head) == 192
    orders = bytes([0, 255])
    smp_hdr_at = 192 + 2 + 4 + 4
    pat_at = smp_hdr_at + 80
    data = bytes([0x81, 0x03, 60, 1, 0]) + bytes(63)
    pattern = struct.pack("<HH", len(data), 64) + bytes(4) + data
    data_at = pat_at + len(pattern)
    sh = b"IMPS" + pad("tone.raw", 12) + bytes([0, 64, 1, 64]) + pad("tone", 26) + bytes([1, 32])
    sh += struct.pack("<IIIIIII", len(smp), 0, 0, 8363, 0, 0, data_at) + bytes(4)
    assert len(sh) == 80
    return head + orders + struct.pack("<II", smp_hdr_at, pat_at) + sh + pattern + smp


DSD_RATE = 2822400


def dsd_bytes(seconds):
    return int(DSD_RATE * seconds) // 8


def make_dsf(seconds):
    n = dsd_bytes(seconds)
    blocks = (n + 4095) // 4096
    data = b"\x69" * (blocks * 4096)  # DSD silence pattern
    fmt = b"fmt " + struct.pack("<QIIIIIIQII", 52, 1, 0, 1, 1, DSD_RATE, 1, n * 8, 4096, 0)
    body = fmt + b"data" + struct.pack("<Q", 12 + len(data)) + data
    total = 28 + len(body)
    return b"DSD " + struct.pack("<QQQ", 28, total, 0) + body


def chunk(tag, payload):
    return tag + struct.pack(">Q", len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")


def make_dff(seconds):
    n = dsd_bytes(seconds)
    prop = b"SND " + chunk(b"FS  ", struct.pack(">I", DSD_RATE)) + chunk(b"CHNL", struct.pack(">H", 1) + b"C   ")
    prop += chunk(b"CMPR", b"DSD " + bytes([14]) + b"not compressed" + b"\0")
    body = b"DSD " + chunk(b"FVER", struct.pack(">I", 0x01050000)) + chunk(b"PROP", prop)
    body += chunk(b"DSD ", b"\x69" * n)
    return b"FRM8" + struct.pack(">Q", len(body)) + body


class Bits:
    def __init__(self):
        self.bits = []

    def uvar(self, k, value):  # Rice code: value >> k in unary (zeros, then a one), k low bits
        self.bits += [0] * (value >> k) + [1]
        self.bits += [(value >> i) & 1 for i in range(k - 1, -1, -1)]

    def ulong(self, value):
        k = max(value.bit_length(), 0)
        self.uvar(2, k)
        self.uvar(k, value)

    def svar(self, k, value):
        self.uvar(k + 1, value << 1 if value >= 0 else ((~value) << 1) | 1)

    def bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def make_shn(seconds):
    rate, block = 22050, 256
    count = int(rate * seconds)
    blocks = (count + block - 1) // block
    samples = [int(6000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(blocks * block)]
    wav = b"RIFF" + struct.pack("<I", 36 + len(samples) * 2) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(samples) * 2)
    b = Bits()
    for v in (5, 1, block, 0, 0, 0):  # signed 16-bit little-endian, mono, block, no LPC, no mean, no skip
        b.ulong(v)
    b.uvar(2, 9)  # verbatim: the WAV header
    b.uvar(5, len(wav))
    for byte in wav:
        b.uvar(8, byte)
    for i in range(blocks):
        b.uvar(2, 0)  # DIFF0: the samples themselves
        b.uvar(3, 13)
        for v in samples[i * block:(i + 1) * block]:
            b.svar(13, v)
    b.uvar(2, 4)  # quit
    return b"ajkg" + bytes([2]) + b.bytes() + bytes(16)


def make_ape(seconds):
    total = int(RATE * seconds)
    per_frame = 73728
    frames = (total + per_frame - 1) // per_frame
    final = total - (frames - 1) * per_frame
    frame_bytes = 4096
    seek = b"".join(struct.pack("<I", 52 + 24 + frames * 4 + i * frame_bytes) for i in range(frames))
    desc = b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, len(seek), 0, frames * frame_bytes, 0, 0) + bytes(16)
    header = struct.pack("<HHIIIHHI", 2000, 0, per_frame, final, frames, 16, 2, RATE)
    return desc + header + seek + bytes(frames * frame_bytes)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    seconds = float(argv[2]) if len(argv) > 2 else 3.5
    title = argv[3] if len(argv) > 4 else ""
    artist = argv[4] if len(argv) > 4 else ""
    ext = out.rsplit(".", 1)[-1].lower()
    if ext in FFMPEG_ARGS:
        return ffmpeg(out, ext, seconds, title, artist)
    makers = {
        "mod": lambda: make_mod(title), "xm": lambda: make_xm(title), "s3m": lambda: make_s3m(title),
        "it": lambda: make_it(title), "dsf": lambda: make_dsf(seconds), "dff": lambda: make_dff(seconds),
        "shn": lambda: make_shn(seconds), "ape": lambda: make_ape(seconds),
    }
    if ext not in makers:
        sys.stderr.write("no way to make ." + ext + " here\n")
        return 77
    data = makers[ext]()
    tmp = out + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
