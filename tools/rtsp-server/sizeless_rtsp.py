#!/usr/bin/python3
"""An RTSP stream whose pictures have no size, for the preview tests.

    sizeless_rtsp.py --address 127.0.0.1 --port 8554

Announces one H.264 video track without parameter sets and then sends, over
the RTSP connection (interleaved), slices that never carry a sequence
parameter set: a player learns the track but never its picture size (0x0).
The first 6 MB come at once, so a player's stream analysis (which reads up
to 5 MB looking for a size) ends within a fraction of a second; then ten
slices a second. UDP transport is declined (461), so clients fall back
to TCP. Prints "ready" on standard output once it listens.
"""
import argparse
import signal
import socket
import socketserver
import struct
import sys
import threading
import time

SDP = (
    "v=0\r\n"
    "o=- 0 0 IN IP4 127.0.0.1\r\n"
    "s=sizeless\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "t=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=control:track1\r\n"
)


class Handler(socketserver.BaseRequestHandler):
    def reply(self, cseq, status="200 OK", headers=(), body=""):
        text = f"RTSP/1.0 {status}\r\nCSeq: {cseq}\r\n"
        for h in headers:
            text += h + "\r\n"
        if body:
            text += f"Content-Length: {len(body)}\r\n"
        text += "\r\n" + body
        self.request.sendall(text.encode())

    def read_request(self, buffered):
        while b"\r\n\r\n" not in buffered:
            chunk = self.request.recv(4096)
            if not chunk:
                return None, b""
            buffered += chunk
            if len(buffered) > 65536:
                return None, b""
        head, rest = buffered.split(b"\r\n\r\n", 1)
        return head.decode(errors="replace"), rest

    def handle(self):
        buffered = b""
        while True:
            head, buffered = self.read_request(buffered)
            if head is None:
                return
            lines = head.split("\r\n")
            method, url = (lines[0].split(" ") + ["", ""])[:2]
            fields = {}
            for line in lines[1:]:
                if ":" in line:
                    k, v = line.split(":", 1)
                    fields[k.strip().lower()] = v.strip()
            cseq = fields.get("cseq", "0")
            if method == "OPTIONS":
                self.reply(cseq, headers=["Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN"])
            elif method == "DESCRIBE":
                self.reply(cseq, headers=["Content-Type: application/sdp", f"Content-Base: {url}/"], body=SDP)
            elif method == "SETUP":
                if "TCP" not in fields.get("transport", ""):
                    self.reply(cseq, status="461 Unsupported Transport")
                    continue
                self.reply(cseq, headers=["Transport: RTP/AVP/TCP;unicast;interleaved=0-1", "Session: 12345678"])
            elif method == "PLAY":
                self.reply(cseq, headers=["Session: 12345678"])
                self.send_slices()
                return
            else:
                self.reply(cseq, headers=["Session: 12345678"])
                return

    def send_slices(self):
        seq = 0
        stamp = 0
        # A non-IDR slice whose picture parameter set was never sent.
        payload = bytes([0x41, 0x9A]) + bytes(range(1, 256)) * 5
        try:
            while True:
                rtp = struct.pack("!BBHII", 0x80, 0x80 | 96, seq & 0xFFFF, stamp & 0xFFFFFFFF, 0x1234) + payload
                self.request.sendall(b"$" + bytes([0]) + struct.pack("!H", len(rtp)) + rtp)
                seq += 1
                stamp += 3000
                if seq > 4600:
                    time.sleep(0.1)
        except OSError:
            return


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8554)
    args = parser.parse_args()
    try:
        server = Server((args.address, args.port), Handler)
    except OSError as e:
        print(f"cannot listen: {e}", file=sys.stderr, flush=True)
        return 1
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    while not stop.wait(0.2):
        pass
    server.shutdown()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
