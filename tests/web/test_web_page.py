#!/usr/bin/env python3
"""The browser build played in headless Chromium.

usage: test_web_page.py WEB_FOLDER RUN_FOLDER SIM

Serves WEB_FOLDER on 127.0.0.1, loads the page and plays: the title screen
shows (against DATA/BASIC/Title.bmp of RUN_FOLDER) at 4:3 and goes full
screen on a click, a hidden tab stops the
frames until it shows again, Enter starts a game whose
play field shows (against DATA/LEVEL1/FonGame1.bmp), Space drops a bomb, Esc
goes back to the title, and the sound that the first key press started is not
silence. Then the page is loaded with a start-up failure armed: it shows the
same message boxes, one after the other, as the scenario runner SIM records
for that failure, and the game ends once they are closed. Exits 77 (skipped) when
emscripten, Chromium or Selenium is missing, or WEB_FOLDER holds no browser build.
"""
import base64
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "programs", "web"))

STATE_PLAYING = 1
STATE_MENU = 2


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIP)


def fail(why):
    print(f"FAILED: {why}")
    sys.exit(1)


def find_browser():
    for name in (os.environ.get("VELMORA2_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def expanded_565(r, g, b):
    """A colour as the 16-bit screen shows it."""
    r5, g6, b5 = r >> 3, g >> 2, b >> 3
    return ((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2))


def read_bmp(path):
    """An uncompressed 24-bit BMP as top-down rows of (r, g, b) in the screen's colours."""
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    if int.from_bytes(data[28:30], "little") != 24:
        fail(f"{path} is not a 24-bit bitmap")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride : offset + y * stride + width * 3]
        rows.append([expanded_565(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(width)])
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


class Page:
    def __init__(self, driver, url):
        self.d = driver
        self.url = url
        driver.get(url)

    def js(self, script):
        return self.d.execute_script(script)

    def wait(self, what, condition, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        fail(f"{what} did not happen within {timeout:.0f} s; game state {self.state()}")

    def state(self):
        return self.js("return velmora2.ended === null && velmora2.framesDrawn ? velmora2.gameState() : null")

    def key(self, name, down):
        key, code, vk = {"Enter": ("Enter", "Enter", 13), "Space": (" ", "Space", 32), "Escape": ("Escape", "Escape", 27)}[name]
        event = {"type": "keyDown" if down else "keyUp", "key": key, "code": code,
                 "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if down and name == "Enter":
            event["text"] = "\r"
        self.d.execute_cdp_cmd("Input.dispatchKeyEvent", event)

    def click(self, element):
        """A real click (the browser counts it as the player's) in the middle of an element."""
        x, y = self.js(f"const r = document.getElementById('{element}').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]")
        for kind in ("mousePressed", "mouseReleased"):
            self.d.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def set_hidden(self, hidden):
        """The tab hidden or shown, as the page sees it (headless tabs never hide)."""
        self.js(f"""Object.defineProperty(document, 'hidden', {{ value: {str(hidden).lower()}, configurable: true }});
                   document.dispatchEvent(new Event('visibilitychange'));""")

    def tap(self, name):
        """Down and up at once, quicker than a frame: the game still sees it."""
        self.key(name, True)
        self.key(name, False)

    def canvas(self):
        """The canvas as RGBA bytes."""
        encoded = self.js("""
            const c = document.getElementById('screen');
            const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < px.length; i += 32768) s += String.fromCharCode.apply(null, px.subarray(i, i + 32768));
            return [c.width, c.height, btoa(s)];""")
        return encoded[0], encoded[1], base64.b64decode(encoded[2])

    def share_like(self, bitmap):
        """The share of sampled canvas pixels that are exactly the bitmap's."""
        width, height, rgba = self.canvas()
        bw, bh, rows = bitmap
        if (width, height) != (bw, bh):
            fail(f"the canvas is {width} x {height}, the bitmap {bw} x {bh}")
        same = total = 0
        for y in range(0, height, 3):
            for x in range(0, width, 3):
                i = 4 * (y * width + x)
                total += 1
                same += (rgba[i], rgba[i + 1], rgba[i + 2]) == rows[y][x]
        return same / total


def boxes_for_failure(sim, run, operation):
    """(title, text) of every message box the headless game shows when `operation` fails at start."""
    folder = tempfile.mkdtemp(prefix="velmora2-web-sim-")
    try:
        for part in ("DATA", "SOUND", "MUSIC"):
            shutil.copytree(os.path.join(run, part), os.path.join(folder, part))
        with open(os.path.join(folder, "fail.txt"), "w") as f:
            f.write(f"fail {operation}\nframes 5\n")
        subprocess.run([sim, "fail.txt"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(folder, "events.txt"), encoding="cp1251") as f:
            lines = f.read().splitlines()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    boxes = []
    for line in lines:
        match = re.match(r'\d+ messagebox "(.*)" "(.*)"$', line)
        if match:
            boxes.append((match.group(1), match.group(2)))
    return boxes


@contextlib.contextmanager
def open_page(web):
    """The page served from `web` and loaded in headless Chromium; skips the
    run when the browser build cannot be made or shown here."""
    if not shutil.which("emcc"):
        skip("emscripten (emcc) is missing, so there is no browser build to test")
    browser = find_browser()
    if not browser:
        skip("Chromium is missing (none on PATH, nor in VELMORA2_CHROMIUM)")
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    if not os.path.exists(driver_path):
        skip("chromedriver is missing (Debian's chromium-driver)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("Selenium for Python is missing (Debian's python3-selenium)")
    if not os.path.exists(os.path.join(web, "velmora2.wasm")):
        # A build folder made without `make web` has nothing for the page to load.
        skip(f"no browser build in {web}: make web builds it")

    import serve

    server = serve.make_server(web, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="velmora2-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1024,800"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    try:
        yield Page(driver, f"http://127.0.0.1:{server.server_address[1]}/")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip())
        return 2
    web, run, sim = sys.argv[1:4]
    title = read_bmp(os.path.join(run, "DATA", "BASIC", "Title.bmp"))
    field = read_bmp(os.path.join(run, "DATA", "LEVEL1", "FonGame1.bmp"))
    with open_page(web) as page:
        page.wait("the title screen", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        # The title picture and the play field share their sky: a screen is
        # told by the picture it matches nearly whole.
        page.wait("the title picture on the canvas", lambda: page.share_like(title) > 0.9)
        print("title screen: shown")

        # The picture keeps its shape on the page, and a click puts it on the whole screen.
        width, height = page.js("const r = document.getElementById('stage').getBoundingClientRect(); return [r.width, r.height]")
        if abs(width * 3 - height * 4) > 4:
            fail(f"the picture is {width} x {height} on the page, not 4:3")
        page.click("stage")
        page.wait("full screen after a click", lambda: page.js("return document.fullscreenElement && document.fullscreenElement.id") == "stage")
        page.js("document.exitFullscreen()")
        print(f"page: the picture {width:.0f} x {height:.0f}, full screen on a click")

        # A hidden tab is a minimised window: no frames until it shows again.
        page.set_hidden(True)
        drawn = page.js("return velmora2.framesDrawn")
        time.sleep(0.5)
        if page.js("return velmora2.framesDrawn") != drawn:
            fail("the game went on drawing in a hidden tab")
        page.set_hidden(False)
        page.wait("frames again once the tab shows", lambda: page.js("return velmora2.framesDrawn") > drawn + 5)
        print("hidden tab: the game waits, and goes on when shown")

        page.tap("Enter")
        page.wait("a game starting", lambda: (page.state() or {}).get("gameState") == STATE_PLAYING)
        page.wait("the play field on the canvas",
                  lambda: page.share_like(field) > 0.8 and page.share_like(title) < 0.6)
        print("Enter: the play field shows")

        page.key("Space", True)
        page.wait("a bomb falling", lambda: (page.state() or {}).get("bombFalling") == 1)
        page.key("Space", False)
        print("Space: a bomb falls")

        page.tap("Escape")
        page.wait("the title screen again", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        page.wait("the title picture again", lambda: page.share_like(title) > 0.9)
        print("Esc: back at the title")

        # Mixed after the first key press: the title song, the start effect.
        audio = page.wait("sound from the audio worklet",
                          lambda: page.js("const a = velmora2.audio; return a.loudFrames > 4800 && a.peak > 0.01 && {loudFrames: a.loudFrames, peak: a.peak}")
                          , timeout=20)
        print(f"audio worklet: {audio['loudFrames']} frames over -60 dB, peak {audio['peak']:.3f}")
        # Hidden, the tab's sound pauses with the game, and plays on once shown.
        page.set_hidden(True)
        page.wait("the sound paused in a hidden tab", lambda: page.js("return velmora2.audio.context.state") == "suspended")
        played = page.js("return velmora2.audio.played")
        time.sleep(0.3)
        if page.js("return velmora2.audio.played") != played:
            fail("the worklet went on playing in a hidden tab")
        page.set_hidden(False)
        page.wait("the sound again once shown", lambda: page.js("return velmora2.audio.played") > played + 4800)
        print("hidden tab: the sound pauses, and plays on when shown")
        with open(os.path.join(web, "music", "music.json")) as f:
            expected = len(json.load(f)["songs"])
        songs = page.wait("every recorded song decoded",
                          lambda: page.js(f"const r = velmora2.recordings; return r.length >= {expected} && r"))
        for song in songs:
            if not song["added"] or song["decodedFrames"] != song["frames"]:
                fail(f"the recording {song} did not decode whole")
        print(f"recorded songs: {len(songs)} decoded whole")
        errors = [e for e in page.d.get_log("browser") if e["level"] == "SEVERE"]
        if errors:
            fail(f"the page reported errors: {errors}")

        # A failed start: the boxes the headless game shows, here on the page.
        expected = boxes_for_failure(sim, run, "CreateSurface")
        if not expected:
            fail("the scenario runner showed no box for a failed CreateSurface")
        page.d.get(page.url + "?fail=CreateSurface")
        for title_text in expected:
            shown = page.wait(f"the box {title_text}", lambda: page.js(
                "return !document.getElementById('box').hidden && velmora2.lastBox"))
            if (shown["title"], shown["text"]) != title_text:
                fail(f"the page showed the box {shown}, the headless game {title_text}")
            page.js("velmora2.lastBox = null")
            page.tap("Enter")
        page.wait("the game's end after its boxes", lambda: page.js("return velmora2.ended") == 1)
        print(f"failed start: {len(expected)} message boxes as the headless game shows them, then the end")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
