#!/usr/bin/env python3
"""Writes a track-list XML file of N records in the program's export format, for
benchmarks that need a large library: `harmoria-cli import` turns it into one.
Usage: make_track_xml.py N FILE   (records spread over N/10 albums, N/40 artists, 40 genres)"""
import random
import sys
from xml.sax.saxutils import escape

WORDS = ["love", "Night", "road", "Été", "blue", "Fire", "song", "Heart", "rain", "Zéro",
         "river", "Gold", "dream", "Stone", "light", "Ångström", "city", "Echo", "wind", "Noir"]


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(42)
    artists = max(1, n // 40)
    albums = max(1, n // 10)
    with open(path, "w", encoding="utf-8") as out:
        out.write("<fulltrackcollection>")
        for i in range(n):
            album = i // 10 % albums
            artist = album % artists
            title = " ".join(rng.choice(WORDS) for _ in range(3)) + f" {i}"
            fields = [
                ("trackname", title),
                ("trackdateadded", f"{2000 + i % 25}-{1 + i % 12}-{1 + i % 28}-12-0-0"),
                ("tracklocation", f"/music/Artist {artist}/Album {album}/{i % 10 + 1:02d} {title}.mp3"),
                ("trackbitrate", str(128 + 64 * (i % 4))),
                ("trackduration", str(120 + i % 400)),
                ("tracksize", str(3000 + i % 9000)),
                ("tracktrackNo", str(i % 10 + 1)),
                ("trackyear", str(1960 + album % 60)),
                ("trackrating", str(rng.randrange(0, 256, 51))),
                ("albumname", f"Album {album} {WORDS[album % len(WORDS)]}"),
                ("albumrating", "0"),
                ("albumyear", str(1960 + album % 60)),
                ("artistname", f"Artist {artist} {WORDS[artist % len(WORDS)]}"),
                ("artistrating", "0"),
                ("genrename", f"Genre {album % 40}"),
            ]
            out.write("<fulltrackrecord>")
            for name, value in fields:
                out.write(f"<{name}>{escape(value)}</{name}>")
            out.write("</fulltrackrecord>")
        out.write("</fulltrackcollection>")


if __name__ == "__main__":
    main()
