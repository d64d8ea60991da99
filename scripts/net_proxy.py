#!/usr/bin/env python3
"""A UDP relay on 127.0.0.1 that adds network faults between the two sides of
an online game: the joiner connects to the relay's port, the relay forwards to
the host's port and back.

    net_proxy.py LISTEN_PORT HOST_PORT [--rtt MS] [--jitter MS] [--loss PCT]
                 [--outage-at S --outage S] [--seconds S] [--seed N]
                 [--tamper-frame N]

--rtt adds that round trip (half each way), --jitter a uniform +-MS on each
datagram, --loss drops that share of datagrams in each direction, and an
outage drops everything from --outage-at seconds after the first datagram
for --outage seconds. Jitter may let a later datagram overtake an earlier one,
as on a real network. --tamper-frame changes the joiner's actions for that
game frame in every datagram that carries them to the host (every action bit
flipped), so the two sides play that frame differently: the way to see what
an out-of-sync game does. Only 127.0.0.1 is ever used. Ends after --seconds."""
import argparse
import heapq
import random
import select
import socket
import time


# ENet's command sizes by command number, and where a data command keeps
# its data length.
ENET_COMMAND_SIZES = [0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24]
ENET_DATA_LENGTH_AT = {6: 4, 7: 6, 8: 6, 9: 6, 12: 6}
ACTIONS = 11  # the game's kActions message type


def tamper(data, frame):
    """The datagram with the actions of frame flipped in each kActions
    message it carries; anything it cannot follow goes through unchanged."""
    out = bytearray(data)
    if len(out) < 2:
        return data
    peer = int.from_bytes(out[0:2], "big")
    if peer & 0x4000:
        return data  # compressed: not ours to read
    at = 4 if peer & 0x8000 else 2
    while at + 4 <= len(out):
        number = out[at] & 0x0F
        if number >= len(ENET_COMMAND_SIZES) or ENET_COMMAND_SIZES[number] == 0:
            return data
        size = ENET_COMMAND_SIZES[number]
        length = 0
        if number in ENET_DATA_LENGTH_AT:
            pos = at + ENET_DATA_LENGTH_AT[number]
            length = int.from_bytes(out[pos:pos + 2], "big")
        body = at + size
        if body + length > len(out):
            return data
        if number in (6, 7, 9) and length >= 10 and out[body] == ACTIONS:
            first = int.from_bytes(out[body + 5:body + 9], "little")
            count = out[body + 9]
            if first <= frame < first + count and body + 10 + count <= body + length:
                out[body + 10 + frame - first] ^= 0x7F
        at = body + length
    return bytes(out)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("listen", type=int)
    p.add_argument("host", type=int)
    p.add_argument("--rtt", type=float, default=0)
    p.add_argument("--jitter", type=float, default=0)
    p.add_argument("--loss", type=float, default=0)
    p.add_argument("--outage-at", type=float, default=-1)
    p.add_argument("--outage", type=float, default=0)
    p.add_argument("--seconds", type=float, default=120)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--tamper-frame", type=int, default=-1)
    a = p.parse_args()
    # Bounded like every outside input: a relay that cannot run as asked
    # says so rather than running some other way.
    for name, value, low, high in (("listen", a.listen, 1, 65535), ("host", a.host, 1, 65535),
                                   ("rtt", a.rtt, 0, 10000), ("jitter", a.jitter, 0, 10000),
                                   ("loss", a.loss, 0, 100), ("outage", a.outage, 0, 3600),
                                   ("seconds", a.seconds, 0.1, 3600),
                                   ("tamper-frame", a.tamper_frame, -1, 1 << 30)):
        if not low <= value <= high:
            p.error(f"--{name} must be within {low} to {high}, not {value}")
    rng = random.Random(a.seed)
    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    front.bind(("127.0.0.1", a.listen))
    back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    back.bind(("127.0.0.1", 0))
    host = ("127.0.0.1", a.host)
    joiner = None
    queue = []  # (due, seq, socket, address, data)
    seq = 0
    first = None
    end = time.monotonic() + a.seconds
    stats = {"forwarded": 0, "lost": 0, "outage": 0}
    while time.monotonic() < end:
        now = time.monotonic()
        timeout = 0.05
        if queue:
            timeout = max(0.0, min(timeout, queue[0][0] - now))
        ready, _, _ = select.select([front, back], [], [], timeout)
        now = time.monotonic()
        for s in ready:
            data, addr = s.recvfrom(65536)
            if s is front:
                joiner = addr
                out, to = back, host
                if a.tamper_frame >= 0:
                    data = tamper(data, a.tamper_frame)
            else:
                if joiner is None:
                    continue
                out, to = front, joiner
            if first is None:
                first = now
            t = now - first
            if a.outage_at >= 0 and a.outage_at <= t < a.outage_at + a.outage:
                stats["outage"] += 1
                continue
            if rng.random() * 100 < a.loss:
                stats["lost"] += 1
                continue
            delay = a.rtt / 2 + rng.uniform(-a.jitter, a.jitter)
            seq += 1
            heapq.heappush(queue, (now + max(0.0, delay) / 1000, seq, out, to, data))
        while queue and queue[0][0] <= now:
            _, _, out, to, data = heapq.heappop(queue)
            out.sendto(data, to)
            stats["forwarded"] += 1
    print("proxy:", stats, flush=True)


if __name__ == "__main__":
    main()
