#!/usr/bin/env python3
"""The browser build played in headless Chromium.

usage: test_web_page.py WEB_FOLDER RUN_FOLDER SIM

Serves WEB_FOLDER on 127.0.0.1, loads the page and plays: the title screen
shows (against DATA/BASIC/Title.bmp of RUN_FOLDER) at 4:3 with the line that
asks for a key to wake the sound, and goes full screen on a click, a hidden
tab stops the frames until it shows again, a lost focus pauses the picture and
the sound under a "Paused" notice until a key, Enter starts a game whose
play field shows (against DATA/LEVEL1/FonGame1.bmp), Space drops a bomb, Esc
goes back to the title, and the sound that the first key press started is not
silence; each song is decoded when it comes to play, and only it is held. Then the page is loaded with a start-up failure armed: it shows the
same message boxes, one after the other, as the scenario runner SIM records
for that failure, and the game ends once they are closed. The page from
another host name over plain http (no AudioWorklet there) starts a game on
its first Enter and plays its sound through a ScriptProcessor. Without
WebAssembly, from a file:// address and with its data package blocked the
page says so in plain words; over a slow line the download shows in percent
with a bar. Every file is served brotli- or gzip-compressed
as the request accepts, kept for good unless it is index.html. The tab's icon
and the manifest's icons are there, and ?fail= with an unknown name says so
on the page. On a phone's screen with touch the pad shows
under the picture (beside it when held sideways), a tap on the picture starts
a game, a held Bomb button or a finger held on the picture drops bombs, and
Back, pressed while a finger still holds Bomb, goes back to the title. Exits 77 (skipped) when emscripten, Chromium or
Selenium is missing, or WEB_FOLDER holds no browser build.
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
STATE_OPTIONS = 4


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


# A host name that is not this machine's own, for a page that is not a secure context.
OTHER_HOST = "velmora2.test"
SOUND_HINT = "Press any key or tap to play with sound"
PAUSED = "Paused — click or press a key"


class Page:
    def __init__(self, driver, url):
        self.d = driver
        self.url = url
        driver.get(url)

    def text(self, element):
        """What an element shows, "" when it is hidden or empty."""
        return self.js(f"const e = document.getElementById('{element}'); return e.offsetParent === null ? '' : e.textContent")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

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
        key, code, vk = {"Enter": ("Enter", "Enter", 13), "Space": (" ", "Space", 32), "Escape": ("Escape", "Escape", 27),
                         "ArrowDown": ("ArrowDown", "ArrowDown", 40), "ArrowUp": ("ArrowUp", "ArrowUp", 38)}[name]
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

    def press_until(self, what, name, condition, tries=10):
        """Taps a key until the condition holds: a menu takes no key for a moment after the last."""
        for _ in range(tries):
            self.tap(name)
            end = time.monotonic() + 1.5
            while time.monotonic() < end:
                if condition():
                    return
                time.sleep(0.05)
        fail(f"{what} did not happen after {tries} presses of {name}; game state {self.state()}")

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


def published_files(web):
    """The page's files under the names make web gave them (their contents' hashes in them)."""
    try:
        with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
            match = re.search(r'<script id="files" type="application/json">(.*?)</script>', f.read())
    except FileNotFoundError:
        return {}
    return json.loads(match.group(1)) if match else {}


def check_served(url, web):
    """Every file comes compressed to a browser that accepts it, the same bytes once unpacked;
    the ones named by their contents are kept for good, index.html never."""
    import gzip
    import urllib.request

    names = [""] + [n for n in published_files(web).values() if not n.endswith("/")]
    music = published_files(web)["music/"]
    names.append(music + "music.json")
    for name in names:
        with open(os.path.join(web, name or "index.html"), "rb") as f:
            original = f.read()
        for accept, coding in (("gzip, deflate, br", "br"), ("gzip", "gzip"), ("br;q=0, gzip", "gzip"), ("", None)):
            if name.endswith(".png"):
                coding = None  # compressed inside already
            request = urllib.request.Request(url + name, headers={"Accept-Encoding": accept} if accept else {})
            with urllib.request.urlopen(request) as response:
                body, headers = response.read(), response.headers
            if headers.get("Content-Encoding") != coding:
                fail(f"/{name} asked with Accept-Encoding {accept!r} came as {headers.get('Content-Encoding')!r}, not {coding!r}")
            sent = len(body)
            if coding == "gzip":
                body = gzip.decompress(body)
            elif coding == "br":
                body = subprocess.run(["brotli", "--decompress", "--stdout"], input=body, capture_output=True, check=True).stdout
            if body != original:
                fail(f"/{name} as {coding} is not the file's bytes")
            cache = headers.get("Cache-Control", "")
            if (cache == "no-cache") != (name == "") or (name and "immutable" not in cache):
                fail(f"/{name or 'index.html'} is sent with Cache-Control {cache!r}")
            if coding and name.endswith(".data") and sent * 4 > len(original):
                fail(f"/{name} as {coding} is {sent} bytes of {len(original)}: the pictures are hardly compressed")
    # Songs are compressed already: they go as they are.
    with open(os.path.join(web, music, "music.json")) as f:
        song = music + json.load(f)["songs"][0]["file"]
    with urllib.request.urlopen(urllib.request.Request(url + song, headers={"Accept-Encoding": "br, gzip"})) as response:
        if response.headers.get("Content-Encoding") or "immutable" not in response.headers.get("Cache-Control", ""):
            fail(f"/{song} is sent {response.headers.get('Content-Encoding')!r}, {response.headers.get('Cache-Control')!r}")
    print(f"served: {len(names)} files as brotli or gzip as asked, the same bytes unpacked; index.html no-cache, the rest kept for good")


@contextlib.contextmanager
def open_page(web, isolated=False):
    """The page served from `web` (cross-origin isolated if asked) and loaded
    in headless Chromium; skips the run when the browser build cannot be made
    or shown here."""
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
    if "velmora2.wasm" not in published_files(web):
        # A build folder made without `make web` has nothing for the page to load.
        skip(f"no browser build in {web}: make web builds it")

    import serve

    server = serve.make_server(web, 0, isolated)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="velmora2-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1024,800",
                 f"--host-resolver-rules=MAP {OTHER_HOST} 127.0.0.1"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    try:
        yield Page(driver, f"http://127.0.0.1:{server.server_address[1]}/")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def check_last_picture(page, drawn):
    """The canvas, put together from only the parts that changed frame by frame, holds the game's last
    picture (the one in its memory) pixel for pixel."""
    differ = page.js("""
        const c = document.getElementById('screen');
        const shown = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const held = velmora2.image.data;
        let differ = 0;
        for (let i = 0; i < held.length; i += 4) {
          if (shown[i] !== held[i] || shown[i + 1] !== held[i + 1] || shown[i + 2] !== held[i + 2]) ++differ;
        }
        return differ;""")
    if differ:
        fail(f"after {drawn} frames the canvas differs from the game's picture in {differ} pixels")
    print(f"canvas: after {drawn} frames drawn in parts, the game's picture pixel for pixel")


def check_pause(page):
    """A lost focus pauses the game: the notice over the picture, no frames, no sound; a key brings it back
    and counts (Space, in play, drops a bomb)."""
    page.wait("the last bomb down", lambda: (page.state() or {}).get("bombFalling") == 0)
    page.js("window.dispatchEvent(new Event('blur'))")
    page.wait("the pause notice", lambda: page.text("paused") == PAUSED)
    page.wait("the sound paused", lambda: page.js("return velmora2.audio.context.state") == "suspended")
    # A frame or a quantum already under way may still land: the count must come to a stop.
    counts = lambda: page.js("return [velmora2.framesDrawn, velmora2.audio.played]")  # noqa: E731
    last = [counts()]

    def settled():
        time.sleep(0.5)
        now = counts()
        still = now == last[0]
        last[0] = now
        return still

    page.wait("frames and sound stopped while paused", settled)
    drawn, played = last[0]
    check_last_picture(page, drawn)
    page.key("Space", True)
    page.wait("the pause notice gone after a key", lambda: page.text("paused") == "")
    page.wait("frames again after the pause", lambda: page.js("return velmora2.framesDrawn") > drawn + 5)
    page.wait("the sound again after the pause", lambda: page.js("return velmora2.audio.played") > played + 4800)
    page.wait("the key that ended the pause dropping a bomb", lambda: (page.state() or {}).get("bombFalling") == 1)
    page.key("Space", False)
    print(f"focus lost: \"{PAUSED}\", frames and sound stop; a key plays on and counts")


def check_block_queue(page):
    """The queue both outputs play from: a sound added into blocks already queued lands where it was
    asked to, across blocks and clamped to 16 bits; one whose place was already played starts at once
    with its start whole, and what would run past its place is left out."""
    cases = page.js("""
        const run = ([at, added, playedFirst]) => {
          const q = new Velmora2BlockQueue();
          q.push(new Int16Array(8).fill(100));
          q.push(new Int16Array(8).fill(32000));
          const out = [];
          const play = (n) => {
            const l = new Float32Array(n), r = new Float32Array(n);
            q.play(l, r);
            for (const v of r) out.push(Math.round(v * 32768));
          };
          play(playedFirst);
          q.add(at, Int16Array.from(added.flatMap((v) => [v, v])));
          play(8 - playedFirst);
          return [out, q.late];
        };
        return arguments[0].map(run);""", [[2, [1, 2, 3, 1000], 1], [1, [1, 2, 3, 4], 3], [0, [1000, 2000], 0]])
    expected = [
        [[100, 100, 101, 102, 32003, 32767, 32000, 32000], 0],
        [[100, 100, 100, 101, 32002, 32000, 32000, 32000], 2],
        [[1100, 2100, 100, 100, 32000, 32000, 32000, 32000], 0],
    ]
    if cases != expected:
        fail(f"the block queue played {cases}, not {expected}")
    print("block queue: a sound added into queued blocks lands in place, clamped; a late one starts at once, whole")


def check_sound_fitted_early(page):
    """A key's sound does not wait behind the mix already handed to the output (which runs well ahead
    of the ear so that a late frame never starves it): it begins inside it."""
    quiet = lambda: page.js("return velmora2.audio.quiet") > 12000  # noqa: E731 (a quarter second: the menu takes keys again)
    page.press_until("the options row", "ArrowDown", lambda: (page.state() or {}).get("menuSelection") == 1)
    page.press_until("the options screen", "Enter", lambda: (page.state() or {}).get("gameState") == STATE_OPTIONS)
    page.press_until("the music off, so that the button's sound stands alone", "Enter", quiet)
    for _ in range(3):
        page.wait("quiet before the key", quiet)
        before = page.js("return velmora2.audio.onset")
        page.tap("ArrowDown")
        played, produced = page.js("const a = velmora2.audio; return [a.keyPlayed, a.keyProduced]")
        onset = page.wait("the button's sound", lambda: (lambda o: o != before and o)(page.js("return velmora2.audio.onset")))
        if not played <= onset < produced:
            fail(f"the key's sound began at frame {onset}, not inside the frames {played}..{produced} "
                 "already mixed at the key")
    page.tap("Escape")
    page.wait("the title screen from the options", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
    print(f"key sound: begins {produced - onset} frames inside what was already mixed at the key")


def check_other_host(page, title):
    """Another host over plain http: no AudioWorklet, yet the first Enter starts the game and the sound plays."""
    port = page.url.split(":")[2].rstrip("/")
    page.d.get(f"http://{OTHER_HOST}:{port}/")
    page.wait("the title screen from another host", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
    if page.js("return window.isSecureContext"):
        fail(f"http://{OTHER_HOST} counts as a secure context, so it proves nothing")
    page.wait("the line asking for a key to wake the sound", lambda: page.text("hint") == SOUND_HINT)
    page.tap("Enter")
    page.wait("a game starting on the first Enter", lambda: (page.state() or {}).get("gameState") == STATE_PLAYING)
    kind = page.wait("the sound started", lambda: page.js("return velmora2.audio.running && velmora2.audio.kind"))
    page.wait(f"sound from the {kind}", lambda: page.js("return velmora2.audio.loudFrames > 4800"))
    if kind != "script processor" or page.text("hint"):
        fail(f"on {OTHER_HOST} the sound plays through {kind!r}, the page says {page.text('hint')!r}")
    errors = [e for e in page.d.get_log("browser") if e["level"] == "SEVERE"]
    if errors:
        fail(f"the page on {OTHER_HOST} reported errors: {errors}")
    print(f"http://{OTHER_HOST}: the first Enter starts the game, the sound plays through a {kind}")


def rect(page, element):
    return page.js(f"const r = document.getElementById('{element}').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]")


def middle(page, element):
    left, top, right, bottom = rect(page, element)
    return {"x": (left + right) / 2, "y": (top + bottom) / 2}


def touch(page, kind, *points):
    """Fingers as the DevTools protocol lays them: every finger still down, each with its own id."""
    page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [dict(middle(page, element), id=n) for n, element in points]})


def check_icons(page):
    """The tab's icon and the manifest a phone adds to its home screen, all of them there."""
    found = page.js("""
        const icon = document.querySelector('link[rel=icon]').href;
        const manifestUrl = document.querySelector('link[rel=manifest]').href;
        return Promise.all([fetch(icon), fetch(manifestUrl)]).then(async ([i, m]) => {
          const manifest = await m.json();
          const icons = await Promise.all(manifest.icons.map(async (e) => {
            const r = await fetch(new URL(e.src, manifestUrl));
            return [e.src, r.status, r.headers.get('Content-Type'), (await r.arrayBuffer()).byteLength];
          }));
          return { icon: [i.status, i.headers.get('Content-Type'), (await i.arrayBuffer()).byteLength], manifest, icons };
        });""")
    if found["icon"][0] != 200 or found["icon"][1] != "image/png" or found["icon"][2] < 100:
        fail(f"the page's icon is {found['icon']}")
    manifest = found["manifest"]
    if manifest.get("name") != "Velmora 2" or manifest.get("orientation") != "landscape":
        fail(f"the manifest says {manifest}")
    for src, status, kind, size in found["icons"]:
        if status != 200 or not kind.startswith("image/") or size < 100:
            fail(f"the manifest's icon {src} is {status} {kind} {size} bytes")
    print(f"icons: the tab's icon, a manifest for the home screen with {len(found['icons'])} icons")


def check_unknown_fault(page):
    """?fail= with a name no operation answers to: the game starts, and the page says so."""
    page.d.get(page.url + "?fail=NoSuchOperation")
    page.wait("the title screen", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
    said = page.wait("the word on the unknown name", lambda: "NoSuchOperation" in page.text("hint") and page.text("hint"))
    print(f"?fail=NoSuchOperation: \"{said}\"")


def check_picture(page):
    """The picture at a whole number of pixels per game pixel where one fits, smooth below that,
    always inside the room between the page's header and footer."""
    seen = []
    # (screen, pixel ratio, screen pixels per game pixel, or None for a smooth picture)
    for width, height, ratio, scale in ((1920, 1080, 1, 1), (1920, 1080, 2, 3), (2560, 1440, 1, 2),
                                        (1024, 700, 1, None), (800, 600, 1, None)):
        crisp = scale is not None
        page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
        page.wait(f"the picture laid out at {width} x {height} x{ratio}", lambda: page.js(
            "return innerWidth") == width and page.js("return velmora2.scale.crisp") == crisp and (
            not crisp or abs(page.js("return document.getElementById('screen').getBoundingClientRect().width") * ratio - 800 * scale) < 0.5))
        shown = rect(page, "screen")
        header, footer = rect(page, "keys")[1], page.js("return document.querySelector('header').getBoundingClientRect().bottom")
        w, h = shown[2] - shown[0], shown[3] - shown[1]
        if crisp and (abs(w * ratio - 800 * scale) > 0.5 or abs(h * ratio - 600 * scale) > 0.5):
            fail(f"at {width} x {height} x{ratio} the picture is {w} x {h}, not {scale} screen pixels a game pixel")
        if page.js("return getComputedStyle(document.getElementById('screen')).imageRendering") != ("pixelated" if crisp else "auto"):
            fail(f"at {width} x {height} the picture is scaled the wrong way for {w} x {h}")
        if shown[1] < footer - 0.5 or shown[3] > header + 0.5 or abs(w * 3 - h * 4) > 4:
            fail(f"at {width} x {height} the picture {shown} overlaps the header (to {footer}) or the footer (from {header})")
        seen.append(f"{width} x {height} x{ratio}: {w:.0f} x {h:.0f} {'crisp' if crisp else 'smooth'}")
    page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print("picture: " + "; ".join(seen))


def check_touch(page):
    """A phone, upright and sideways: the pad beside or under the picture, taps and held fingers as keys."""
    layouts = []
    for width, height in ((390, 844), (844, 390), (1024, 600)):
        page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
        page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page.d.get(page.url)
        page.wait("the title screen on a phone", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        stage = rect(page, "stage")
        if stage[0] < -0.5 or stage[1] < -0.5 or stage[2] > width + 0.5 or stage[3] > height + 0.5:
            fail(f"at {width} x {height} the picture {stage} leaves the screen")
        for button in ("pad-up", "pad-down", "pad-choose", "pad-back", "pad-bomb"):
            b = rect(page, button)
            if b[2] - b[0] < 44 or b[3] - b[1] < 44:
                fail(f"at {width} x {height} the button {button} is {b}, too small for a thumb")
            if b[0] < 0 or b[1] < 0 or b[2] > width or b[3] > height:
                fail(f"at {width} x {height} the button {button} {b} leaves the screen")
            if b[0] < stage[2] and stage[0] < b[2] and b[1] < stage[3] and stage[1] < b[3]:
                fail(f"at {width} x {height} the button {button} {b} covers the picture {stage}")
        if page.js("return document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight"):
            fail(f"at {width} x {height} the page scrolls")
        layouts.append(f"{width} x {height}: picture {stage[2] - stage[0]:.0f} x {stage[3] - stage[1]:.0f}")

        touch(page, "touchStart", (0, "screen"))
        touch(page, "touchEnd")
        page.wait("a game started by a tap on the picture", lambda: (page.state() or {}).get("gameState") == STATE_PLAYING)
        held = "pad-bomb" if width < height else "screen"
        touch(page, "touchStart", (0, held))
        page.wait(f"a bomb from a finger held on {held}", lambda: (page.state() or {}).get("bombFalling") == 1)
        touch(page, "touchStart", (0, held), (1, "pad-back"))
        page.wait("the title after Back with Bomb still held", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        touch(page, "touchEnd")
    page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print("touch: " + "; ".join(layouts) + "; a tap starts, Bomb or a finger on the picture bombs, Back with Bomb held")


def check_progress(page):
    """Over a slow line the download shows as a bar and a percentage on the way to the first frame."""
    cdp = page.d.execute_cdp_cmd
    cdp("Network.enable", {})
    cdp("Network.setCacheDisabled", {"cacheDisabled": True})
    cdp("Network.emulateNetworkConditions",
        {"offline": False, "latency": 40, "downloadThroughput": 250000, "uploadThroughput": 250000})
    page.d.get(page.url)
    shown = page.wait("the download in percent", lambda: page.js("""
        const m = /Downloading… (\\d+) %/.exec(document.getElementById('notice').textContent);
        const bar = document.getElementById('progress');
        return m && +m[1] > 0 && +m[1] < 100 && !bar.hidden && bar.value === +m[1] && m[0];"""), timeout=60)
    cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    cdp("Network.setCacheDisabled", {"cacheDisabled": False})
    page.wait("the title screen after the slow download", lambda: (page.state() or {}).get("gameState") == STATE_MENU, timeout=60)
    if page.js("return !document.getElementById('progress').hidden"):
        fail("the download bar stayed over the picture")
    print(f"slow line: \"{shown}\" with its bar, gone once the game shows")


def check_failures(page, web):
    """Each start that cannot go on says so on the page, in words, instead of hanging."""
    cases = [
        ("no WebAssembly", "no WebAssembly", lambda: page.d.execute_cdp_cmd(
            "Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.WebAssembly;"})["identifier"]),
        ("the data package blocked", "did not download", lambda: page.d.execute_cdp_cmd(
            "Network.setBlockedURLs", {"urls": ["*.data"]})),
        ("a file:// address", "does not start from a file", lambda: None),
    ]
    page.d.execute_cdp_cmd("Network.enable", {})
    for what, words, arrange in cases:
        armed = arrange()
        url = "file://" + os.path.abspath(os.path.join(web, "index.html")) if what.startswith("a file") else page.url
        page.d.get(url)
        shown = page.wait(f"the message for {what}", lambda: words in page.text("notice") and page.text("notice"))
        if page.js("return velmora2.framesDrawn"):
            fail(f"with {what} the game drew frames")
        if isinstance(armed, str):
            page.d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": armed})
        page.d.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
        print(f"{what}: \"{shown}\"")


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip())
        return 2
    web, run, sim = sys.argv[1:4]
    title = read_bmp(os.path.join(run, "DATA", "BASIC", "Title.bmp"))
    field = read_bmp(os.path.join(run, "DATA", "LEVEL1", "FonGame1.bmp"))
    with open_page(web) as page:
        check_served(page.url, web)
        page.wait("the title screen", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        # The title picture and the play field share their sky: a screen is
        # told by the picture it matches nearly whole.
        page.wait("the title picture on the canvas", lambda: page.share_like(title) > 0.9)
        print("title screen: shown")
        # The plane flies over the title: the rows it crosses change on the canvas.
        first = page.canvas()[2]
        page.wait("the plane moving on the title's canvas", lambda: page.canvas()[2] != first)
        page.wait("the line asking for a key to wake the sound", lambda: page.text("hint") == SOUND_HINT)
        print(f"sound asleep: the page says \"{SOUND_HINT}\"")

        # The picture keeps its shape on the page, and a click puts it on the whole screen.
        width, height = page.js("const r = document.getElementById('stage').getBoundingClientRect(); return [r.width, r.height]")
        if abs(width * 3 - height * 4) > 4:
            fail(f"the picture is {width} x {height} on the page, not 4:3")
        page.click("stage")
        page.wait("full screen after a click", lambda: page.js("return document.fullscreenElement && document.fullscreenElement.id") == "stage")
        page.js("document.exitFullscreen()")
        print(f"page: the picture {width:.0f} x {height:.0f}, full screen on a click")
        check_picture(page)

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
        check_pause(page)

        page.tap("Escape")
        page.wait("the title screen again", lambda: (page.state() or {}).get("gameState") == STATE_MENU)
        page.wait("the title picture again", lambda: page.share_like(title) > 0.9)
        print("Esc: back at the title")
        check_block_queue(page)

        # Mixed after the first key press: the title song, the start effect.
        audio = page.wait("sound from the audio worklet",
                          lambda: page.js("const a = velmora2.audio; return a.loudFrames > 4800 && a.peak > 0.01 && {loudFrames: a.loudFrames, peak: a.peak}")
                          , timeout=20)
        print(f"audio worklet: {audio['loudFrames']} frames over -60 dB, peak {audio['peak']:.3f}")
        if page.js("return velmora2.audio.kind") != "audio worklet" or page.text("hint"):
            fail(f"on 127.0.0.1 the sound plays through {page.js('return velmora2.audio.kind')!r}, the page says {page.text('hint')!r}")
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
        # The title's song and the level's, each decoded whole when it came
        # to play, and only the one playing held in the game's memory.
        songs = page.wait("the songs played decoded",
                          lambda: page.js("const r = velmora2.recordings; return new Set(r.map((s) => s.file)).size >= 2 && r"))
        for song in songs:
            if not song["added"] or song["decodedFrames"] != song["frames"]:
                fail(f"the recording {song} did not decode whole")
        page.wait("one song held", lambda: page.js("return Module._velmora2_recordings_held()") == 1)
        print(f"recorded songs: {', '.join(s['file'] for s in songs)} decoded whole as each came to play, one held")
        errors = [e for e in page.d.get_log("browser") if e["level"] == "SEVERE"]
        if errors:
            fail(f"the page reported errors: {errors}")
        check_sound_fitted_early(page)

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
        page.wait("the sound stopped after the end", lambda: page.js("return velmora2.audio.context.state") == "closed")
        print(f"failed start: {len(expected)} message boxes as the headless game shows them, then the end and no sound")

        check_unknown_fault(page)
        check_progress(page)
        check_icons(page)
        check_other_host(page, title)
        check_failures(page, web)
        check_touch(page)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
