#!/usr/bin/env python3
"""The picture of a PDF written by cairo as a binary PPM or PGM (8-bit RGB or gray, Flate-coded
or raw), so that the colour tests can compare a PDF's pixels like any other output's.

Usage: pdf_image.py FILE.pdf OUT.ppm"""
import re
import sys
import zlib

data = open(sys.argv[1], "rb").read()
images = []
for m in re.finditer(rb"stream\r?\n", data):
    # The object's own dictionary: from its "obj" to the stream.
    start = data.rfind(b" obj", 0, m.start())
    head = data[start:m.start()]
    if b"/Image" in head and b"/Width" in head and b"endstream" not in head:
        images.append((m, head))
# The picture is RGB; a gray image beside it is its soft mask, alone it is the picture.
rgb = [i for i in images if b"/DeviceRGB" in i[1]]
for m, head in rgb[:1] or images[:1]:
    width = int(re.search(rb"/Width (\d+)", head).group(1))
    height = int(re.search(rb"/Height (\d+)", head).group(1))
    channels = 3 if b"/DeviceRGB" in head else 1
    body = data[m.end():data.index(b"endstream", m.end())]
    if b"/FlateDecode" in head:
        body = zlib.decompressobj().decompress(body)
    with open(sys.argv[2], "wb") as out:
        out.write(b"P%d\n%d %d\n255\n" % (6 if channels == 3 else 5, width, height) +
                  body[:width * height * channels])
    sys.exit(0)
sys.exit("no image in " + sys.argv[1])
