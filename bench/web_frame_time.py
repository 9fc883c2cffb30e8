#!/usr/bin/env python3
"""The browser build's own frame cost, over a stretch of play in headless Chromium.

usage: web_frame_time.py WEB_FOLDER [SECONDS]

First loads the page afresh over a line of 10 Mbit/s with 40 ms latency
(Chromium's network emulation, nothing cached) and prints when the first
frame showed and how many bytes had crossed the wire by then. Then starts a
game and plays it (Space held in bursts, Enter wherever a menu or a caption
waits) for SECONDS (default 60), and prints the page's frame times: the
milliseconds from the animation frame that wakes the game to the moment it
waits for the next one (drawing the last picture, the game's frame and its
sound), how many frames the browser showed and the WebAssembly memory then.
Last, in the same browser, the floor: a page that only puts one 800 x 600
frame on a canvas per animation frame, timed the same way, and the ratio.
Both pages are served cross-origin isolated, so that both clocks step in
microseconds rather than in tenths of a millisecond.
"""
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))

import test_web_page as web  # noqa: E402  (it finds programs/web/serve.py too)
import serve  # noqa: E402


MBIT = 1e6 / 8
FLOOR_PAGE = """
const canvas = document.createElement('canvas');
canvas.width = 800; canvas.height = 600;
document.body.appendChild(canvas);
const ctx = canvas.getContext('2d', { alpha: false });
const image = ctx.createImageData(800, 600);
const frame = new Uint8Array(800 * 600 * 4);
window.floorTimes = [];
let n = 0;
function step() {
  const start = performance.now();
  frame[(n++ * 4) % frame.length] = n & 255;
  image.data.set(frame);
  ctx.putImageData(image, 0, 0);
  floorTimes.push(performance.now() - start);
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
"""


def first_frame(page):
    """Seconds to the first frame over the slow line, and the bytes that crossed it by then."""
    cdp = page.d.execute_cdp_cmd
    cdp("Network.enable", {})
    cdp("Network.setCacheDisabled", {"cacheDisabled": True})
    cdp("Network.emulateNetworkConditions",
        {"offline": False, "latency": 40, "downloadThroughput": 10 * MBIT, "uploadThroughput": 10 * MBIT})
    page.d.get(page.url)
    page.wait("the first frame over the slow line", lambda: page.js("return velmora2.firstFrameAt"), timeout=120)
    at, sent = page.js("""
        const at = velmora2.firstFrameAt;
        let sent = performance.getEntriesByType('navigation')[0].transferSize;
        for (const r of performance.getEntriesByType('resource')) if (r.responseEnd <= at) sent += r.transferSize;
        return [at, sent];""")
    cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    cdp("Network.setCacheDisabled", {"cacheDisabled": False})
    page.d.get(page.url)
    return at / 1000, sent


def floor_frames(page, seconds=10.0):
    """The floor page's mean and median frame, its frames and whether it was isolated."""
    folder = tempfile.mkdtemp(prefix="velmora2-floor-")
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(f"<!DOCTYPE html><html><body><script>{FLOOR_PAGE}</script></body></html>")
    server = serve.make_server(folder, 0, isolated=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        page.d.get(f"http://127.0.0.1:{server.server_address[1]}/")
        time.sleep(seconds)
        times = sorted(page.js("return floorTimes"))
        isolated = page.js("return crossOriginIsolated")
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    return sum(times) / len(times), times[len(times) // 2], len(times), isolated


def key_to_sound(page, presses=30):
    """Milliseconds from a key to its sound's first sample at the worklet, with the music off:
    Up and Down on the options screen, each with its button sound."""
    page.tap("Escape")
    page.wait("the title screen", lambda: (page.state() or {}).get("gameState") == web.STATE_MENU)
    for name in ("ArrowDown", "Enter", "Enter"):  # to Options, into it, the music off
        time.sleep(0.4)
        page.tap(name)
    time.sleep(1.5)
    page.js("velmora2.audio.latencies = []; velmora2.audio.timing = true")
    for n in range(presses):
        page.tap("ArrowDown" if n % 2 == 0 else "ArrowUp")
        time.sleep(0.6)
    page.js("velmora2.audio.timing = false")
    return sorted(page.js("return velmora2.audio.latencies"))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip())
        return 2
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 60.0
    with web.open_page(sys.argv[1], isolated=True) as page:
        shown_at, sent = first_frame(page)
        print(f"first frame at 10 Mbit/s, 40 ms: {shown_at:.2f} s, {sent / 1e6:.2f} MB before it")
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
        memory = page.js("return Module.HEAP8.length")
        isolated = page.js("return crossOriginIsolated")
        starved = page.js("return velmora2.audio.starved")
        latencies = key_to_sound(page)
        late = page.js("const a = velmora2.audio; return `${a.lateAdded} of ${a.added} (${a.late} frames)`")
        floor_mean, floor_median, floor_count, floor_isolated = floor_frames(page)
    print(f"{stats['frames']} frames in {elapsed:.0f} s ({shown / elapsed:.1f} shown a second)")
    print("frame time (ms): mean {mean:.3f}, median {median:.3f}, 95th {p95:.3f}, 99th {p99:.3f}, max {max:.3f}"
          .format(**stats))
    print(f"WebAssembly memory after {elapsed:.0f} s: {memory / 2**20:.1f} MB")
    print(f"sound: {starved} frames of silence for want of mixed sound in the run, "
          f"starting sounds fitted in early: {late} came late and lost frames at the seam")
    if latencies:
        print(f"key to sound at the worklet (music off, {len(latencies)} keys): median {latencies[len(latencies) // 2]:.1f} ms, "
              f"mean {sum(latencies) / len(latencies):.1f} ms, max {latencies[-1]:.1f} ms")
    print(f"floor page (one 800 x 600 frame on a canvas): {floor_count} frames, mean {floor_mean:.3f} ms, "
          f"median {floor_median:.3f} ms")
    if isolated != floor_isolated:
        print(f"the clocks differ: the game's page {'is' if isolated else 'is not'} cross-origin isolated, "
              f"the floor's {'is' if floor_isolated else 'is not'}")
    else:
        print(f"clocks: {'both cross-origin isolated, in microseconds' if isolated else 'both in 0.1 ms steps'}")
    print(f"frame cost against the floor: {stats['mean'] / floor_mean:.2f} x (mean), "
          f"{stats['median'] / floor_median:.2f} x (median)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
