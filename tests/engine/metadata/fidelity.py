"""How much of a photo's EXIF, IPTC and XMP survives `lumivorant convert`, tag by tag, as exiftool
reads it.

usage: fidelity.py LUMIVORANT WORKDIR [--format jpeg,tiff,…] [--min-percent 99] [PHOTO…]

Without photos, the ten camera-maker fixtures of camera_fixtures.py are made and used. Every
value of the source in IFD0, the EXIF, GPS and interoperability IFDs, PrintIM, IPTC and XMP is
looked up in the output (exiftool -n: numbers as stored). A value the conversion changes by rule
(docs/metadata.md) is listed with its reason and left out of the figure; any other difference is a
corruption, any value missing a loss. Fails when a value is corrupted or fewer than --min-percent
survive, or when a maker-note value exiftool reads in the source changes (they are compared
apart and reported).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import camera_fixtures  # noqa: E402

COUNTED = ("IFD0", "ExifIFD", "GPS", "InteropIFD", "IPTC", "PrintIM")
IGNORED = ("System", "File", "JFIF", "Composite", "ExifTool", "IFD1", "ICC_Profile",
           "ICC-header", "ICC-chrm", "ICC-meas", "ICC-view", "Photoshop", "Jpeg2000", "PNG",
           "APP14", "JUMBF")

# Values every conversion restates, with the reason (docs/metadata.md).
RULES = {
    "IFD0:Orientation": "the pixels are written upright",
    "IFD0:Software": "names the program that wrote the file",
    "IFD0:XResolution": "the output's resolution",
    "IFD0:YResolution": "the output's resolution",
    "IFD0:ResolutionUnit": "the output's resolution (inches)",
    "ExifIFD:ExifImageWidth": "the output's pixel size",
    "ExifIFD:ExifImageHeight": "the output's pixel size",
    "ExifIFD:ColorSpace": "the output's colour space",
    "IPTC:CodedCharacterSet": "IPTC text is written as UTF-8",
    "IFD0:YCbCrPositioning": "describes YCbCr storage, which an RGB TIFF does not use",
    "XMP-photoshop:ICCProfileName": "the output's colour profile",
    "XMP-exif:ExifImageWidth": "the output's pixel size",
    "XMP-exif:ExifImageHeight": "the output's pixel size",
    "XMP-exif:ColorSpace": "the output's colour space",
    "XMP-tiff:ImageWidth": "the output's pixel size",
    "XMP-tiff:ImageHeight": "the output's pixel size",
    "XMP-tiff:Orientation": "the pixels are written upright",
    "XMP-tiff:XResolution": "the output's resolution",
    "XMP-tiff:YResolution": "the output's resolution",
    "XMP-tiff:ResolutionUnit": "the output's resolution (inches)",
}

# How the source's pixels were stored (IFD0's storage tags, a DNG's raw-data tags, their XMP
# copies): the output states its own (docs/metadata.md, "Removed because they describe the
# source's storage").
STORAGE = {
    "IFD0:" + t for t in (
        "Compression", "ImageWidth", "ImageHeight", "BitsPerSample", "SubfileType",
        "SamplesPerPixel", "PlanarConfiguration", "PhotometricInterpretation",
        "ReferenceBlackWhite", "YCbCrCoefficients", "YCbCrSubSampling", "WhitePoint",
        "PrimaryChromaticities", "TransferFunction", "StripOffsets", "StripByteCounts",
        "RowsPerStrip", "TileWidth", "TileLength", "SubIFDs",
        # DNG
        "DNGVersion", "DNGBackwardVersion", "UniqueCameraModel", "LinearResponseLimit",
        "ColorMatrix1", "ColorMatrix2", "CalibrationIlluminant1", "CalibrationIlluminant2",
        "BaselineSharpness", "BaselineNoise", "BaselineExposure", "AsShotNeutral",
        "AnalogBalance", "PreviewColorSpace", "ShadowScale", "RawDataUniqueID", "ProfileName",
        "ProfileLookTableDims", "ProfileHueSatMapDims", "ProfileEmbedPolicy", "ProfileCopyright",
        "ProfileCalibrationSig", "PreviewSettingsDigest", "PreviewDateTime",
        "PreviewApplicationVersion", "PreviewApplicationName", "CameraCalibration1",
        "CameraCalibration2", "ForwardMatrix1", "ForwardMatrix2", "CameraCalibrationSig",
        "ReductionMatrix1", "ReductionMatrix2", "AsShotWhiteXY", "BaselineExposureOffset",
        "DefaultBlackRender", "NoiseProfile", "OriginalRawFileName", "OriginalRawFileData",
        "ProfileToneCurve", "ProfileHueSatMapData1", "ProfileHueSatMapData2",
        "ProfileLookTableData", "ProfileLookTableEncoding", "DefaultUserCrop")
} | {
    "XMP-tiff:" + t for t in (
        "Compression", "PhotometricInterpretation", "SamplesPerPixel", "PlanarConfiguration",
        "BitsPerSample", "YCbCrSubSampling", "WhitePoint", "PrimaryChromaticities",
        "TransferFunction", "ReferenceBlackWhite")
}


def same_value(before, after):
    """Equal as exiftool reads them, where a difference is only of form: an empty struct's white
    space, the first of two copies of a property (XMP that had it twice keeps the first, as
    exiftool reads it), legacy IPTC text read again as the UTF-8 it was."""
    if before == after:
        return True
    if isinstance(before, str) and isinstance(after, str):
        if not before.strip() and not after.strip():
            return True
        try:
            if before.encode("latin-1").decode("utf-8") == after:
                return True
        except (UnicodeEncodeError, UnicodeDecodeError):
            pass
    if isinstance(before, list) and before and not isinstance(after, list):
        return same_value(before[0], after) or after in before
    return False


def exiftool(paths):
    """Every tag of each file, in one exiftool run. A tag the file holds more than once (two IPTC
    Credit datasets) gives the sorted list of its values: exiftool's JSON does not keep the file's
    order of copies (the unit tests check that order)."""
    out = subprocess.run(["exiftool", "-j", "-a", "-G1:4", "-n", "-b", "-struct"] + paths,
                         check=True, capture_output=True, text=True).stdout
    files = {}
    for d in json.loads(out):
        tags = {}
        for key, value in d.items():
            # Family 4 names the copies of a repeated tag "IPTC:Copy1:Credit".
            tags.setdefault(re.sub(r":Copy\d+", "", key), []).append(value)
        files[os.path.abspath(d["SourceFile"])] = {
            k: v[0] if len(v) == 1 else sorted(v, key=str) for k, v in tags.items()}
    return files


def group(key):
    return key.split(":", 1)[0]


def counted(key):
    g = group(key)
    return g in COUNTED or g.startswith("XMP-")


def ignored(key):
    g = group(key)
    return (g in IGNORED or g.startswith("ICC") or key.startswith("XMP-x:")
            or key == "SourceFile")


def compare(source, a, b, report):
    n = survived = 0
    for key, value in a.items():
        if ignored(key) or not counted(key):
            continue
        if key in RULES and b.get(key) != value:
            report["rules"].setdefault(key, RULES[key])
            continue
        if key in STORAGE and b.get(key) != value:
            report["rules"].setdefault(key, "describes how the source's pixels were stored")
            continue
        n += 1
        if key not in b:
            report["lost"].append((os.path.basename(source), key, value))
        elif not same_value(value, b[key]):
            report["corrupted"].append((os.path.basename(source), key, value, b[key]))
        else:
            survived += 1
    makers_a = {k: v for k, v in a.items() if not ignored(k) and not counted(k)}
    makers_b = {k: v for k, v in b.items() if not ignored(k) and not counted(k)}
    report["maker"] += len(makers_a)
    report["maker_kept"] += sum(1 for k, v in makers_a.items() if makers_b.get(k) == v)
    return n, survived


def main():
    p = argparse.ArgumentParser()
    p.add_argument("lumivorant")
    p.add_argument("work")
    p.add_argument("--format", default="jpeg")
    p.add_argument("--min-percent", type=float, default=99.0)
    p.add_argument("photos", nargs="*")
    args = p.parse_args()
    src, out = os.path.join(args.work, "src"), os.path.join(args.work, "out")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(src), os.makedirs(out)
    photos = [shutil.copy(p, src) for p in args.photos] or camera_fixtures.make_all(src)
    ext = {"jpeg": "jpg", "tiff": "tiff", "png": "png", "jpeg2000": "jp2"}
    formats = args.format.split(",")
    outputs = {}
    for fmt in formats:
        folder = os.path.join(out, fmt)
        os.makedirs(folder)
        subprocess.run([args.lumivorant, "convert", "--format", fmt, "--output", folder] + photos,
                       check=True, stdout=subprocess.DEVNULL)
        outputs[fmt] = [os.path.join(folder, os.path.splitext(os.path.basename(p))[0] + "."
                                     + ext[fmt]) for p in photos]
    tags = exiftool([os.path.abspath(p) for p in photos]
                    + [os.path.abspath(o) for f in formats for o in outputs[f]])
    failed = False
    for fmt in formats:
        report = {"rules": {}, "lost": [], "corrupted": [], "maker": 0, "maker_kept": 0}
        total = kept = 0
        for photo, output in zip(photos, outputs[fmt]):
            n, s = compare(photo, tags[os.path.abspath(photo)], tags[os.path.abspath(output)],
                           report)
            total, kept = total + n, kept + s
        percent = 100.0 * kept / total if total else 100.0
        print(f"{fmt}: {len(photos)} photos, {total} values, {kept} unchanged: {percent:.2f} %")
        for key, why in sorted(report["rules"].items()):
            print(f"  changed by rule: {key} ({why})")
        for f, key, value in report["lost"]:
            print(f"  LOST {f} {key} = {value!r}")
        for f, key, before, after in report["corrupted"]:
            print(f"  CHANGED {f} {key}: {before!r} -> {after!r}")
        print(f"  maker-note values: {report['maker_kept']} of {report['maker']} unchanged")
        failed = failed or bool(report["corrupted"]) or percent < args.min_percent or \
            report["maker_kept"] < report["maker"]
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
