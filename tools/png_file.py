"""The one PNG writer and reader of the content tools: 8-bit grey, RGB or RGBA,
no interlacing. Python 3, no dependencies."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # by colour type


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode(width, height, rows, colour_type=6):
    """PNG bytes from `height` rows top-down of `width` pixels each (bytes, every
    channel one byte), stored unfiltered."""
    stride = width * CHANNELS[colour_type]
    rows = list(rows)
    if len(rows) != height or any(len(r) != stride for r in rows):
        raise ValueError("expected %d rows of %d bytes" % (height, stride))
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(kind, line, prior, bpp):
    if kind == 0:
        return bytes(line)
    out = bytearray(line)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + a) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + b) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((a + b) >> 1)) & 0xFF
        elif kind == 4:
            out[i] = (out[i] + _paeth(a, b, c)) & 0xFF
        else:
            raise ValueError("unknown filter %d" % kind)
    return bytes(out)


def decode(data):
    """(width, height, colour type, rows top-down as bytes) of an 8-bit,
    non-interlaced PNG, whatever filters and compression wrote it; ValueError
    for anything else or a damaged file."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG")
    pos, header, idat = 8, None, b""
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if len(body) != length or len(data) < pos + 12 + length:
            raise ValueError("truncated %r chunk" % kind)
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if crc != zlib.crc32(kind + body) & 0xFFFFFFFF:
            raise ValueError("bad checksum in %r chunk" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    else:
        raise ValueError("no IEND chunk")
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in CHANNELS or interlace != 0:
        raise ValueError("only 8-bit grey, RGB and RGBA without interlacing are read")
    bpp = CHANNELS[colour_type]
    stride = width * bpp
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        raise ValueError("damaged image data: %s" % e)
    if len(raw) != height * (stride + 1):
        raise ValueError("image data holds %d bytes, not %d" % (len(raw), height * (stride + 1)))
    rows, prior = [], bytes(stride)
    for y in range(height):
        at = y * (stride + 1)
        prior = _unfilter(raw[at], raw[at + 1:at + 1 + stride], prior, bpp)
        rows.append(prior)
    return width, height, colour_type, rows
