#!/usr/bin/python3
"""A live H.264 test stream over RTSP for the preview tests and benchmark.

    rtsp_server.py --address 127.0.0.1 --port 8554 [--width 1280 --height 720 --fps 30]
                   [--picture FILE.png]

Serves a moving test picture at rtsp://ADDRESS:PORT/ch0/N for N = 0..3 until
it is terminated, or with --picture that still picture at its own size,
declared BT.709 as a box's HD stream is. Prints "ready" on standard output
once it listens.
"""
import argparse
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8554)
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=360)
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--bitrate", type=int, default=1000, help="kbit/s")
    parser.add_argument("--picture", help="a PNG file served as a still picture")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(args.address)
    server.set_service(str(args.port))
    if args.picture:
        location = args.picture.replace("\\", "\\\\").replace('"', '\\"')
        source = (
            f'filesrc location="{location}" ! pngdec ! imagefreeze is-live=true ! videoconvert ! '
            f"video/x-raw,format=I420,colorimetry=bt709,framerate={args.fps}/1 ! "
        )
    else:
        source = (
            "videotestsrc is-live=true pattern=smpte horizontal-speed=8 ! "
            f"video/x-raw,width={args.width},height={args.height},framerate={args.fps}/1 ! "
        )
    launch = (
        f"( {source}"
        f"x264enc tune=zerolatency speed-preset=ultrafast bitrate={args.bitrate} key-int-max={args.fps} ! "
        "rtph264pay name=pay0 pt=96 config-interval=1 )"
    )
    mounts = server.get_mount_points()
    for n in range(4):
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch)
        factory.set_shared(True)
        mounts.add_factory(f"/ch0/{n}", factory)
    if server.attach(None) == 0:
        print("cannot listen", file=sys.stderr, flush=True)
        return 1
    loop = GLib.MainLoop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, sig, loop.quit)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
