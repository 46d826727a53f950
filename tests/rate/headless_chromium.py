"""Headless Chromium for the report's browser test and the docs' picture.

Chromium is found in the setting TOVRANE_CHROMIUM, else as chromium (Debian)
or chromium-browser on PATH. Every run gets a new empty profile and nothing
that would reach the network.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--mute-audio"]

WINDOW = (1280, 1800)  # CSS px: the window a page is laid out in unless told


def find():
    """The chromium program, or None."""
    configured = os.environ.get("TOVRANE_CHROMIUM")
    if configured:
        return configured
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run(chromium, *args, timeout=120):
    """Runs chromium with the safe flags and a new profile; returns its standard output."""
    with tempfile.TemporaryDirectory() as profile:
        command = [chromium, *FLAGS, f"--user-data-dir={profile}"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.append("--no-sandbox")  # the sandbox refuses to run as root
        result = subprocess.run(command + list(args), capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{chromium} exited with {result.returncode}: "
                           + result.stderr.decode("utf-8", "replace")[-2000:])
    return result.stdout.decode("utf-8", "replace")


def screenshot(chromium, page_path, png_path, width=WINDOW[0], height=WINDOW[1]):
    run(chromium, f"--window-size={width},{height}", f"--screenshot={png_path}",
        "file://" + os.path.abspath(page_path))


def dump_dom(chromium, page_path, width=WINDOW[0], height=WINDOW[1], print_media=False):
    """The DOM after loading; with print_media, laid out with the page's print styles."""
    media = ["--blink-settings=mediaTypeOverride=print"] if print_media else []
    return run(chromium, f"--window-size={width},{height}", *media, "--virtual-time-budget=5000", "--dump-dom",
               "file://" + os.path.abspath(page_path))


def decode_png(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
