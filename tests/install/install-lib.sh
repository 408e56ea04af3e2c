# Shared by check-install and check-package.
ICON_SIZES="16 22 24 32 48 64 128 256"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# "WxH" of a PNG file, from its header.
png_size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

# A one-second tone with a title and an artist.
make_tone() {
  ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=1" -metadata title="$2" \
    -metadata artist="Installed" -y "$1"
}

# Every file and link under a folder, relative to it, sorted.
file_list() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
