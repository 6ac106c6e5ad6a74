"""Photos that carry the tag sets of ten camera makers, made with ImageMagick, exiftool and exiv2.

No real camera files are kept in the tree; these imitate what each maker writes: IFD0, the EXIF
IFD, GPS, interoperability, IPTC (with and without a declared character set, Latin-1 text),
XMP in the common namespaces, and for some makers a maker note or an UNDEFINED block. Beside
them: a photo edited by a tool that writes XMP only ("xmponly"), a scan whose IPTC was written
by hand ("scan": a time without a zone, a dataset repeated), and cameras that keep ISO and lens
only in their maker notes (MAKER_NOTE_ONLY, in the shapes of exiv2's test data).
"""
import struct
import subprocess

COMMON = [
    "-XResolution=72", "-YResolution=72", "-ResolutionUnit=inches", "-YCbCrPositioning=Co-sited",
    "-ExifVersion=0231", "-FlashpixVersion=0100", "-ColorSpace=sRGB",
    "-ComponentsConfiguration=1 2 3 0", "-ExposureProgram=3", "-MeteringMode=5", "-Flash=16",
    "-LightSource=0", "-ExposureMode=0", "-WhiteBalance=0", "-SceneCaptureType=0",
    "-FileSource=3", "-SceneType=1", "-CustomRendered=0", "-SensingMethod=2",
    "-InteropIndex=R98", "-InteropVersion=0100",
    "-DateTimeOriginal=2024:05:06 07:08:09", "-CreateDate=2024:05:06 07:08:09",
    "-ModifyDate=2024:05:06 07:08:09", "-SubSecTimeOriginal=42", "-OffsetTimeOriginal=+02:00",
]

GPS = [
    "-GPSVersionID=2.3.0.0", "-GPSLatitude=53.55108333", "-GPSLatitudeRef=N",
    "-GPSLongitude=9.99366667", "-GPSLongitudeRef=E", "-GPSAltitude=12.5", "-GPSAltitudeRef=0",
    "-GPSTimeStamp=05:08:09", "-GPSDateStamp=2024:05:06", "-GPSImgDirection=187.25",
    "-GPSImgDirectionRef=T", "-GPSMapDatum=WGS-84", "-GPSSpeedRef=K", "-GPSSpeed=0",
]

IPTC_UTF8 = [
    "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Keywords=harbour", "-IPTC:Keywords=Elbe",
    "-IPTC:Keywords=Übersee", "-IPTC:By-line=Jens Trübiger", "-IPTC:City=Hamburg",
    "-IPTC:Country-PrimaryLocationName=Deutschland", "-IPTC:Caption-Abstract=Abend am Hafen",
    "-IPTC:CopyrightNotice=© 2024 Jens Trübiger", "-IPTC:Headline=Hafen", "-IPTC:Credit=JT",
    "-IPTC:Source=own", "-IPTC:ObjectName=Hafen 1", "-IPTC:Urgency=5",
    "-IPTC:SpecialInstructions=none", "-IPTC:DateCreated=2024:05:06",
    "-IPTC:TimeCreated=07:08:09+02:00",
]

# No character set declared: the text is Latin-1, as older software wrote it.
IPTC_LATIN1 = [
    "-charset", "iptc=Latin", "-IPTC:Keywords=Straße", "-IPTC:Keywords=Köln",
    "-IPTC:By-line=Jens Trübiger", "-IPTC:City=Köln", "-IPTC:Caption-Abstract=Dom bei Nacht",
    "-IPTC:CopyrightNotice=(c) Jens Trübiger", "-IPTC:Urgency=3", "-IPTC:Category=TRV",
]

XMP = [
    "-XMP-dc:Creator=Jens Trübiger", "-XMP-dc:Rights=© 2024 Jens Trübiger",
    "-XMP-dc:Description=Evening at the harbour, looking west over the Elbe",
    "-XMP-dc:Subject=harbour", "-XMP-dc:Subject=Elbe", "-XMP-dc:Title=Hafen",
    "-XMP-photoshop:City=Hamburg", "-XMP-photoshop:Country=Germany",
    "-XMP-photoshop:Credit=JT", "-XMP-photoshop:Source=own", "-XMP-photoshop:Headline=Hafen",
    "-XMP-photoshop:DateCreated=2024:05:06 07:08:09+02:00", "-XMP-xmpRights:Marked=True",
    "-XMP-xmpRights:WebStatement=https://example.org/rights",
    "-XMP-xmpRights:UsageTerms=Licensed for editorial use",
    "-XMP-iptcCore:Location=Landungsbrücken", "-XMP-iptcCore:CountryCode=DE",
    "-XMP-iptcCore:CreatorContactInfo={CiEmailWork=jens@example.org,CiAdrCity=Hamburg}",
    "-XMP-xmp:Rating=4", "-XMP-xmp:CreatorTool=Camera firmware 1.2",
    "-XMP-lr:HierarchicalSubject=Places|Hamburg|Hafen",
]

MAKERS = {
    "canon": ["-Make=Canon", "-Model=Canon EOS R6", "-Software=Firmware Version 1.8.1",
              "-Artist=Jens Truebiger", "-Copyright=Copyright Jens Truebiger",
              "-ExposureTime=1/250", "-FNumber=5.6", "-ISO=400", "-FocalLength=50",
              "-ShutterSpeedValue=1/250", "-ApertureValue=5.6", "-ExposureCompensation=-1/3",
              "-MaxApertureValue=1.8", "-FocalPlaneXResolution=6000", "-FocalPlaneYResolution=6000",
              "-FocalPlaneResolutionUnit=inches", "-LensModel=RF50mm F1.8 STM",
              "-LensSerialNumber=0000000000", "-BodySerialNumber=123456789012",
              "-LensInfo=50 50 1.8 1.8", "-UserComment="] + IPTC_UTF8 + GPS,
    "nikon": ["-Make=NIKON CORPORATION", "-Model=NIKON Z 6_2", "-Software=Ver.01.40",
              "-ImageDescription=                               ", "-ExposureTime=1/60",
              "-FNumber=8", "-ISO=100", "-FocalLength=24", "-ExposureCompensation=0",
              "-MaxApertureValue=4", "-DigitalZoomRatio=1", "-FocalLengthIn35mmFormat=24",
              "-Contrast=0", "-Saturation=0", "-Sharpness=0", "-SubjectDistanceRange=0",
              "-GainControl=0", "-LensInfo=24 70 4 4", "-LensModel=NIKKOR Z 24-70mm f/4 S",
              "-UserComment=Charset test"] + XMP + GPS,
    "sony": ["-Make=SONY", "-Model=ILCE-7M4", "-Software=ILCE-7M4 v1.01",
             "-ImageDescription=SONY DSC", "-ExposureTime=1/1000", "-FNumber=2.8", "-ISO=100",
             "-FocalLength=35", "-BrightnessValue=9.3828125", "-ExposureCompensation=0",
             "-MaxApertureValue=2.8", "-LensModel=FE 35mm F2.8 ZA", "-LensInfo=35 35 2.8 2.8",
             "-CompressedBitsPerPixel=3", "-RecommendedExposureIndex=100",
             "-SensitivityType=2"] + IPTC_LATIN1,
    "fujifilm": ["-Make=FUJIFILM", "-Model=X-T5", "-Software=Digital Camera X-T5 Ver2.00",
                 "-Copyright=    ", "-ExposureTime=1/125", "-FNumber=4", "-ISO=640",
                 "-FocalLength=23", "-ShutterSpeedValue=1/125", "-ApertureValue=4",
                 "-BrightnessValue=4.2", "-ExposureCompensation=2/3", "-FocalPlaneXResolution=2890",
                 "-FocalPlaneYResolution=2890", "-FocalPlaneResolutionUnit=cm",
                 "-LensMake=FUJIFILM", "-LensModel=XF23mmF1.4 R LM WR",
                 "-LensSerialNumber=3AA12345", "-BodySerialNumber=FF0123456789"] + XMP,
    "olympus": ["-Make=OLYMPUS CORPORATION", "-Model=E-M1MarkIII", "-Software=Version 1.5",
                "-ImageDescription=OLYMPUS DIGITAL CAMERA", "-ExposureTime=1/320", "-FNumber=6.3",
                "-ISO=200", "-FocalLength=150", "-MaxApertureValue=5.6", "-LightSource=0",
                "-ExposureCompensation=-2/3", "-DigitalZoomRatio=1",
                "-UserComment=                                        "] + IPTC_UTF8 + XMP,
    "panasonic": ["-Make=Panasonic", "-Model=DC-GH6", "-Software=Ver.2.3",
                  "-ExposureTime=1/50", "-FNumber=2.8", "-ISO=1600", "-FocalLength=12",
                  "-ExposureCompensation=0", "-MaxApertureValue=2.8", "-FocalLengthIn35mmFormat=24",
                  "-Contrast=0", "-Saturation=0", "-Sharpness=0", "-GainControl=2",
                  "-CompressedBitsPerPixel=4"] + GPS + IPTC_LATIN1,
    "pentax": ["-Make=RICOH IMAGING COMPANY, LTD.", "-Model=PENTAX K-3 Mark III",
               "-Software=K-3 Mark III Ver 1.40", "-Artist=Jens", "-Copyright=Jens",
               "-ExposureTime=1/4000", "-FNumber=1.4", "-ISO=3200", "-FocalLength=31",
               "-ExposureCompensation=1/3", "-SensitivityType=2", "-LensModel=smc PENTAX-FA 31mm",
               "-BodySerialNumber=1234567"] + XMP + GPS,
    "ricoh": ["-Make=RICOH IMAGING COMPANY, LTD.", "-Model=RICOH GR III", "-Software=GR III Ver 1.90",
              "-ExposureTime=1/8", "-FNumber=2.8", "-ISO=6400", "-FocalLength=18.3",
              "-FocalLengthIn35mmFormat=28", "-ExposureCompensation=-1", "-ImageUniqueID=ABCDEF0123456789",
              "-BodySerialNumber=00012345"] + IPTC_UTF8,
    "leica": ["-Make=Leica Camera AG", "-Model=LEICA Q2", "-Software=Leica Q2 2.0",
              "-Artist=Jens Trübiger", "-Copyright=© Jens Trübiger",
              "-ExposureTime=1/2000", "-FNumber=1.7", "-ISO=100", "-FocalLength=28",
              "-ExposureCompensation=0", "-FocalLengthIn35mmFormat=28",
              "-LensModel=SUMMILUX 1:1.7/28 ASPH.", "-LensMake=Leica Camera AG"] + XMP + GPS,
    "apple": ["-Make=Apple", "-Model=iPhone 15 Pro", "-Software=17.5.1", "-HostComputer=iPhone 15 Pro",
              "-ExposureTime=1/121", "-FNumber=1.78", "-ISO=64", "-FocalLength=6.765",
              "-ShutterSpeedValue=1/121", "-ApertureValue=1.78", "-BrightnessValue=6.0187",
              "-ExposureCompensation=0", "-SubjectArea=2839 2139 3175 1874",
              "-FocalLengthIn35mmFormat=24", "-LensMake=Apple",
              "-LensModel=iPhone 15 Pro back triple camera 6.765mm f/1.78",
              "-LensInfo=2.22 9 1.78 2.8", "-OffsetTime=+02:00", "-OffsetTimeDigitized=+02:00",
              "-CompositeImage=2"] + GPS + XMP,
}

# Edited by a tool that writes XMP only: exif:/tiff: namespace values, dc:title, xmp:CreateDate.
MAKERS["xmponly"] = [
    "-XMP-tiff:Make=OLYMPUS CORPORATION", "-XMP-tiff:Model=E-M5", "-XMP-exif:ExposureTime=1/320",
    "-XMP-exif:FNumber=5.6", "-XMP-exif:ISO=200", "-XMP-exif:FocalLength=45",
    "-XMP-exif:DateTimeOriginal=2019:08:09 10:11:12", "-XMP-xmp:CreateDate=2019:08:09 10:11:12",
    "-XMP-xmp:ModifyDate=2021:01:02 03:04:05", "-XMP-dc:Title=Bergsee",
    "-XMP-dc:Description=Lake in the mountains", "-XMP-xmp:Rating=5",
    "-XMP-xmp:CreatorTool=darktable 4.4", "-XMP-aux:Lens=M.12-40mm F2.8",
    "-XMP-photoshop:DateCreated=2019:08:09 10:11:12",
]
# Neither was made by a camera: no EXIF IFD of their own.
WITHOUT_COMMON = {"xmponly", "scan"}
MAKERS["scan"] = ["-Make=EPSON", "-Model=Perfection V600", "-ModifyDate=2023:03:04 10:00:00",
                  "-Software=EPSON Scan"]


def _iim(record, number, value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    return b"\x1c" + bytes([record, number]) + struct.pack(">H", len(value)) + value


# IPTC a scan tool wrote by hand: a time without its zone, a dataset that may occur once
# repeated (two records merged), a date created long before the scan.
RAW_IPTC = {
    "scan": (_iim(2, 0, b"\x00\x04") + _iim(2, 110, "Photo Archive") + _iim(2, 55, "20090506")
             + _iim(2, 60, "070809") + _iim(2, 120, "Grandmother at the lake")
             + _iim(2, 110, "Family collection")),
}


def _insert_iptc(path, iim):
    """Puts `iim` into the JPEG as a Photoshop APP13 segment, right after SOI."""
    resource = b"8BIM" + struct.pack(">H", 0x0404) + b"\x00\x00" + struct.pack(">I", len(iim))
    resource += iim + (b"\x00" if len(iim) % 2 else b"")
    payload = b"Photoshop 3.0\x00" + resource
    with open(path, "rb") as f:
        data = f.read()
    segment = b"\xff\xed" + struct.pack(">H", len(payload) + 2) + payload
    with open(path, "wb") as f:
        f.write(data[:2] + segment + data[2:])


# Cameras that keep ISO and lens in their maker notes only (no EXIF ISO, no LensModel), in the
# shapes of real cameras' notes: (exiftool arguments, exiv2 commands). exiftool's reading of
# them is the reference (maker_agreement.py).
def _kodak_note(iso):
    """Kodak's binary maker note of the DX and CX series: "KDK", then the fields; ISO at 0x60."""
    note = bytearray(b"KDK0001IDX3600  " + bytes(200))
    struct.pack_into("<H", note, 8 + 0x60, iso)
    return "set Exif.Photo.MakerNote Undefined " + " ".join(str(b) for b in note)


MAKER_NOTE_ONLY = {
    "nikon-d100": (["-Make=NIKON CORPORATION", "-Model=NIKON D100", "-ExposureTime=1/60",
                    "-FocalLength=55", "-FNumber=4"],
                   ["set Exif.Nikon3.ISOSpeed Short 0 200",
                    "set Exif.Nikon3.LensData Undefined 48 49 48 48 0 0 6 84 83 83 36 36 6",
                    "set Exif.Nikon3.LensType Byte 0"]),
    "nikon-d70": (["-Make=NIKON CORPORATION", "-Model=NIKON D70"],
                  ["set Exif.Nikon3.ISOSpeed Short 0 400",
                   "set Exif.Nikon3.Lens Rational 18/1 70/1 35/10 45/10"]),
    # An auto-ISO shot: the ISO is the base ISO times the automatic factor, not the base alone.
    "canon-auto-iso": (["-Make=Canon", "-Model=Canon PowerShot SD600", "-FocalLength=5.8",
                        "-FNumber=2.8"],
                       ["set Exif.CanonCs.ISOSpeed Short 15", "set Exif.CanonSi.ISOSpeed Short 160",
                        "set Exif.CanonSi.AutoISO Short 39"]),
    # A compact: its lens code names an EF lens it cannot carry; its lens range is its lens.
    "canon-compact": (["-Make=Canon", "-Model=Canon PowerShot A610", "-FocalLength=7.3"],
                      ["set Exif.CanonCs.ISOSpeed Short 17", "set Exif.CanonSi.ISOSpeed Short 128",
                       "set Exif.CanonSi.AutoISO Short 0", "set Exif.CanonCs.LensType Short 2",
                       "set Exif.CanonCs.Lens Short 29200 7300 1000"]),
    # Older Canon cameras: the ISO setting as a number with the 0x4000 flag; "no lens known".
    "canon-eos": (["-Make=Canon", "-Model=Canon EOS 20D", "-FocalLength=50", "-FNumber=1.8"],
                  ["set Exif.CanonCs.ISOSpeed Short 16484", "set Exif.CanonSi.ISOSpeed Short 160",
                   "set Exif.CanonSi.AutoISO Short 0", "set Exif.CanonCs.LensType Short 1",
                   "set Exif.CanonCs.Lens Short 50 50 1"]),
    "canon-unknown-lens": (["-Make=Canon", "-Model=Canon EOS 30D", "-FocalLength=95"],
                           ["set Exif.CanonCs.LensType Short 65535",
                            "set Exif.CanonCs.Lens Short 135 28 1"]),
    "kodak": (["-Make=EASTMAN KODAK COMPANY", "-Model=KODAK DX3600 DIGITAL CAMERA"],
              [_kodak_note(141)]),
    "pentax": (["-Make=PENTAX Corporation", "-Model=PENTAX *ist D", "-FocalLength=85"],
               ["set Exif.Pentax.ISO Short 6", "set Exif.Pentax.LensType Byte 3 17"]),
    # Olympus's 0x1001 holds an APEX value (5 for ISO 100), not the speed: no ISO from it.
    "olympus": (["-Make=OLYMPUS OPTICAL CO.,LTD", "-Model=C5050Z"],
                ["set Exif.Olympus.ISOSpeed Rational 5/1"]),
    "sony": (["-Make=SONY", "-Model=DSLR-A100", "-FocalLength=50"],
             ["set Exif.Sony1.LensID Long 2"]),
    "panasonic": (["-Make=Panasonic", "-Model=DMC-G1"],
                  ["set Exif.Panasonic.LensType Ascii LUMIX G VARIO 14-45/F3.5-5.6"]),
}

# exiv2 commands after exiftool: maker notes exiv2 can build, UNDEFINED blocks and rationals
# whose terms exceed 2^31 (read as signed by careless readers).
EXIV2 = {
    "canon": ["set Exif.Canon.OwnerName Ascii Jens Truebiger", "set Exif.Canon.SerialNumber Long 123456",
              "set Exif.Photo.ExposureTime Rational 167772160/3791912960"],
    "nikon": ["set Exif.Nikon3.Quality Ascii FINE", "set Exif.Nikon3.SerialNumber Ascii 7654321",
              "set Exif.Photo.FocalLength Rational 3221225472/134217728"],
    "sony": ["set Exif.Image.PrintImageMatching Undefined 80 114 105 110 116 73 77 0 48 51 48 48 0 0 0 0"],
    "fujifilm": ["set Exif.Photo.ApertureValue Rational 4294967295/1073741824"],
    "leica": ["set Exif.Photo.MakerNote Undefined 76 69 73 67 65 0 8 0 1 0 0 0 7 0 4 0 0 0 1 2 3 4 0 0 0 0"],
    "apple": ["set Exif.Photo.MakerNote Undefined 65 112 112 108 101 32 105 79 83 0 0 1 77 77 0 1 0 1 0 9 0 0 0 1 0 0 0 14 0 0 0 0"],
    "ricoh": ["set Exif.Photo.DeviceSettingDescription Undefined 0 0 0 0 1 2 3 4"],
}


def make_all(folder, names=None):
    """Makes the fixtures in `folder` (one exiftool process for all: it starts slowly)."""
    names = list(names or MAKERS)
    paths = [f"{folder}/{name}.jpg" for name in names]
    for path in paths:
        subprocess.run(["convert", "-size", "320x240", "gradient:navy-orange", "-quality", "85",
                        path], check=True)
    args = []
    for name, path in zip(names, paths):
        common = [] if name in WITHOUT_COMMON else COMMON
        args += ["-q", "-q", "-m", "-overwrite_original"] + common + MAKERS[name] + [path]
        args.append("-execute")
    argfile = f"{folder}/.exiftool-args"
    with open(argfile, "w", encoding="utf-8") as f:
        f.write("\n".join(args) + "\n")
    subprocess.run(["exiftool", "-@", argfile], check=True)
    for name, path in zip(names, paths):
        if name in EXIV2:
            cmdfile = f"{folder}/.exiv2-{name}"
            with open(cmdfile, "w", encoding="utf-8") as f:
                f.write("\n".join(EXIV2[name]) + "\n")
            subprocess.run(["exiv2", "-q", "-m", cmdfile, "mo", path], check=True)
        if name in RAW_IPTC:
            _insert_iptc(path, RAW_IPTC[name])
    return paths


def make_maker_note_only(folder):
    """Makes the MAKER_NOTE_ONLY photos in `folder`; returns their paths."""
    made = []
    args = []
    for name, (tool_args, _) in MAKER_NOTE_ONLY.items():
        path = f"{folder}/{name}.jpg"
        subprocess.run(["convert", "-size", "64x48", "gradient:navy-orange", "-quality", "85",
                        path], check=True)
        args += ["-q", "-q", "-m", "-overwrite_original"] + tool_args + [path, "-execute"]
        made.append(path)
    argfile = f"{folder}/.exiftool-args"
    with open(argfile, "w", encoding="utf-8") as f:
        f.write("\n".join(args) + "\n")
    subprocess.run(["exiftool", "-@", argfile], check=True)
    for name, (_, commands) in MAKER_NOTE_ONLY.items():
        cmdfile = f"{folder}/.exiv2-{name}"
        with open(cmdfile, "w", encoding="utf-8") as f:
            f.write("\n".join(commands) + "\n")
        subprocess.run(["exiv2", "-q", "-m", cmdfile, "mo", f"{folder}/{name}.jpg"], check=True)
    return made
