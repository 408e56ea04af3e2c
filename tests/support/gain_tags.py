#!/usr/bin/env python3
"""Writes and dumps the loudness-gain tags of a media file with mutagen, a writer and
reader independent of the program's own, for the tests.

  gain_tags.py write FILE NAME=VALUE...   NAME is the key exactly as the container keeps
                                          it (ID3 TXXX description, Xiph field, APE item,
                                          MP4 freeform name after "----:com.apple.iTunes:",
                                          WMA attribute)
  gain_tags.py dump FILE                  one JSON object: {"kind": ..., "tags": {key: text}}
                                          with every key naming replaygain or r128, spelled
                                          as stored

kind is one of id3, xiph, ape, mp4, asf. Exit status 3 when mutagen can't open the file."""
import json
import sys

import mutagen
from mutagen.apev2 import APEv2
from mutagen.asf import ASF
from mutagen.id3 import ID3, TXXX
from mutagen.mp4 import MP4, MP4FreeForm

FREEFORM = "----:com.apple.iTunes:"


def kind_of(f):
    if isinstance(f, MP4):
        return "mp4"
    if isinstance(f, ASF):
        return "asf"
    tags = f.tags
    if isinstance(tags, ID3):
        return "id3"
    if isinstance(tags, APEv2):
        return "ape"
    return "xiph"


def open_file(path):
    f = mutagen.File(path)
    if f is None:
        sys.exit(3)
    if f.tags is None:
        f.add_tags()
    return f


def interesting(key):
    k = key.lower()
    return "replaygain" in k or "r128" in k


def main(argv):
    if len(argv) < 3 or argv[1] not in ("write", "dump"):
        sys.stderr.write(__doc__)
        return 2
    f = open_file(argv[2])
    kind = kind_of(f)
    if argv[1] == "write":
        for pair in argv[3:]:
            name, value = pair.split("=", 1)
            if kind == "id3":
                f.tags.add(TXXX(encoding=3, desc=name, text=[value]))
            elif kind == "mp4":
                f.tags[FREEFORM + name] = [MP4FreeForm(value.encode("utf-8"))]
            else:
                f.tags[name] = [value] if kind != "ape" else value
        f.save()
        return 0
    out = {}
    if kind == "id3":
        for frame in f.tags.getall("TXXX"):
            if interesting(frame.desc):
                out[frame.desc] = str(frame.text[0])
    elif kind == "mp4":
        for key, values in f.tags.items():
            if key.startswith(FREEFORM) and interesting(key):
                out[key[len(FREEFORM):]] = bytes(values[0]).decode("utf-8")
    elif kind == "asf":
        for key, values in f.tags.items():
            if interesting(key):
                out[key] = str(values[0])
    elif kind == "ape":
        for key in f.tags.keys():
            if interesting(key):
                out[key] = str(f.tags[key])
    else:
        # Xiph comments: mutagen keeps the names as written
        for key, value in f.tags:
            if interesting(key):
                out[key] = value
    print(json.dumps({"kind": kind, "tags": out}))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
