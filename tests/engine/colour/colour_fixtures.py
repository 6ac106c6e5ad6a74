#!/usr/bin/env python3
"""Ramps of every source kind the colour tests convert, written byte by byte (no library between
the test and the file): gray, RGB, RGB with transparency, 16-bit gray and RGB as PNG; CMYK (with
an ICC profile when one is given) and CIE L*a*b* as TIFF.

Usage: colour_fixtures.py FOLDER [CMYK-PROFILE]"""
import os
import struct
import sys
import zlib

W, H = 256, 32  # rows change every 16: chroma subsampling keeps within a colour


def png(path, width, height, depth, colour_type, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def tiff(path, width, height, samples, photometric, pixels, icc=None):
    """An 8-bit little-endian TIFF in one strip; `pixels` holds width × height × samples bytes."""
    entries = []
    data = bytes(pixels)
    bps_at = 8 + len(data)
    icc_at = bps_at + 2 * samples
    ifd_at = icc_at + (len(icc) if icc else 0)
    ifd_at += ifd_at % 2
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, samples, bps_at),
               (259, 3, 1, 1), (262, 3, 1, photometric), (273, 4, 1, 8), (277, 3, 1, samples),
               (278, 3, 1, height), (279, 4, 1, len(data)), (284, 3, 1, 1)]
    if icc:
        entries.append((34675, 7, len(icc), icc_at))
    out = b"II*\x00" + struct.pack("<I", ifd_at) + data + struct.pack("<%dH" % samples, *[8] * samples)
    if icc:
        out += icc
    out += b"\x00" * (ifd_at - len(out))
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in sorted(entries):
        if kind == 3 and count == 1:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    with open(path, "wb") as f:
        f.write(out + ifd + struct.pack("<I", 0))


def main():
    folder = sys.argv[1]
    icc = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 and sys.argv[2] else None
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name)
    gray = [bytes(range(W))] * H
    png(at("gray.png"), W, H, 8, 0, gray)
    tri = lambda x: 255 - abs(2 * x - 255)  # smooth: lossy formats are judged on colour, not edges
    rgb = [bytes(v for x in range(W) for v in (x, 255 - x, tri(x)))] * H
    png(at("rgb.png"), W, H, 8, 2, rgb)
    # Clear on the left half of each row, opaque on the right: one transparent index holds it.
    rgba = [bytes(v for x in range(W) for v in (x, 255 - x, tri(x), 0 if x < W // 2 else 255))] * H
    png(at("rgba.png"), W, H, 8, 6, rgba)
    gray16 = [b"".join(struct.pack(">H", min(65535, x * 257 + (x % 7))) for x in range(W))] * H
    png(at("gray16.png"), W, H, 16, 0, gray16)
    rgb16 = [b"".join(struct.pack(">HHH", x * 257, 65535 - x * 257, tri(x) * 257) for x in range(W))] * H
    png(at("rgb16.png"), W, H, 16, 2, rgb16)
    cmyk = []
    for y in range(H):
        for x in range(W):
            cmyk += [x, (255 - x) // 2, (y // 16) * 128, x // 3]
    tiff(at("cmyk.tif"), W, H, 4, 5, cmyk, icc)
    lab = []
    for y in range(H):
        a, b = [(0, 0), (10, -30)][y // 16]
        for x in range(W):
            lab += [x, a & 255, b & 255]  # L* = x × 100 / 255; a*, b* signed
    tiff(at("lab.tif"), W, H, 3, 8, lab)


main()
