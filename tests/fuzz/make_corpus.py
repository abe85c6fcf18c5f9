#!/usr/bin/env python3
"""Writes the seed corpora of the native fuzz targets into corpus/<target>/.

Seeds are valid inputs plus the classic hostile ones. Run again after editing;
files found by fuzzing (named crash-*, hang-*) are kept as they are.
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "..", "fixtures")


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def fixture(name):
    with open(os.path.join(FIX, "package", name), "rb") as f:
        return f.read()


def head(target, host="127.0.0.1:8080", extra=""):
    return f"GET {target} HTTP/1.1\r\nHost: {host}\r\n{extra}\r\n"


# Request heads.
heads = {
    "get": head("/index.html"),
    "headers-case": "GET / HTTP/1.1\r\nHOST:  127.0.0.1:8080 \r\nRange: bytes=0-1\r\n\r\n",
    "body-after-head": "GET / HTTP/1.1\r\n\r\nHost: 127.0.0.1:8080\r\n",
    "bare-lf": "GET / HTTP/1.1\nHost: 127.0.0.1:8080\n\n",
    "no-end": "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080",
    "empty": "",
    "only-crlf": "\r\n\r\n",
    "invalid-utf8": b"GET /\xff\xfe HTTP/1.1\r\nX-\xc0\xaf: \xed\xa0\x80\r\n\r\n",
    "unicode-space": "GET\u3000/\u00a0x HTTP/1.1\r\nHost:\u2003127.0.0.1:8080\r\n\r\n",
    "very-long": "GET /" + "a" * 70000 + " HTTP/1.1\r\n\r\n",
    "many-headers": "GET / HTTP/1.1\r\n" + "X: y\r\n" * 3000 + "\r\n",
    "split-crlf": "GET / HTTP/1.1\r\nHost: localhost:8080\r\n\r",
    "host-tricks": head("/", host="127.0.0.1:8080.evil:8080"),
}
for k, v in heads.items():
    put("http_head", k, v)

# URLs: the vectors taken from node, and hostile targets.
with open(os.path.join(FIX, "url", "vectors.json")) as f:
    vectors = json.load(f)
for i, v in enumerate(vectors["url"][:60]):
    put("url", f"vector-{i:02}", v["input"])
for i, v in enumerate(vectors.get("form", [])[:20]):
    put("url", f"form-{i:02}", v["input"] if isinstance(v, dict) else str(v))
hostile_paths = [
    "/../etc/passwd", "/%2e%2e/%2E%2e/x", "/.%2e/x", "/a/%2e%2e%2fb", "/a\\..\\b",
    "/%00", "/a%00.png?path=%00", "/?path=%2F..%2Fetc", "//host/x", "/%", "/%zz%2",
    "/\u00e9t\u00e9?q=\u00e9#\u00e9", "/a/./b/../../../c", "/x?path=a&path=b#f",
]
for i, p in enumerate(hostile_paths):
    put("url", f"path-{i:02}", p)
for i, u in enumerate([
    "http://[::1]:80/", "http://[1:0::]/", "http://0x7f.1/", "http://2130706433/", "http://127.0.0.1.:8080/",
    "http://user:p%40ss@localhost:65535/", "http://localhost:65536/", "ws://a/\t\n/b", "HTTPS://EXAMPLE.com:443/",
    "http://xn--nxasmq6b/", "http://[::ffff:127.0.0.1]/", "http://0177.0.0.1/", "http://1.2.3.4.5/",
]):
    put("url", f"authority-{i:02}", u)

# Ranges: eight bytes of file size (little-endian), then the header value.
ranges = {
    "from-to": (100 * 4, "bytes=0-5"),
    "suffix": (100 * 4, "bytes=-5"),
    "open-end": (100 * 4, "bytes=5-"),
    "reversed": (100 * 4, "bytes=9-2"),
    "overlapping": (100 * 4, "bytes=0-5,3-8"),
    "past-end": (100 * 4, "bytes=100-200"),
    "empty-file": (0, "bytes=0-0"),
    "huge-number": (100 * 4, "bytes=99999999999999999999-"),
    "huge-size": (0xFFFFFFFFFFFFFFFF - 3, "bytes=-1"),
    "spaces": (100 * 4, "bytes= 1 - 2"),
    "units": (100 * 4, "items=0-1"),
    "signs": (100 * 4, "bytes=+1--2"),
}
for k, (size, value) in ranges.items():
    put("byte_range", k, struct.pack("<Q", size) + value.encode())

# Media server: @ROOT@ is a temporary folder holding project/ with files/.
media = {
    "clip": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4"),
    "clip-range": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", extra="Range: bytes=2-9\r\n"),
    "clip-suffix": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", extra="Range: bytes=-4\r\n"),
    "clip-bad-range": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", extra="Range: bytes=50-60\r\n"),
    "clip-head": "HEAD /clip.mp4?path=@ROOT@/project/files/clip.mp4 HTTP/1.1\r\nHost: localhost:8080\r\n\r\n",
    "sub": head("/v.ogg?path=%40ROOT%40/project/files/sub/voice.ogg"),
    "encoded-path": head("/clip.mp4?path=@ROOT@%2Fproject%2Ffiles%2Fclip.mp4"),
    "dotdot": head("/s.mp4?path=@ROOT@/project/files/../secret.mp4"),
    "dotdot-encoded": head("/s.mp4?path=@ROOT@/project/files/%2e%2e/secret.mp4"),
    "dotdot-db": head("/s.mp4?path=@ROOT@/project/files/../project.db"),
    "no-project": head("/o.mp4?path=@ROOT@/elsewhere/files/other.mp4"),
    "nul": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4%00.png"),
    "empty-file": head("/e.png?path=@ROOT@/project/files/empty.png", extra="Range: bytes=0-0\r\n"),
    "folder": head("/x.mp4?path=@ROOT@/project/files"),
    "wrong-host": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", host="evil.example:8080"),
    "wrong-origin": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", extra="Origin: http://evil.example\r\n"),
    "loopback-origin": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4", extra="Origin: http://127.0.0.1:5173\r\n"),
    "options": "OPTIONS /clip.mp4 HTTP/1.1\r\n\r\n",
    "post": "POST / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n",
    "no-path": head("/clip.mp4"),
    "bad-extension": head("/clip.exe?path=@ROOT@/project/files/clip.mp4"),
    "two-paths": head("/clip.mp4?path=@ROOT@/project/files/clip.mp4&path=@ROOT@/project/secret.mp4"),
    "very-long": head("/clip.mp4?path=" + "a/" * 30000),
}
for k, v in media.items():
    put("media_server", k, v)

# Static server: @ROOT@ is the folder above the served one ("site").
static = {
    "root": head("/"),
    "index": head("/index.html"),
    "sub-folder": head("/sub/"),
    "spaced": head("/a%20b/c%2520d.txt"),
    "css-head": "HEAD /style.css HTTP/1.1\r\nHost: localhost:8080\r\n\r\n",
    "dotdot": head("/../secret.txt"),
    "dotdot-encoded": head("/%2e%2e/secret.txt"),
    "dotdot-slash-encoded": head("/%2e%2e%2fsecret.txt"),
    "backslash": head("/..%5csecret.txt"),
    "backslash-raw": head("/..\\secret.txt"),
    "double-encoded": head("/%252e%252e/secret.txt"),
    "sibling": head("/../site-other/index.html"),
    "absolute": head("/@ROOT@/secret.txt"),
    "nul": head("/index.html%00.txt"),
    "invalid-utf8": head("/%ff%fe"),
    "missing": head("/nope.html"),
    "wrong-host": head("/", host="rebound.example:8080"),
    "no-host": "GET / HTTP/1.1\r\n\r\n",
    "absolute-form": head("http://127.0.0.1:8080/index.html"),
    "query-fragment": head("/index.html?a=1#frag"),
    "options": "OPTIONS / HTTP/1.1\r\n\r\n",
    "delete": "DELETE / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n",
    "very-long": head("/" + "x/" * 30000),
}
for k, v in static.items():
    put("static_server", k, v)

# SQL values.
sql = {
    "bytes": '{"__quillmere_sql_type":"bytes","data":[0,1,255]}',
    "bytes-empty": '{"__quillmere_sql_type":"bytes","data":[]}',
    "bytes-base64": '{"__quillmere_sql_type":"bytes","base64":"AAH/"}',
    "bytes-base64-bad": '{"__quillmere_sql_type":"bytes","base64":"AAH"}',
    "bytes-out-of-range": '{"__quillmere_sql_type":"bytes","data":[256,-1]}',
    "bytes-fraction": '{"__quillmere_sql_type":"bytes","data":[1.0,1e2]}',
    "bytes-not-array": '{"__quillmere_sql_type":"bytes","data":"AAE="}',
    "bytes-wrong-tag": '{"__quillmere_sql_type":"Bytes","data":[1]}',
    "bytes-extra": '{"data":[1],"__quillmere_sql_type":"bytes","x":{}}',
    "nested": '{"b":[true,null,{"z":1,"a":"\\u0000"}],"a":-0.0}',
    "big-numbers": '[18446744073709551615,-9223372036854775808,1e308,5e-324]',
    "unicode": '["\\ud83d\\ude00","\\udc00",""]',
    "deep": "[" * 500 + "]" * 500,
    "invalid-utf8-text": b'"\xff\xfe"',
    "text": "plain text, not JSON",
    "bool": "true",
}
for k, v in sql.items():
    put("sql_value", k, v)

# Base64.
for k, v in {
    "hello": "aGVsbG8=", "two-pad": "aA==", "no-pad": "aGVsbG8", "newline": "aGVsbG8=\r\n",
    "inner-space": "aGVs bG8=", "bad-pad": "a===", "pad-middle": "aA==aA==", "empty": "",
    "url-alphabet": "-_-_", "trailing-bits": "aB==", "binary": bytes(range(256)),
}.items():
    put("base64", k, v)

# Signature files (a key made for these seeds only, over "quillmere fuzz data\n").
KEY = ("untrusted comment: minisign public key BDD906AC2C74EF5B\n"
       "RWRb73QsrAbZvW8BXXhwuHwHDcCmnDd3q5D9+pOmyK6Oj7T0VdL54mzw\n")
SIG = ("untrusted comment: signature from minisign secret key\n"
       "RURb73QsrAbZvWXq44zmkvrVU+eN4/JnXAA1z933iiJQSE24lNnZe4ULFGWlkwiQQkGUyVaSoHDmTfAZtSSD8AZdF1YhzoBx2wk=\n"
       "trusted comment: trusted fuzz\n"
       "8qAiWurJsAmL4bouvX1G5Mecj3L36EDM1rR2S+Qg1bd8mZQSnXbTAtQJl1ggD9IsxwhA6DEZNLwyL1kcJ8k1DQ==\n")
LEGACY = ("untrusted comment: signature from minisign secret key\n"
          "RWRb73QsrAbZvQ25JcqPqLvpCdtGymVQ30fGox4Ym8liC3Nu3BmgdReUNzdcbE8zmFk+50v6ZONsgm78F5zmPozgMacMDvWwpws=\n"
          "trusted comment: timestamp:1797390721\tfile:data.txt\n"
          "/IDWUrmG6HjQlqUABr1IMwfGbFCyoKjXFXJB+Ntg75TpamwvI1b7jbZlC8UqJhmq2WLZ/SsIuibqJruZ7HrbCw==\n")
import base64 as b64
for k, v in {
    "key": KEY, "key-base64": b64.b64encode(KEY.encode()).decode(), "signature": SIG,
    "signature-legacy": LEGACY, "signature-crlf": SIG.replace("\n", "\r\n"),
    "swapped-comment": SIG.replace("trusted fuzz", "trusted fuzy"),
    "short-signature": SIG.replace("RURb73Qs", "RUR", 1), "three-lines": "\n".join(SIG.split("\n")[:3]),
    "key-wrong-algo": KEY.replace("RWRb", "RXRb"), "garbage": "untrusted comment:\n\n\n\n",
}.items():
    put("minisign", k, v)


# Images: the first byte picks the decoder (0 PNG, 1 JPEG, 2 WebP, 3 by signature).
def png(w, h, rows=None, color_type=6, bit_depth=8, chunks_after=b""):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    if rows is None:
        rows = b"".join(b"\x00" + bytes((x * 37 + y * 11) & 255 for x in range(w * channels)) for y in range(h))
    ihdr = struct.pack(">IIBBBBB", w, h, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) +
            chunks_after + chunk(b"IEND", b""))


small = png(4, 3)
images = {
    "png": b"\x00" + small,
    "png-gray": b"\x00" + png(5, 2, color_type=0),
    "png-rgb": b"\x03" + png(3, 3, color_type=2),
    "png-truncated-chunk": b"\x00" + small[:40],
    "png-truncated-idat": b"\x00" + small[: len(small) - 20],
    "png-zero-size": b"\x00" + png(0, 0, rows=b""),
    "png-huge-claim": b"\x00" + png(100000, 100000, rows=b"\x00"),
    "png-bad-crc": b"\x00" + small[:29] + b"\x00\x00\x00\x00" + small[33:],
    "png-short-rows": b"\x00" + png(8, 8, rows=b"\x00" * 5),
    "jpeg": b"\x01" + fixture("photo.jpg"),
    "jpeg-turned": b"\x01" + fixture("photo-turned.jpg"),
    "jpeg-truncated": b"\x01" + fixture("photo.jpg")[:300],
    "jpeg-as-png": b"\x00" + fixture("photo.jpg"),
    "webp": b"\x02" + fixture("sprite.webp"),
    "webp-truncated": b"\x02" + fixture("sprite.webp")[:60],
    "webp-by-signature": b"\x03" + fixture("sprite.webp"),
    "webp-wrong-riff-size": b"\x02" + fixture("sprite.webp")[:4] + b"\xff\xff\xff\x7f" + fixture("sprite.webp")[8:],
    "empty": b"\x00",
}
for k, v in images.items():
    put("image_decode", k, v)

# Media types: declared type, NUL, the file's first bytes.
for k, v in {
    "png": b"image/png\x00" + small[:16], "png-upper": b"  IMAGE/PNG\t\x00" + small[:16],
    "ttf-sniffed": b"application/octet-stream\x00\x00\x01\x00\x00rest", "woff-alias": b"application/font-woff\x00wOFF",
    "woff2": b"\x00wOF2....", "no-type": b"\x00OTTO", "jpeg-bytes-webp-type": b"image/webp\x00\xff\xd8\xff\xe0",
    "blank": b" \x00", "ttc": b"font/collection\x00ttcf", "eot": b"font/x\x00\x02\x00\x01\x00",
}.items():
    put("media_type", k, v)

# Stdio request lines.
for k, v in {
    "call": '{"id":1,"cmd":"plugin:fs|read_file","args":{"path":"/tmp/x"}}',
    "body": '{"id":"a","cmd":"plugin:fs|write_file","args":{},"body":"aGVsbG8=","headers":{"X-Path":"/tmp/y"}}',
    "bad-body": '{"id":2,"cmd":"c","body":"%%%"}',
    "body-not-string": '{"id":2,"cmd":"c","body":[1,2]}',
    "no-cmd": '{"id":3,"args":{}}',
    "cmd-not-string": '{"id":4,"cmd":5}',
    "not-object": '[1,2,3]',
    "invalid-json": '{"id":5,"cmd":"c"',
    "id-object": '{"id":{"__proto__":1},"cmd":"c","window":"w","origin":"http://evil.example"}',
    "invalid-utf8": b'{"id":"\xff","cmd":"\xc0\xaf"}',
    "headers-mixed": '{"id":6,"cmd":"c","headers":{"A":"1","B":2,"\u00c4":"x"}}',
    "deep-args": '{"id":7,"cmd":"c","args":' + "[" * 400 + "]" * 400 + "}",
}.items():
    put("stdio_request", k, v)
