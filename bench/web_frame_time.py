#!/usr/bin/env python3
"""The browser build's own frame cost, over a stretch of play in headless Chromium.

usage: web_frame_time.py WEB_FOLDER [SECONDS]

Starts a game and plays it (Space held in bursts, Enter wherever a menu or a
caption waits) for SECONDS (default 60), then prints the page's frame times:
the milliseconds from the animation frame that wakes the game to the moment
it waits for the next one (drawing the last picture, the game's frame and its
sound), and how many frames the browser showed.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))

import test_web_page as web  # noqa: E402


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip())
        return 2
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 60.0
    with web.open_page(sys.argv[1]) as page:
        page.wait("the title screen", lambda: (page.state() or {}).get("gameState") == web.STATE_MENU)
        page.tap("Enter")
        page.js("velmora2.frameTimes = []")
        start = time.monotonic()
        shown = page.js("return velmora2.framesDrawn")
        beat = 0
        while time.monotonic() - start < seconds:
            state = page.state() or {}
            if state.get("gameState") != web.STATE_PLAYING or state.get("levelComplete") or state.get("crashed"):
                page.tap("Enter")
            page.key("Space", beat % 4 != 3)
            beat += 1
            time.sleep(0.25)
        page.key("Space", False)
        elapsed = time.monotonic() - start
        stats = page.js("return velmora2.frameStats()")
        shown = page.js("return velmora2.framesDrawn") - shown
    print(f"{stats['frames']} frames in {elapsed:.0f} s ({shown / elapsed:.1f} shown a second)")
    print("frame time (ms): mean {mean:.3f}, median {median:.3f}, 95th {p95:.3f}, 99th {p99:.3f}, max {max:.3f}"
          .format(**stats))
    return 0


if __name__ == "__main__":
    sys.exit(main())
