"""A UDP relay between one client and one server on this machine, which delays each datagram
by a time of its own (a delay and a uniform jitter about it, so datagrams also overtake each
other) and loses some at random, each way. The client sends to relay.port; the relay sends on
from a socket of its own, so the server sees one peer."""

import heapq
import random
import select
import socket
import threading
import time


def free_port():
    """A UDP port of 127.0.0.1 that nothing holds just now."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Relay:
    def __init__(self, server_port, delay_ms=0, jitter_ms=0, loss=0.0, seed=1):
        self.server = ("127.0.0.1", server_port)
        self.delay = delay_ms / 1000.0
        self.jitter = jitter_ms / 1000.0
        self.loss = loss
        self.random = random.Random(seed)
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind(("127.0.0.1", 0))
        self.port = self.front.getsockname()[1]
        self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.back.bind(("127.0.0.1", 0))
        self.client = None
        self.queue = []  # (when, order, socket, bytes, address)
        self.order = 0
        self.passed = self.lost = 0
        self.bytes_in = self.bytes_out = 0  # from the client to the server, and back
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _later(self, sock, data, to):
        if self.random.random() < self.loss:
            self.lost += 1
            return
        wait = max(0.0, self.delay + self.random.uniform(-self.jitter, self.jitter))
        self.order += 1
        heapq.heappush(self.queue, (time.monotonic() + wait, self.order, sock, data, to))

    def _run(self):
        while self.running:
            now = time.monotonic()
            while self.queue and self.queue[0][0] <= now:
                _, _, sock, data, to = heapq.heappop(self.queue)
                try:
                    sock.sendto(data, to)
                    self.passed += 1
                except OSError:
                    pass
            timeout = 0.05 if not self.queue else max(0.0, self.queue[0][0] - now)
            ready, _, _ = select.select([self.front, self.back], [], [], timeout)
            for s in ready:
                data, where = s.recvfrom(65536)
                if s is self.front:
                    self.client = where
                    self.bytes_in += len(data)
                    self._later(self.back, data, self.server)
                elif self.client:
                    self.bytes_out += len(data)
                    self._later(self.front, data, self.client)

    def close(self):
        self.running = False
        self.thread.join(2)
        self.front.close()
        self.back.close()
