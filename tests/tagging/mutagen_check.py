#!/usr/bin/env python3
"""Reads tags with mutagen, a tag reader that shares no code with ours, and prints them
as one JSON object; also writes the fixtures our tests need ("POPM" frames). Tracker
modules, which mutagen doesn't read, are read by ffprobe (title only).

  mutagen_check.py read FILE
  mutagen_check.py add-popm FILE OWNER RATING COUNT

Exit status 77 when mutagen is not installed."""
import json
import sys

import subprocess

try:
    from mutagen.aiff import AIFF
    from mutagen.apev2 import APEv2
    from mutagen.asf import ASF
    from mutagen.flac import FLAC
    from mutagen.id3 import ID3, POPM
    from mutagen.mp4 import MP4
    from mutagen.oggflac import OggFLAC
    from mutagen.oggopus import OggOpus
    from mutagen.oggspeex import OggSpeex
    from mutagen.oggvorbis import OggVorbis
    from mutagen.trueaudio import TrueAudio
    from mutagen.wave import WAVE
except ImportError:
    sys.exit(77)


def number(text):
    digits = ""
    for c in str(text).strip():
        if not c.isdigit():
            break
        digits += c
    return int(digits) if digits else 0


def read_id3(path, t=None):
    t = ID3(path) if t is None else t

    def text(key):
        return str(t[key].text[0]) if key in t and t[key].text else ""

    comm = t.getall("COMM")
    uslt = t.getall("USLT")
    popm = [{"owner": p.email, "rating": p.rating, "count": getattr(p, "count", 0)} for p in t.getall("POPM")]
    return {
        "title": text("TIT2"), "artist": text("TPE1"), "album": text("TALB"), "genre": text("TCON"),
        "comment": str(comm[0].text[0]) if comm and comm[0].text else "",
        "year": number(text("TDRC")), "track": number(text("TRCK")),
        "lyrics": uslt[0].text if uslt else "", "uslt_count": len(uslt),
        "rating": str(popm[0]["rating"]) if popm else "", "popm": popm,
    }


def read_vorbis(tags):
    def text(*keys):
        for k in keys:
            if tags and k in tags and tags[k]:
                return tags[k][0]
        return ""

    return {
        "title": text("title"), "artist": text("artist"), "album": text("album"), "genre": text("genre"),
        "comment": text("description", "comment"), "year": number(text("date")),
        "track": number(text("tracknumber")), "lyrics": text("unsyncedlyrics"), "rating": text("rating"),
        "lyrics_fields": len(tags.get("unsyncedlyrics", [])) + len(tags.get("lyrics", [])) if tags else 0,
    }


def read_asf(path):
    tags = ASF(path).tags

    def text(key):
        return str(tags[key][0].value) if key in tags and tags[key] else ""

    return {
        "title": text("Title"), "artist": text("Author"), "album": text("WM/AlbumTitle"),
        "genre": text("WM/Genre"), "comment": text("Description"), "year": number(text("WM/Year")),
        "track": number(text("WM/TrackNumber")), "lyrics": text("WM/Lyrics"), "rating": text("Rating"),
    }


def read_ape(path, special=False):
    tags = APEv2(path)

    def text(key):
        return str(tags[key]) if key in tags else ""

    return {
        "title": text("Title"), "artist": text("Artist"), "album": text("Album"), "genre": text("Genre"),
        "comment": text("Comment"), "year": number(text("Year")), "track": number(text("Track")),
        "lyrics": text("Lyrics") if special else "", "rating": text("Rating") if special else "",
    }


def read_mp4(path):
    tags = MP4(path).tags or {}

    def text(key):
        v = tags.get(key)
        if not v:
            return ""
        v = v[0]
        return v.decode("utf-8") if isinstance(v, bytes) else str(v)

    trkn = tags.get("trkn")
    return {
        "title": text("\xa9nam"), "artist": text("\xa9ART"), "album": text("\xa9alb"), "genre": text("\xa9gen"),
        "comment": text("\xa9cmt"), "year": number(text("\xa9day")), "track": trkn[0][0] if trkn else 0,
        "lyrics": text("\xa9lyr"), "rating": text("----:com.apple.iTunes:RATING"),
    }


def read_module(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    title = json.loads(out).get("format", {}).get("tags", {}).get("title", "")
    return {"title": title}


def read(path):
    ext = path.rsplit(".", 1)[-1].lower()
    if ext in ("mp3", "mp2"):
        return read_id3(path)
    if ext == "ogg":
        return read_vorbis(OggVorbis(path).tags)
    if ext == "flac":
        return read_vorbis(FLAC(path).tags)
    if ext == "wma":
        return read_asf(path)
    if ext == "mpc":
        return read_ape(path)
    if ext in ("wv", "ape"):
        return read_ape(path, True)
    if ext in ("m4a", "m4b", "m4p", "m4r", "mp4", "3g2"):
        return read_mp4(path)
    if ext == "opus":
        return read_vorbis(OggOpus(path).tags)
    if ext == "spx":
        return read_vorbis(OggSpeex(path).tags)
    if ext == "oga":
        return read_vorbis(OggFLAC(path).tags)
    if ext in ("aif", "aiff", "aifc", "wav", "tta"):
        tags = {"wav": WAVE, "tta": TrueAudio}.get(ext, AIFF)(path).tags
        return read_id3(path, tags) if tags is not None else {"id3": False}
    if ext in ("mod", "s3m", "it", "xm"):
        return read_module(path)
    raise SystemExit("unknown extension: " + path)


def main(argv):
    if len(argv) >= 3 and argv[1] == "read":
        print(json.dumps(read(argv[2]), ensure_ascii=False))
        return 0
    if len(argv) == 6 and argv[1] == "add-popm":
        try:
            t = ID3(argv[2])
        except Exception:
            t = ID3()
        t.add(POPM(email=argv[3], rating=int(argv[4]), count=int(argv[5])))
        t.save(argv[2], v2_version=3)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
