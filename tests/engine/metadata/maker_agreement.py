"""ISO and lens of photos that state them only in their maker notes, beside exiftool's reading.

    python3 maker_agreement.py LUMIVORANT FOLDER [-v]

For every photo of FOLDER without an EXIF or XMP ISO (or lens), compares what `lumivorant list`
gives with what exiftool gives (its ISO; its LensID composite and lens fields, alternatives split
at " or "). A lens agrees when every lens we name is one exiftool names, compared as the same
lens: the same words once maker prefixes ("Nikon "), model codes in parentheses and brackets are
set aside, "Art"/"Sports" read as Sigma's "A"/"S" and "f/" as "F", word order aside. A value we
give where exiftool gives none disagrees, as a different one does.
"""
import json
import os
import re
import subprocess
import sys

WORDS = {"art": "a", "sports": "s", "sport": "s", "contemporary": "c"}
PREFIXES = ("nikon", "sony", "canon", "pentax", "olympus", "minolta/sony", "minolta")
STANDARD_ISO = ("ExifIFD:ISO", "XMP-exif:ISO", "XMP-exif:ISOSpeedRatings")
STANDARD_LENS = ("ExifIFD:LensModel", "XMP-aux:Lens", "XMP-exifEX:LensModel",
                 "ExifIFD:LensInfo", "XMP-aux:LensInfo")


def words(name):
    s = str(name).lower().replace("f/", "f").replace("|", " ")
    s = re.sub(r"\([^)]*\)", " ", s).replace("[", " ").replace("]", " ")
    s = re.sub(r"(\d)\.0(?=\D|$)", r"\1", s)  # 17.0 mm is 17 mm
    out = [WORDS.get(w, w) for w in re.split(r"[\s,]+", s) if w]
    while out and out[0] in PREFIXES:
        out = out[1:]
    return out


def same_lens(a, b):
    wa, wb = set(words(a)), set(words(b))
    if not wa or not wb or {w for w in wa if "mm" in w} != {w for w in wb if "mm" in w}:
        return False
    return wa <= wb or wb <= wa


def measure(lumivorant, folder):
    """Returns ({"iso": counts, "lens": counts}, lines); counts of agree, disagree, missing."""
    exif = json.loads(subprocess.run(
        ["exiftool", "-j", "-q", "-q", "-G1", "-ISO", "-LensID", "-Lens", "-LensModel",
         "-LensInfo", "-Model", "-XMP-exif:ISO", "-XMP-exif:ISOSpeedRatings", "-XMP-aux:Lens",
         "-XMP-exifEX:LensModel", "-ext", "*", folder],
        capture_output=True, text=True).stdout or "[]")
    ours = json.loads(subprocess.run(
        [lumivorant, "list", "--no-cache", "--format", "json", "--fields", "path,iso,lens",
         folder], capture_output=True, text=True).stdout or "[]")
    ours = {os.path.realpath(r["path"]): r for r in ours}
    counts = {k: {"agree": 0, "disagree": 0, "missing": 0} for k in ("iso", "lens")}
    lines = []

    def note(kind, verdict, path, entry, got, want):
        counts[kind][verdict] += 1
        lines.append(f"{kind} {verdict}: {os.path.basename(path)} ({entry.get('IFD0:Model')}): "
                     f"ours {got!r}, exiftool {want!r}")

    for entry in exif:
        path = os.path.realpath(entry["SourceFile"])
        row = ours.get(path)
        if row is None:
            continue
        if not any(k in entry for k in STANDARD_ISO):
            theirs = [v for k, v in entry.items()
                      if k.endswith(":ISO") and not k.startswith(("ExifIFD", "XMP"))]
            want = entry.get("Composite:ISO", theirs[0] if theirs else None)
            want = None if want in (0, "0") else want
            got = row.get("iso")
            if want is None and got is not None:
                note("iso", "disagree", path, entry, got, want)
            elif want is not None:
                verdict = ("missing" if got is None else
                           "agree" if abs(float(got) - float(want)) < 0.5 else "disagree")
                note("iso", verdict, path, entry, got, want)
        if not any(k in entry for k in STANDARD_LENS):
            names = [entry[k] for k in ("Composite:LensID", "Composite:Lens") if k in entry]
            names += [v for k, v in entry.items() if k.endswith((":LensModel", ":Lens"))]
            names = [n for n in names if isinstance(n, str) and n.strip()
                     and not n.startswith("Unknown (")]
            got = row.get("lens")
            if not names and got is not None:
                note("lens", "disagree", path, entry, got, None)
            elif names:
                alternatives = [a for n in names for a in n.split(" or ")]
                verdict = ("missing" if got is None else
                           "agree" if all(any(same_lens(g, a) for a in alternatives)
                                          for g in str(got).split(" or ")) else "disagree")
                note("lens", verdict, path, entry, got, names)
    return counts, lines


def figure(name, c):
    n = sum(c.values())
    return (f"{name}: {c['agree']} of {n} agree with exiftool ({100 * c['agree'] / max(n, 1):.0f} %), "
            f"{c['disagree']} disagree, {c['missing']} missing")


if __name__ == "__main__":
    counts, lines = measure(sys.argv[1], sys.argv[2])
    for line in lines:
        if "-v" in sys.argv or " agree:" not in line:
            print(line)
    print(figure("maker-note ISO", counts["iso"]))
    print(figure("maker-note lens", counts["lens"]))
