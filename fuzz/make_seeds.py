#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/: the tests' fixtures ("fixture-*") and the inputs of
faults once found ("regression-*"). Files it does not name are left alone, so an input a fuzzer
found can be added to a corpus as it is. The draw target reads its input as a structure; the
encoder below follows fuzz/draw.cpp and must change with it."""
import io
import os
import struct
import sys
import zipfile
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- the configuration file -----------------------------------------------------------------

EXAMPLE = """{
  "hosts": [
    {
      "name": "8.8.8.8",
      "interval_m": 1,
      "group": "external"
    },
    {
      "name": "1.1.1.1",
      "interval_m": 2,
      "group": "external",
      "alias": "Google"
    },
    {
      "name": "192.168.1.1",
      "interval_m": 2,
      "group": "router"
    }
  ],
  "timeout_ms": 1000,
  "graph_width": 20
}"""
ONE_HOST = '{"name": "a", "interval_m": 5, "group": "g", "alias": ""}'


def strict_doc(hosts):
    return '{"hosts": [' + hosts + '], "timeout_ms": 1500, "graph_width": 30}'


def lenient_doc(hosts):
    return '{"hosts": [' + hosts + '], "timeout_ms": 1500}'


CONFIG = {
    "fixture-example": EXAMPLE,
    "fixture-empty": "",
    "fixture-comment": "// hosts\n{}",
    "fixture-trailing-text": strict_doc(ONE_HOST) + " x",
    "fixture-byte-order-mark": "\ufeff" + strict_doc(ONE_HOST),
    "fixture-invalid-utf8": strict_doc('{"name": "a\udcff", "interval_m": 1, "group": "g"}'),
    "fixture-lone-surrogate": '{"hosts": ["\\ud800"]}',
    "fixture-strict": strict_doc(ONE_HOST),
    "fixture-strict-null-alias": strict_doc('{"name": "a", "interval_m": 5, "group": "g", "alias": null}'),
    "fixture-u64-max": strict_doc('{"name": "a", "interval_m": 18446744073709551615, "group": "g"}'),
    "fixture-extra-keys": '{"v": 2, "hosts": [{"name": "a", "interval_m": 5, "extra": [1], '
    '"group": "g", "alias": ""}], "timeout_ms": 1500, "graph_width": 30, "theme": {"x": 1}}',
    "fixture-duplicate-key": '{"timeout_ms": 7, ' + strict_doc(ONE_HOST)[1:],
    "fixture-hosts-as-strings": '{"hosts": ["192.168.1.1", 1, null, true, ["x"], "b", 2.5]}',
    "fixture-lenient": lenient_doc('{"name": "a", "alias": " A "}, {"name": "b", "interval_s": 90}'),
    "fixture-lenient-blank-alias": lenient_doc('{"name": "a", "interval_m": 5, "group": "g", "alias": " \\u00a0"}'),
    "fixture-quoting": strict_doc('{"name": "web,1", "interval_m": 0, "group": "say \\"hi\\"", '
                                  '"alias": "line one\\nline two\\r"}, '
                                  '{"name": "\u65e5\u672c", "interval_m": 30, "group": "", "alias": "x"}'),
    # A NUL after the value once ended the JSON reader's input early.
    "regression-nul-after-value": strict_doc(ONE_HOST) + "\0garbage]]]",
    "regression-nul-after-lenient-value": "{}\0",
    # A name holding NUL was pinged as the part before it.
    "regression-name-with-nul": strict_doc('{"name": "multi\\u0000zzz", "interval_m": 1, "group": "g"}'),
    "regression-duplicate-names": strict_doc(ONE_HOST + ', {"name": "b", "interval_m": 1, "group": "h"}, '
                                             '{"name": "a", "interval_m": 1, "group": "x"}'),
    "regression-huge-timeout": '{"hosts": ["127.0.0.1"], "timeout_ms": 18446744073709551615, '
    '"graph_width": 65536}',
}

# --- CSV --------------------------------------------------------------------------------------

CSV = {
    "fixture-plain": "a,b\nc,d\n",
    "fixture-line-ends": "a,b\r\nc\rd",
    "fixture-empty-fields": "a,,\n,\n\n\na\n\n",
    "fixture-quoted": '"a,b",c\n"say ""hi"""\n"",""\n',
    "fixture-quoted-line-breaks": '"two\nlines\r\n",x\ny\n',
    "fixture-text-after-quote": 'a"b,c\n"ab"cd,e\n',
    "fixture-open-to-the-end": '"open\nto the end',
    "fixture-invalid-utf8": "\udcff\udcfe,x\n",
    "fixture-host-export": 'name,interval_m,group,alias\n"web,1",0,"say ""hi""","line one\nline two"\n'
    "\u65e5\u672c,30,,x\n",
    "fixture-broken-quote-mid": 'T,H\n1,"x,\n2,b\n3,"say ""hi"""\n',
    "fixture-other-width": 'T,H\n1,"x\n2",b,c\n3,d\n',
    "fixture-crlf-broken": 'T,H\r\n1,"x\r\n2,b\r\n',
    "fixture-broken-first-record": '"T,H\nA,B\n',
    "fixture-broken-lines": 'T,H\n"a\n"b\n"c\nd,e\n',
    "regression-broken-quote": "Timestamp,Host,Status,LatencyMs\n2025-01-01 00:00:00,\"x,\n"
    + "2025-01-01 00:00:01,a,UP,1\n" * 20,
}

# --- the uptime log ---------------------------------------------------------------------------

HEADER = "Timestamp,Host,Status,LatencyMs\n"
LOG = {
    "fixture-rows": HEADER + "".join(
        "2025-03-07 14:0%d:0%d,h%d,%s,%s\n" % (i // 10, i % 10, i % 3, "UP" if i % 4 else "DOWN",
                                                str(i) if i % 4 else "")
        for i in range(30)),
    "fixture-odd-rows": "anything,as,a,header\n"
    "2025-03-07 14:00:00,a,UP,14\n"
    "2025-03-07 14:00:01,b,DOWN,\n"
    "2025-03-07 14:00:02,a,up,3\n"
    "2025-03-07 14:00:03,a,UP,14.5\n"
    "2025-03-07 14:00:04,a,UP,+7\n"
    "2025-03-07 14:00:05,a,UP,-1\n"
    "2025-03-07 14:00:06,a,UP,18446744073709551616\n"
    "2025-03-07 14:00:08,A,UP,9\n"
    "2025-03-07 14:00:10,a,UP\n"
    "2025-03-07 14:00:11,a,UP,5,extra\n"
    "2025-03-07 14:00:12,a,UP,\udcff\n"
    "2025-03-07 14:00:13,\"a\",UP,4\r\n"
    "\n"
    "2025-03-07 14:00:14,\"b,c\",UP,6\n"
    "2025-03-07 14:00:15,a,UP,8\n"
    "2025-03-07 14:00:16,a,DO",
    "fixture-quoted-host": HEADER + "2025-03-07 14:05:10,\"two\nlines, \"\"quoted\"\"\",UP,42\n"
    "2025-03-07 14:05:11,\"two\nlines, \"\"quoted\"\"\",DOWN,\n",
    "fixture-crlf": HEADER.replace("\n", "\r\n") + "2025-03-07 14:05:09,h0,UP,1\r\n" * 3,
    "fixture-latencies": HEADER + "2025-03-07 14:00:00,a,UP,nan\n2025-03-07 14:00:01,a,UP,inf\n"
    "2025-03-07 14:00:02,a,UP,-5\n2025-03-07 14:00:03,a,UP,1e308\n2025-03-07 14:00:04,a,DOWN,x\n",
    "fixture-bad-dates": HEADER + "2025-02-29 00:00:00,a,UP,1\n2025-13-01 00:00:00,a,UP,1\n"
    "2025-01-01 24:00:00,a,UP,1\n2025-1-01 00:00:00,a,UP,1\n0000-01-01 00:00:00,a,UP,1\n"
    "2024-02-29 23:59:59,a,DOWN,\n",
    # Summer time in central Europe: 02:30 on the last Sunday of March is no instant, on the last
    # Sunday of October two.
    "fixture-summer-time": HEADER + "2025-03-30 01:59:59,a,UP,1\n2025-03-30 02:30:00,a,UP,1\n"
    "2025-03-30 03:00:00,a,UP,1\n2025-10-26 01:59:59,a,UP,1\n2025-10-26 02:30:00,a,DOWN,\n"
    "2025-10-26 03:00:00,a,UP,1\n2025-03-30 00:59:59,a,UP,1\n",
    # A broken quote once took every row after it for one field.
    "regression-broken-quote": HEADER + "2025-01-01 00:00:00,\"x,\n"
    + "2025-01-01 00:00:01,a,UP,1\n" * 50 + "2025-01-01 00:00:02,\"b,c\",DOWN,\n",
    # A crash or a full disk left a row without its line feed.
    "regression-torn-row": HEADER + "2026-12-13 15:46:28,127.0.0.1,UP,0\n2026-12",
    # A last record open in quotes read as a row until a compaction ended it with a line feed.
    "regression-open-quote-at-end": HEADER + "2025-01-01 00:00:00,a,UP,2\n"
    "2025-01-01 00:00:01,a,UP,\"2",
    # Rows outside 1678 to 2261 overflowed the clock's nanoseconds.
    "regression-far-dates": HEADER + "1600-01-01 00:00:00,a,DOWN,\n9999-12-31 23:59:59,a,UP,3\n"
    "1677-09-21 00:12:43,a,DOWN,\n2262-04-11 23:47:17,a,DOWN,\n2025-03-07 14:05:09,a,UP,1\n",
}

# --- ping's output ----------------------------------------------------------------------------

PING = {
    "fixture-iputils": "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
    "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.106 ms\n\n"
    "--- 127.0.0.1 ping statistics ---\n"
    "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
    "rtt min/avg/max/mdev = 0.106/0.106/0.106/0.000 ms\n",
    "fixture-windows": "Reply from 8.8.8.8: bytes=32 time=14ms TTL=117",
    "fixture-windows-below-1ms": "Reply from 192.168.1.1: bytes=32 time<1ms TTL=64",
    "fixture-windows-ipv6": "\r\nPinging ::1 with 32 bytes of data:\r\nReply from ::1: time<1ms \r\n\r\n"
    "Ping statistics for ::1:\r\n    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"
    "Approximate round trip times in milli-seconds:\r\n    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n",
    "fixture-windows-unreachable": "\r\nPinging 192.168.1.10 with 32 bytes of data:\r\n"
    "Reply from 192.168.1.5: Destination host unreachable.\r\n\r\n"
    "Ping statistics for 192.168.1.10:\r\n    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n",
    "fixture-windows-ttl-expired": "Reply from 10.0.0.1: TTL expired in transit.\r\n",
    # Windows prints in the console's OEM code page.
    "fixture-windows-japanese": "192.168.1.1 からの応答: バイト数 =32 時間 =14ms TTL=117\r\n"
    "    最小 = 14ms、最大 = 14ms、平均 = 14ms\r\n".encode("cp932"),
    "fixture-windows-russian": "Ответ от 192.168.1.1: число байт=32 время<1мс TTL=128\r\n"
    "Ответ от 192.168.1.5: Заданный узел недоступен.\r\n".encode("cp866"),
    "fixture-windows-french": "Réponse de 192.168.1.1 : octets=32 temps=14 ms TTL=117\r\n".encode("cp850"),
    "fixture-blanks": "time=14\t ms",
    "fixture-dots": "time=14.ms time=.5ms time=1.2.3ms time=.ms",
    "fixture-other-language": "Antwort von 8.8.8.8: Bytes=32 Zeit=14ms TTL=117",
    "fixture-no-match-first": "time=abc ms time=9ms",
    "fixture-invalid-utf8": "R\udce9ponse de 8.8.8.8\udcff: temps time=7ms",
    "fixture-two-replies": "time=3ms\ntime=20ms\n",
    # Each once made the pattern match recurse until the stack ran out.
    "regression-long-digits": "time=" + "7" * 30000,
    "regression-long-blanks": "time=1" + " " * 50000 + "ms",
    "regression-long-fraction": "time=0." + "5" * 30000 + "ms",
    "regression-long-dots": "." * 30000 + "time=" + "." * 30000 + "ms time=2ms",
    "regression-huge-latency": "time=" + "9" * 400 + "ms",
}

# --- terminal input ---------------------------------------------------------------------------

ESC = "\x1b"
KEYS = {
    "fixture-characters": "aB1 ~\u00e9\u4e2da\U0001F600",
    "fixture-editing-keys": "\r\n\t\x1b[Z\x7f\x08",
    "fixture-escapes": "\x1b\x1b\x1b",
    "fixture-csi-cursor": "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
    "fixture-tilde-keys": "".join("\x1b[%d~" % n for n in range(1, 9)),
    "fixture-ss3": "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1bOP\x1bOQ\x1bOR\x1bOS\x1bO5P",
    "fixture-function-keys": "".join("\x1b[%d~" % n for n in (11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24))
    + "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S\x1b[15;5~\x1b[24;2~\x1b[[A\x1b[[E",
    "fixture-modifiers": "\x1b[1;2A\x1b[1;3B\x1b[1;4C\x1b[1;5D\x1b[1;6H\x1b[1;7F\x1b[1;8A"
    "\x1b[3;5~\x1b[5;3~\x1b[2;2~",
    "fixture-control-letters": "\x01\x03\x1a\x0b\x0c\x00\x1c\x1d",
    "fixture-alt": "\x1ba\x1bA\x1b\u00e9\x1b\x7f\x1b\r\x1b\t\x1b\x03",
    "fixture-alt-bracket": "\x1b[",
    "fixture-alt-o": "\x1bO",
    "fixture-batch": "ab\x1b[Ac\r\x1b[6~",
    "fixture-kitty": "\x1b[97u\x1b[65;2u\x1b[233u\x1b[128512u\x1b[97;2;65u\x1b[97:65;2u\x1b[97:65u"
    "\x1b[99;5u\x1b[120;3u\x1b[99;7u\x1b[97;9u\x1b[97;33u\x1b[97;65u\x1b[97;129u"
    "\x1b[13u\x1b[9u\x1b[9;2u\x1b[127u\x1b[8u\x1b[27u",
    "fixture-kitty-kinds": "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u\x1b[13;1:3u"
    "\x1b[1;1:2A\x1b[1;5:3B\x1b[5;1:2~\x1b[1;2:3P\x1b[15;1:1~",
    "fixture-kitty-no-characters": "\x1b[57358u\x1b[3u\x1b[55357u\x1b[1114112u\x1b[97;1;3u\x1b[u"
    "\x1b[97;1:4u\x1b[1;1:9A\x1b[3:1~\x1b[1:2;5A",
    "fixture-ignored-sequences": "x\x1b[99~y\x1b[200~\x1b[201~\x1b[?1;2c\x1b[<0;10;5M\x1b[1;5X"
    "\x1b[1:5A\x1b[1 q\x1bOZ\x1bOx",
    "fixture-broken-sequences": "\x1b[1\x03\x1b[1\x1b[B\x1b[1;5",
    "fixture-64-byte-sequences": "\x1b[" + "0" * 58 + "1;5A" + "\x1bO" + "0" * 61 + "A",
    "fixture-65-byte-sequences": "\x1b[" + "0" * 59 + "1;5Az" + "\x1bO" + "0" * 62 + "Az",
    "fixture-bad-utf8": "\udcff\udcfe\udcc3(a\udce4\udcb8\udcc0\udcaf/\udced\udca0\udc80\udcc2\udc80",
    # A CSI sequence longer than 64 bytes was nothing whole but a stray key split.
    "regression-overlong-csi": "\x1b[" + "1" * 70 + "~z",
    "regression-overlong-csi-key": "\x1b[" + "0" * 70 + "5~q",
    "regression-overlong-csi-intermediates": "\x1b[" + "1" * 70 + " " * 10 + "qz\x1b[" + "1" * 70 + " 1q",
    "regression-overlong-csi-control": "\x1b[" + "1" * 70 + "\x03\x1b[" + "1" * 70,
    "regression-overlong-ss3": "\x1bO" + "5" * 70 + "Az\x1bO" + "5" * 70 + "\x7f",
}

# --- drawing ----------------------------------------------------------------------------------


class Draw:
    """Bytes as fuzz/draw.cpp's ByteReader takes them."""

    def __init__(self):
        self.out = bytearray()

    def u8(self, v):
        self.out.append(v & 0xFF)

    def boolean(self, v):
        self.u8(1 if v else 0)

    def u16(self, v):
        self.out += struct.pack("<H", v)

    def u64(self, v):
        self.out += struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)

    def f64(self, v):
        self.out += struct.pack("<d", v)

    def text(self, s):
        b = s.encode("utf-8", "surrogateescape") if isinstance(s, str) else s
        b = b[:255]
        self.u8(len(b))
        self.out += b

    def maybe_text(self, s):
        self.boolean(s is not None)
        if s is not None:
            self.text(s)

    def small_or_big(self, v):
        big = v > 255
        self.boolean(big)
        self.u64(v) if big else self.u8(v)

    def size(self, w, h):
        self.u8(w)
        self.u8(h)

    def form(self, name="", interval="", group="", alias="", focus=0):
        for t in (name, interval, group, alias):
            self.text(t)
        self.u8(focus)

    def mode(self, m, hosts):
        kind = m[0]
        if kind in ("history", "confirm") and hosts == 0:
            self.u8(0)
            return
        self.u8({"normal": 0, "add": 1, "edit": 2, "sort": 3, "groups": 4, "import": 5,
                 "export": 6, "history": 7, "confirm": 8}[kind])
        if kind == "add":
            self.form(*m[1:])
        elif kind == "edit":
            self.text(m[1])
            self.form(*m[2:])
        elif kind == "sort":
            self.u8(m[1])
        elif kind == "groups":
            self.u8(len(m[1]))
            for g in m[1]:
                self.text(g)
            if m[1]:
                self.u8(m[2])
        elif kind in ("import", "export"):
            self.text(m[1])
        elif kind == "history":
            self.u8(m[1])
            self.u8(m[2])


def draw_input(size, hosts, mode, second_mode=("normal",), second_size=None, history=(),
               graph_width=20, sort=0, grouped=False, down_box=False, theme=0, selected=0,
               group_filter=None, update=(0,), save_failure=None, version=None,
               last_check="2025-03-07 14:05:09"):
    d = Draw()
    d.size(*size)
    d.u8(len(hosts))
    for h in hosts:
        d.text(h["name"])
        d.small_or_big(h.get("interval", 2))
        d.text(h.get("group", ""))
        d.maybe_text(h.get("alias"))
        d.boolean(h.get("up", True))
        d.u64(h.get("latency_us", 14000))
        samples = h.get("history", [14, 0, 12, 15])
        d.u8(len(samples))
        for s in samples:
            d.small_or_big(s)
        d.u16(h.get("more_checks", 0))
        d.u16(h.get("ups", len([s for s in samples if s])))
    d.u64(1000)
    d.small_or_big(graph_width)
    d.u8(theme)
    if hosts:
        d.u8(selected)
    d.u8(0)  # table offset
    d.u8(sort)
    d.maybe_text(group_filter)
    d.boolean(grouped)
    d.boolean(down_box)
    d.text(last_check)
    d.maybe_text(version)
    d.u8(update[0])
    if update[0] >= 2:
        d.text(update[1])
    d.maybe_text(save_failure)
    d.mode(mode, len(hosts))
    d.u64(0)  # now: 2025-03-07 00:00:00 UTC
    d.boolean(False)
    d.u8(len(history))
    for at, up, latency in history:
        if isinstance(at, int):
            d.boolean(True)
            d.u64(at)
        else:
            d.boolean(False)
            d.u16(at[0])
        d.boolean(up)
        d.f64(latency)
    d.mode(second_mode, len(hosts))
    if hosts:
        d.u8(selected)
    d.u8(1)
    d.boolean(second_size is not None)
    if second_size is not None:
        d.size(*second_size)
    return bytes(d.out)


def seconds_since_year_0(year, month=1, day=1):
    import datetime
    return int((datetime.datetime(year, month, day) - datetime.datetime(1, 1, 1)).total_seconds()) \
        + 366 * 86400


LAN = [{"name": "host-%d" % i, "group": "lan" if i % 2 else "", "alias": "alias-%d" % i,
        "up": i % 3 != 0, "history": [i, 0, 5, 7]} for i in range(12)]
HOSTILE_NAMES = [
    "\u793a" * 40,                     # wide characters, to straddle every dialog edge
    " " + "\u793a" * 40,
    "e\u0301\u0301 combining",
    "\U0001F469\u200D\U0001F4BB emoji",
    "tab\there\nline",
    "esc\x1b[31mred\x1b[0m",
    "multi\x00zzz",
    "\udcff\udcfe invalid",
    "\u202eright to left\u202c",
    "x" * 200,
    "\u0007\u007f\u0085\u009b controls",
    "-flag",
]
HOSTILE = [{"name": n, "group": HOSTILE_NAMES[(i + 3) % len(HOSTILE_NAMES)],
            "alias": HOSTILE_NAMES[(i + 5) % len(HOSTILE_NAMES)] if i % 2 else None,
            "up": i % 2 == 0, "history": [0, 18446744073709551615, 3, 0, 255],
            "latency_us": 4294967295 if i == 1 else 123456}
           for i, n in enumerate(HOSTILE_NAMES)]

MODES = {
    "normal": ("normal",),
    "add": ("add", "\u793a\u793a\u793a", "2", "lan\x1b", "\U0001F469\u200D\U0001F4BB", 0),
    "edit": ("edit", "host-1", "host-1" + "\u793a" * 60, "99999999999999999999", "g", "", 3),
    "sort": ("sort", 2),
    "groups": ("groups", ["", "lan", "\u793a" * 30, "tab\tgroup"], 2),
    "import": ("import", "/home/user/\u793a\u793a/hosts\x00.csv" + "/x" * 60),
    "export": ("export", "."),
    "history": ("history", 1, 1),
    "confirm": ("confirm",),
}
FAR_HISTORY = [
    (seconds_since_year_0(1600), False, 0.0),
    (seconds_since_year_0(1677, 9, 21), False, float("nan")),
    ((30,), True, 14.0),
    ((60 * 5,), False, float("inf")),
    ((60 * 24 * 2,), True, -3.0),
    ((60 * 24 * 6,), False, 1e308),
    (seconds_since_year_0(2262, 4, 12), False, 1.0),
    (seconds_since_year_0(9999, 12, 31), True, 5.0),
]


def draw_seeds():
    seeds = {}
    for name, mode in MODES.items():
        seeds["fixture-lan-%s-120x40" % name] = draw_input((120, 40), LAN, mode, history=FAR_HISTORY[2:6])
        seeds["fixture-hostile-%s-80x24" % name] = draw_input(
            (80, 24), HOSTILE, mode, second_mode=MODES["edit"], history=FAR_HISTORY,
            grouped=name in ("sort", "groups"), down_box=name in ("normal", "confirm"),
            selected=1, sort=3, group_filter="\u793a" * 30 if name == "groups" else None,
            update=(4, "\x1b]0;title\x07 " + "\u793a" * 50), save_failure="moxlet.json: \x1b[2J disk full",
            version="v9\n.9")
    seeds["fixture-tiny"] = draw_input((1, 1), LAN, MODES["add"], second_size=(3, 2))
    seeds["fixture-empty-screen"] = draw_input((0, 0), LAN, MODES["history"], second_size=(10, 5))
    seeds["fixture-no-hosts"] = draw_input((80, 24), [], MODES["sort"], second_mode=MODES["groups"])
    seeds["fixture-resize"] = draw_input((120, 40), HOSTILE, MODES["confirm"], second_mode=MODES["history"],
                                         second_size=(52, 12), history=FAR_HISTORY)
    seeds["fixture-huge-graph"] = draw_input((139, 49), HOSTILE, MODES["normal"],
                                             graph_width=18446744073709551615)
    for theme in range(5):
        seeds["fixture-theme-%d" % theme] = draw_input((100, 30), LAN, MODES["normal"], theme=theme,
                                                       update=(2, "v1.2.3"), version="1.2.3")
    # A wide character beside a dialog once lost its right half when the dialog cleared its area.
    seeds["regression-wide-beside-dialog"] = draw_input(
        (80, 24), [{"name": "\u793a" * 40}, {"name": " " + "\u793a" * 40}], MODES["confirm"],
        second_mode=MODES["add"])
    # Rows from before 1678 and after 2261 overflowed the clock's nanoseconds.
    for r in range(3):
        seeds["regression-far-dates-%d" % r] = draw_input(
            (120, 40), LAN, ("history", 0, r), history=FAR_HISTORY)
    return seeds


# --- ZIP archives -----------------------------------------------------------------------------

def zip_archive(entries, comment=b""):
    """entries: (name, content, method) with zipfile's ZIP_STORED or ZIP_DEFLATED."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.comment = comment
        for name, content, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            archive.writestr(info, content)
    return out.getvalue()


def zip_seeds():
    program = b"MZ" + bytes(range(256)) * 40
    good = zip_archive([("hostlark/", b"", zipfile.ZIP_STORED),
                        ("hostlark/hostlark.exe", program, zipfile.ZIP_DEFLATED),
                        ("hostlark/README", b"read me", zipfile.ZIP_STORED)], comment=b"release")
    return {
        "fixture-release": good,
        "fixture-empty": zip_archive([]),
        "fixture-truncated": good[: len(good) // 2],
        # The program's CRC-32 changed in both its headers: the data no longer matches.
        "fixture-wrong-crc": good.replace(struct.pack("<I", zlib.crc32(program)),
                                          struct.pack("<I", zlib.crc32(program) ^ 1)),
    }


def main():
    for target, seeds in (("config", CONFIG), ("csv", CSV), ("uptime_log", LOG), ("log_compaction", LOG),
                          ("ping_output", PING), ("key_decoder", KEYS), ("draw", draw_seeds()),
                          ("zip_reader", zip_seeds())):
        for name, data in seeds.items():
            write(target, name, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
