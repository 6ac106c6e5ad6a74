#!/usr/bin/env python3
# A decoding service gone bad, for the client's tests: it speaks the protocol (frames on
# descriptor 3, pixels in a memory file sent with the reply) but answers every request with the
# reply named by LV_HOSTILE_REPLY, each wrong in one way an exploited service could choose.
# "good" is the reply a sound service gives, so that the tests know the others fail for their flaw.
import fcntl
import os
import plistlib
import socket
import struct
import tempfile

WIDTH, HEIGHT, ROW_BYTES = 4, 2, 12  # 8-bit RGB
PIXELS = bytes(range(ROW_BYTES * HEIGHT))
ALL_SEALS = fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL


def memory(contents, seals):
    fd = os.memfd_create("hostile", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
    os.write(fd, contents)
    if seals:
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS, seals)
    return fd


def regular_file(contents):
    fd, path = tempfile.mkstemp()
    os.unlink(path)
    os.write(fd, contents)
    return fd


def reply_for(mode, uuid):
    archive = {
        "buffer.height": HEIGHT,
        "buffer.width": WIDTH,
        "buffer.rowBytes": ROW_BYTES,
        "format.bitsPerComponent": 8,
        "format.bitsPerPixel": 24,
        "format.bitmapInfo": 0,
        "format.version": 0,
        "format.renderingIntent": 0,
    }
    reply = {"actionUUID": uuid, "image": archive, "sharedPixels": len(PIXELS)}
    fds = []
    if mode == "good":
        fds = [memory(PIXELS, ALL_SEALS)]
    elif mode == "unsealed":
        fds = [memory(PIXELS, 0)]
    elif mode == "writable":
        fds = [memory(PIXELS, fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL)]
    elif mode == "short":
        fds = [memory(PIXELS[:10], ALL_SEALS)]
    elif mode == "understated":
        reply["sharedPixels"] = 12
        fds = [memory(PIXELS, ALL_SEALS)]
    elif mode == "file":
        fds = [regular_file(PIXELS)]
    elif mode == "missing":
        pass
    elif mode == "two":
        fds = [memory(PIXELS, ALL_SEALS), memory(PIXELS, ALL_SEALS)]
    elif mode == "inline":
        archive["buffer.data"] = PIXELS
        del reply["sharedPixels"]
    return reply, fds


def read_exactly(sock, n):
    data = b""
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def main():
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM, fileno=3)
    mode = os.environ.get("LV_HOSTILE_REPLY", "good")
    while True:
        header = read_exactly(sock, 4)
        if header is None:
            return
        request = plistlib.loads(read_exactly(sock, struct.unpack(">I", header)[0]))
        reply, fds = reply_for(mode, request["actionUUID"])
        body = plistlib.dumps(reply, fmt=plistlib.FMT_BINARY)
        socket.send_fds(sock, [struct.pack(">I", len(body)) + body], fds)
        for fd in fds:
            os.close(fd)


main()
