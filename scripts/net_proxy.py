#!/usr/bin/env python3
"""A UDP relay on 127.0.0.1 that adds network faults between the two sides of
an online game: the joiner connects to the relay's port, the relay forwards to
the host's port and back.

    net_proxy.py LISTEN_PORT HOST_PORT [--rtt MS] [--jitter MS] [--loss PCT]
                 [--outage-at S --outage S] [--seconds S] [--seed N]

--rtt adds that round trip (half each way), --jitter a uniform +-MS on each
datagram, --loss drops that share of datagrams in each direction, and an
outage drops everything from --outage-at seconds after the first datagram
for --outage seconds. Jitter may let a later datagram overtake an earlier one,
as on a real network. Only 127.0.0.1 is ever used. Ends after --seconds."""
import argparse
import heapq
import random
import select
import socket
import time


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
    a = p.parse_args()
    # Bounded like every outside input: a relay that cannot run as asked
    # says so rather than running some other way.
    for name, value, low, high in (("listen", a.listen, 1, 65535), ("host", a.host, 1, 65535),
                                   ("rtt", a.rtt, 0, 10000), ("jitter", a.jitter, 0, 10000),
                                   ("loss", a.loss, 0, 100), ("outage", a.outage, 0, 3600),
                                   ("seconds", a.seconds, 0.1, 3600)):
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
