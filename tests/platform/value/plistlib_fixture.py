#!/usr/bin/env python3
"""Writes and checks property lists with Python's plistlib, an independent implementation.

  plistlib_fixture.py write FOLDER   writes sample.xml, sample.binary and uid.binary
  plistlib_fixture.py check FILE     exits 0 when FILE holds exactly the sample, 1 otherwise
"""
import datetime
import plistlib
import sys

SAMPLE = {
    "name": "Lumivorant",
    "unicode": "Größe – 写真 😀",
    "count": 42,
    "negative": -7,
    "big": 2**40 + 3,
    "min": -(2**63),
    "max": 2**63 - 1,
    "ratio": 0.1,
    "pi": 3.141592653589793,
    "yes": True,
    "no": False,
    "when": datetime.datetime(2021, 6, 15, 12, 30, 45),
    "old": datetime.datetime(1900, 1, 1, 0, 0, 0),
    "far": datetime.datetime(2100, 12, 31, 23, 59, 59),
    "bytes": bytes(range(256)),
    "emptyData": b"",
    "emptyString": "",
    "emptyArray": [],
    "emptyDict": {},
    "nested": {"list": [1, "two", [3.5, {"deep": [True]}]]},
}


def main():
    command, target = sys.argv[1], sys.argv[2]
    if command == "write":
        # sort_keys=False keeps the order above, which the reader must preserve.
        with open(f"{target}/sample.xml", "wb") as f:
            plistlib.dump(SAMPLE, f, fmt=plistlib.FMT_XML, sort_keys=False)
        with open(f"{target}/sample.binary", "wb") as f:
            plistlib.dump(SAMPLE, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
        with open(f"{target}/uid.binary", "wb") as f:
            plistlib.dump({"root": plistlib.UID(5)}, f, fmt=plistlib.FMT_BINARY)
        return 0
    if command == "check":
        with open(target, "rb") as f:
            loaded = plistlib.load(f)
        if loaded != SAMPLE:
            for key in SAMPLE:
                if loaded.get(key) != SAMPLE[key]:
                    print(f"{key}: {loaded.get(key)!r} != {SAMPLE[key]!r}", file=sys.stderr)
            return 1
        if list(loaded.keys()) != list(SAMPLE.keys()):
            print(f"key order {list(loaded.keys())}", file=sys.stderr)
            return 1
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
