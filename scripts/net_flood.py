#!/usr/bin/env python3
"""Sends random datagrams at a game's port on 127.0.0.1 and samples the
game's resident memory, to check that a flood neither stops the game nor
grows its memory.

    net_flood.py PORT PID [--seconds S] [--rate N] [--seed N] [--max-size B]
                          [--count N]

Sends about N datagrams a second (1 to B random bytes, B 1400 unless given,
at most 65507; every fourth starts like a link-layer connect, with a random
body) for S seconds, or until --count datagrams went out, from one socket,
and prints the process's VmRSS (KiB) before, every second, and after. A PID
of 0 samples nothing."""
import argparse
import random
import socket
import time


def rss(pid):
    if pid <= 0:
        return -1
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return -1
    return -1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port", type=int)
    p.add_argument("pid", type=int)
    p.add_argument("--seconds", type=float, default=10)
    p.add_argument("--rate", type=int, default=2000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--max-size", type=int, default=1400)
    p.add_argument("--count", type=int, default=0)
    a = p.parse_args()
    largest = max(1, min(a.max_size, 65507))
    rng = random.Random(a.seed)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    samples = [rss(a.pid)]
    sent = 0
    start = time.monotonic()
    next_sample = start + 1
    sizes = []
    while time.monotonic() - start < a.seconds and not (a.count and sent >= a.count):
        for _ in range(max(1, a.rate // 100)):
            if a.count and sent >= a.count:
                break
            n = rng.randint(1, largest)
            data = bytearray(rng.randbytes(n))
            if sent % 4 == 0 and n >= 4:
                data[0] = 0xFF  # the "no peer yet" id of a connect
                data[1] = 0xFF
                data[2] = 0x82  # command 2 (connect), acknowledge flag
            try:
                s.sendto(bytes(data), ("127.0.0.1", a.port))
            except OSError:
                continue  # the kernel's buffer is full: this one is not sent
            sizes.append(n)
            sent += 1
        time.sleep(0.01)
        if time.monotonic() >= next_sample:
            samples.append(rss(a.pid))
            next_sample += 1
    time.sleep(1)
    samples.append(rss(a.pid))
    took = time.monotonic() - start - 1
    large = sum(1 for n in sizes if n > 1400)
    print(f"flood: sent {sent} datagrams ({large} over 1400 bytes, largest {max(sizes, default=0)}) "
          f"in {took:.1f} s; VmRSS KiB {samples}", flush=True)


if __name__ == "__main__":
    main()
