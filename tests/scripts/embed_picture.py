#!/usr/bin/env python3
"""Puts pictures into the tags of media files with mutagen (a tag library that shares no
code with ours), each container in its own way, for the embedded-picture tests.

  embed_picture.py add FILE PICTURE TYPE MIME   adds the picture (TYPE: 3 front, 4 back...)
  embed_picture.py damage FILE                  adds a picture block no reader can take

The container follows the extension. Exit status 77 when mutagen is not installed, 2 for
an extension it does not know."""
import base64
import os
import struct
import sys

try:
    import mutagen
    from mutagen.apev2 import APEv2, APEValue, BINARY
    from mutagen.asf import ASF, ASFByteArrayAttribute
    from mutagen.flac import FLAC, Picture
    from mutagen.id3 import APIC
    from mutagen.mp4 import MP4, MP4Cover
except ImportError:
    sys.exit(77)

ID3_KINDS = ("mp3", "aiff", "aif", "wav", "tta")
XIPH_KINDS = ("ogg", "oga", "opus", "spx")
MP4_KINDS = ("m4a", "mp4", "m4b")
APE_KINDS = ("wv", "mpc", "ape")


def kind(path):
    return os.path.splitext(path)[1][1:].lower()


def flac_picture(data, ptype, mime):
    pic = Picture()
    pic.type = ptype
    pic.mime = mime
    pic.desc = "cover"
    pic.width = pic.height = 8
    pic.depth = 24
    pic.data = data
    return pic


def add_id3(path, frame):
    f = mutagen.File(path)
    if f.tags is None:
        f.add_tags()
    f.tags.add(frame)
    f.save()


def asf_picture(data, ptype, mime):
    text = lambda s: s.encode("utf-16-le") + b"\0\0"
    return struct.pack("<BI", ptype, len(data)) + text(mime) + text("cover") + data


def add(path, data, ptype, mime):
    k = kind(path)
    if k in ID3_KINDS:
        # Each frame needs its own description to be kept beside the others.
        add_id3(path, APIC(encoding=3, mime=mime, type=ptype, desc="cover %d" % ptype, data=data))
    elif k == "flac":
        f = FLAC(path)
        f.add_picture(flac_picture(data, ptype, mime))
        f.save()
    elif k in XIPH_KINDS:
        f = mutagen.File(path)
        block = base64.b64encode(flac_picture(data, ptype, mime).write()).decode("ascii")
        f.tags["METADATA_BLOCK_PICTURE"] = f.tags.get("METADATA_BLOCK_PICTURE", []) + [block]
        f.save()
    elif k in MP4_KINDS:
        f = MP4(path)
        fmt = MP4Cover.FORMAT_PNG if mime == "image/png" else MP4Cover.FORMAT_JPEG
        f.tags["covr"] = list(f.tags.get("covr", [])) + [MP4Cover(data, imageformat=fmt)]
        f.save()
    elif k in APE_KINDS:
        try:
            tags = APEv2(path)
        except Exception:
            tags = APEv2()
        key = "Cover Art (Front)" if ptype == 3 else "Cover Art (Back)" if ptype == 4 else "Cover Art (Other)"
        tags[key] = APEValue(b"cover.bin\0" + data, BINARY)
        tags.save(path)
    elif k == "wma":
        f = ASF(path)
        old = list(f.tags.get("WM/Picture", []))
        f.tags["WM/Picture"] = old + [ASFByteArrayAttribute(asf_picture(data, ptype, mime))]
        f.save()
    else:
        sys.exit(2)


def damage(path):
    k = kind(path)
    if k in ID3_KINDS:
        # A frame that says JPEG but holds text.
        add_id3(path, APIC(encoding=3, mime="image/jpeg", type=3, desc="bad", data=b"this is not a picture"))
    elif k == "flac":
        f = FLAC(path)
        f.add_picture(flac_picture(b"\xff\xd8\xff" + b"x" * 200, 3, "image/jpeg"))
        f.save()
        # The MIME type's length now points far past the end of the block.
        with open(path, "r+b") as out:
            raw = out.read()
            pos = 4
            while pos + 4 <= len(raw):
                header = raw[pos]
                size = int.from_bytes(raw[pos + 1:pos + 4], "big")
                if header & 0x7F == 6:
                    out.seek(pos + 4 + 4)
                    out.write(b"\x7f\xff\xff\xf0")
                    break
                if header & 0x80:
                    break
                pos += 4 + size
    elif k in XIPH_KINDS:
        f = mutagen.File(path)
        whole = flac_picture(b"\xff\xd8\xff" + b"x" * 200, 3, "image/jpeg").write()
        f.tags["METADATA_BLOCK_PICTURE"] = ["!!! not base64 !!!",
                                            base64.b64encode(whole[:30]).decode("ascii")]
        f.save()
    elif k in MP4_KINDS:
        f = MP4(path)
        f.tags["covr"] = [MP4Cover(b"this is not a picture", imageformat=MP4Cover.FORMAT_JPEG)]
        f.save()
    elif k in APE_KINDS:
        try:
            tags = APEv2(path)
        except Exception:
            tags = APEv2()
        # No zero byte ends a file name: there is no picture to find.
        tags["Cover Art (Front)"] = APEValue(b"\xff\xd8\xff" + b"x" * 64, BINARY)
        tags.save(path)
    elif k == "wma":
        f = ASF(path)
        f.tags["WM/Picture"] = [ASFByteArrayAttribute(b"\x03\x10")]
        f.save()
    else:
        sys.exit(2)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "add":
        with open(sys.argv[3], "rb") as pic:
            add(sys.argv[2], pic.read(), int(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) == 3 and sys.argv[1] == "damage":
        damage(sys.argv[2])
    else:
        sys.exit(64)


if __name__ == "__main__":
    main()
