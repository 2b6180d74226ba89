#!/usr/bin/env python3
"""Saves the picture payloads of the demo server's stream at one picture size, as the client
asks for them: camera 0, the default quality level, whole pictures as .jpg and block updates
(mask and packed JPEG) as .blocks, each named with its changed-block count.

    bench/capture_frames.py PORT WIDTH HEIGHT COUNT OUTDIR
"""
import socket
import struct
import sys

DATA_LOGIN, STREAM_ENABLE, SET_QUALITY, SELECT_CAMERAS, VIDEO_SIZE = 3, 11, 12, 13, 44
VIDEO_FRAME = 14
FRAME_JPEG, FRAME_BLOCKS = 0x01, 0x02
DEFAULT_QUALITY = 10 + 15 * 2  # level 2
FIELD = 30
FRAME_HEADER = 21


def message(code, payload):
    return struct.pack("<Ii", code, len(payload)) + payload


def read_exactly(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("the server closed the connection")
        data += chunk
    return bytes(data)


def main():
    port, width, height, count, out = sys.argv[1:6]
    width, height, count = int(width), int(height), int(count)
    sock = socket.create_connection(("127.0.0.1", int(port)))
    login = b"demo".ljust(FIELD, b"\0") + b"demo".ljust(FIELD, b"\0") + b"\x41"
    sock.sendall(message(DATA_LOGIN, login))
    sock.sendall(message(VIDEO_SIZE, struct.pack("<III", 0, width, height).ljust(44, b"\0")))
    sock.sendall(message(SET_QUALITY, struct.pack("<II", DEFAULT_QUALITY, DEFAULT_QUALITY)))
    sock.sendall(message(SELECT_CAMERAS, struct.pack("<I", 1)))
    sock.sendall(message(STREAM_ENABLE, struct.pack("<I", 1)))
    saved = 0
    while saved < count:
        code, length = struct.unpack("<Ii", read_exactly(sock, 8))
        payload = read_exactly(sock, length)
        if code != VIDEO_FRAME:
            continue
        flags, size = struct.unpack_from("<HI", payload, 15)
        picture = payload[FRAME_HEADER:FRAME_HEADER + size]
        if flags & FRAME_JPEG:
            name = f"{out}/{width}x{height}-{saved:03d}.jpg"
        elif flags & FRAME_BLOCKS:
            bits = struct.unpack_from("<h", picture, 0)[0]
            mask = picture[2:2 + (bits >> 3) + 1]
            changed = sum(bin(b).count("1") for b in mask)
            name = f"{out}/{width}x{height}-{saved:03d}-{changed}of{bits}.blocks"
        else:
            continue
        with open(name, "wb") as f:
            f.write(picture)
        saved += 1


if __name__ == "__main__":
    main()
