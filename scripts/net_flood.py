#!/usr/bin/env python3
"""Sends random datagrams at a game's port on 127.0.0.1 and samples the
game's resident memory, to check that a flood neither stops the game nor
grows its memory.

    net_flood.py PORT PID [--seconds S] [--rate N] [--seed N]

Sends about N datagrams a second (1 to 1400 random bytes; every fourth
starts like a link-layer connect, with a random body) for S seconds from one
socket, and prints the process's VmRSS (KiB) before, every second, and after."""
import argparse
import random
import socket
import time


def rss(pid):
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
    a = p.parse_args()
    rng = random.Random(a.seed)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    samples = [rss(a.pid)]
    sent = 0
    start = time.monotonic()
    next_sample = start + 1
    while time.monotonic() - start < a.seconds:
        for _ in range(max(1, a.rate // 100)):
            n = rng.randint(1, 1400)
            data = bytearray(rng.getrandbits(8) for _ in range(n))
            if sent % 4 == 0 and n >= 4:
                data[0] = 0xFF  # the "no peer yet" id of a connect
                data[1] = 0xFF
                data[2] = 0x82  # command 2 (connect), acknowledge flag
            s.sendto(bytes(data), ("127.0.0.1", a.port))
            sent += 1
        time.sleep(0.01)
        if time.monotonic() >= next_sample:
            samples.append(rss(a.pid))
            next_sample += 1
    time.sleep(1)
    samples.append(rss(a.pid))
    print(f"flood: sent {sent} datagrams in {a.seconds:.0f} s; VmRSS KiB {samples}", flush=True)


if __name__ == "__main__":
    main()
