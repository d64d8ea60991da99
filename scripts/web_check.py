#!/usr/bin/python3
"""Checks the browser build in Debian's Chromium, headless, driven over the
DevTools protocol (python3-websocket), with the page served on 127.0.0.1.

    scripts/web_check.py PAGE-FOLDER NATIVE-RESULTS-FOLDER FIRST-RUN-INI

PAGE-FOLDER is dist/plodix-<version>-web/. NATIVE-RESULTS-FOLDER holds what
the native game wrote for the same scripts and seeds (game.json, title.png,
versus.json) and the scripts themselves (*.script), which are served beside
the page; fullscreen.script, which turns "Full Screen" on, waits, leaves the
options screen, dumps fullscreen.json and chooses "Exit", and
windowed.script, which waits, turns it off again and dumps windowed.json,
have no native results. FIRST-RUN-INI is the designed first-run Settings.ini.

With PLODIX_RELEASE_KEEP set, the work folder (printed) keeps the page's
screenshots: before-play.png (the page before the first click) and
ended.png (after "Exit").

Prints one "web-check: ok: ..." or "web-check: FAILED: ..." line per check
and the figures (page size, first frame, frame costs); exits 1 when a check
failed. Every wait is bounded; the browser and the server stop at the end.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # python3-websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_well_shot import read_png  # noqa: E402

SETTINGS = "/home/web_user/.config/Plodix/Settings.ini"


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


class Browser:
    """One headless Chromium with a fresh profile and one page to drive."""

    def __init__(self, profile):
        self.profile = profile
        self.proc = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
             "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
             "--user-data-dir=" + profile, "--window-size=1280,720", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not (os.path.exists(port_file) and os.path.getsize(port_file) > 0):
            if time.time() > deadline or self.proc.poll() is not None:
                self.close()
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        self.problems = []
        for method in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.call(method)

    def _note(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.problems.append("console error: " + text)
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            self.problems.append("exception: " + str(text))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            self.problems.append("log error: " + params["entry"].get("text", "") + " " +
                                 params["entry"].get("url", ""))

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._note(message)

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def load(self, url):
        self.problems = []
        self.call("Page.navigate", url=url)

    def wait_for(self, expression, seconds):
        """Waits until expression is true in the page; False after seconds."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if self.eval(expression):
                    return True
            except RuntimeError:
                pass  # the page is between documents
            time.sleep(0.2)
        return False

    def file(self, path):
        data = self.eval(f"window.plodix && window.plodix.file({json.dumps(path)})")
        return None if data is None else base64.b64decode(data)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        """A real click (the browser counts it as the player's)."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def mean_difference(a_png, b_png):
    a, b = read_png(a_png), read_png(b_png)
    if a[:2] != b[:2]:
        return None
    total = 0
    for ra, rb in zip(a[3], b[3]):
        for x in range(a[0]):
            for c in range(3):
                total += abs(ra[x * a[2] + c] - rb[x * b[2] + c])
    return total / (a[0] * a[1] * 3)


def main():
    page_dir, native_dir, first_run = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="plodix_web_")
    passed = failed = 0

    def check(what, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
            print(f"web-check: ok: {what}")
        else:
            failed += 1
            print(f"web-check: FAILED: {what}{': ' + detail if detail else ''}")
        sys.stdout.flush()

    page_bytes = sum(os.path.getsize(os.path.join(d, f))
                     for d, _, files in os.walk(page_dir) for f in files
                     if not d.startswith(os.path.join(page_dir, "licenses")))
    print(f"web-check: the page's files: {page_bytes} bytes ({page_bytes / 1e6:.1f} MB)")
    check("the page's files together are at most 15 MB", page_bytes <= 15_000_000)

    # The page and the scripts, served from one folder on 127.0.0.1.
    site = os.path.join(work, "site")
    shutil.copytree(page_dir, site)
    for name in os.listdir(native_dir):
        if name.endswith(".script"):
            shutil.copy(os.path.join(native_dir, name), site)
    server = Server(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"

    browser = Browser(os.path.join(work, "profile"))
    try:
        def run(query, seconds=180):
            browser.load(f"{base}?{query}")
            ended = browser.wait_for("window.plodix && window.plodix.exitCode !== null", seconds)
            synced = browser.wait_for("window.plodix.syncing === 0", 30)
            return ended and synced and browser.eval("window.plodix.exitCode") == 0

        # 1. A scripted solo game on a fresh profile.
        ok = run("script=game.script&seed=1")
        check("the page runs a scripted solo game to its end, exit 0", ok)
        check("the page loads and plays without console errors", not browser.problems,
              "; ".join(browser.problems[:5]))
        first_frame = browser.eval("window.plodix.firstFrameMs")
        # A frame must run; how soon is a figure to read (its target is 3 s
        # on an idle machine), not a check, since a busy machine stretches it.
        check("the page draws a frame", first_frame is not None)
        if first_frame is not None:
            note = "" if first_frame <= 3000 else " (over the 3 s target; the machine may be busy)"
            print(f"web-check: first frame {first_frame:.0f} ms after the page started{note}")
        ini = browser.file(SETTINGS)
        check("the first-run Settings.ini is the designed file, byte for byte",
              ini == open(first_run, "rb").read())
        dump = browser.file("/game.json")
        native = json.load(open(os.path.join(native_dir, "game.json"), encoding="utf-8"))
        web = json.loads(dump) if dump else None
        differing = sorted(k for k in set(native) | set(web or {})
                           if web is None or native.get(k) != web.get(k))
        check("the page's dump equals the native game's for the same script and seed",
              web == native, "differing fields: " + ", ".join(differing))

        # 2. The title, as the native game draws it.
        ok = run("script=title.script&seed=1")
        shot = browser.file("/title.png")
        if shot:
            open(os.path.join(work, "title.png"), "wb").write(shot)
        mean = mean_difference(os.path.join(work, "title.png"),
                               os.path.join(native_dir, "title.png")) if ok and shot else None
        if mean is not None:
            print(f"web-check: title: mean difference {mean:.2f} per channel")
        check("the page's title differs from the native one by at most 12 per channel",
              mean is not None and mean <= 12)

        # 3. A changed setting survives a reload (the page is loaded anew).
        ok = run("script=setting.script&seed=1")
        changed = browser.file(SETTINGS)
        ok = ok and run("script=look.script&seed=1")
        after = browser.file(SETTINGS)
        look = browser.file("/look.json")
        volume = json.loads(look).get("MusicVolume") if look else None
        expected = json.load(open(os.path.join(native_dir, "setting.json"),
                                  encoding="utf-8")).get("MusicVolume")
        print(f"web-check: music volume after the reload {volume} (native {expected})")
        check("a setting changed in the page is still in force after a reload",
              ok and changed is not None and changed != ini and after == changed and
              volume == expected and volume != 100)

        # 4. Frame costs of a steady versus game between two computer players.
        ok = run("script=versus.script&seed=1&computer=1:hard&computer=2:hard", 300)
        costs = browser.eval("window.plodix.frameMs.slice(-300)") or []
        costs = sorted(costs)
        if ok and costs:
            median = costs[len(costs) // 2]
            print(f"web-check: versus frame in Chromium: median {median:.2f} ms, "
                  f"90th percentile {costs[len(costs) * 9 // 10]:.2f} ms over {len(costs)} frames")
        check("the page plays a versus game between two computer players", ok and bool(costs))

        # 5. The browser's own keys while the game runs (no script: the
        # page's keyboard is the game's). Each key goes to the canvas as the
        # browser would send it; the game's keyboard asks the browser to drop
        # its action for every key, and the page keeps that action for the
        # function keys, combinations with Ctrl, Alt or Meta, and every key
        # the game does not act on.
        browser.load(f"{base}?seed=1")
        running = browser.wait_for("window.plodix && window.plodix.frames > 10 && "
                                   "window.plodix.keysBound.length > 0", 120)
        keys = [  # (what, event fields, the browser keeps its action)
            ("F5", {"key": "F5", "code": "F5", "keyCode": 116}, True),
            ("Ctrl+R", {"key": "r", "code": "KeyR", "keyCode": 82, "ctrlKey": True}, True),
            ("F11", {"key": "F11", "code": "F11", "keyCode": 122}, True),
            ("Ctrl+L (L is a game key)", {"key": "l", "code": "KeyL", "keyCode": 76,
                                          "ctrlKey": True}, True),
            ("Alt+Left", {"key": "ArrowLeft", "code": "ArrowLeft", "keyCode": 37,
                          "altKey": True}, True),
            ("Z (no game key)", {"key": "z", "code": "KeyZ", "keyCode": 90}, True),
            ("Tab", {"key": "Tab", "code": "Tab", "keyCode": 9}, True),
            ("Up", {"key": "ArrowUp", "code": "ArrowUp", "keyCode": 38}, False),
            ("Left", {"key": "ArrowLeft", "code": "ArrowLeft", "keyCode": 37}, False),
            ("O", {"key": "o", "code": "KeyO", "keyCode": 79}, False),
            (";", {"key": ";", "code": "Semicolon", "keyCode": 186}, False),
            ("Space", {"key": " ", "code": "Space", "keyCode": 32}, False),
            ("Numpad 8", {"key": "8", "code": "Numpad8", "keyCode": 104, "location": 3}, False),
        ]
        prevented = browser.eval("""(function (keys) {
            var canvas = document.getElementById("canvas");
            return keys.map(function (fields) {
              var init = Object.assign({bubbles: true, cancelable: true}, fields);
              var down = new KeyboardEvent("keydown", init);
              canvas.dispatchEvent(down);
              var up = new KeyboardEvent("keyup", init);
              canvas.dispatchEvent(up);
              return [down.defaultPrevented, up.defaultPrevented];
            });
          })(%s)""" % json.dumps([fields for _, fields, _ in keys])) or []
        still = browser.eval("window.plodix.exitCode === null")
        wrong = [f"{what} {'dropped' if keeps else 'kept'}"
                 for (what, _, keeps), (down, up) in zip(keys, prevented)
                 if (not down and not up) != keeps]
        check("while the game runs the browser keeps F5, Ctrl+R, F11, Ctrl+L and the keys the "
              "game does not use, and the game keeps its own keys",
              running and still and len(prevented) == len(keys) and not wrong,
              "; ".join(wrong) if running else "the game did not run")

        # 6. "Full Screen" on the options screen: the page asks the browser at
        # the next click (the browser grants full screen only then), with no
        # restart notice; then "Exit", after which the page says how to play
        # again.
        browser.load(f"{base}?script=fullscreen.script&seed=1")
        browser.wait_for("window.plodix && window.plodix.frames > 0", 120)
        browser.screenshot(os.path.join(work, "before-play.png"))
        low = browser.eval("""(function () {
            var range = document.createRange();
            range.selectNodeContents(document.getElementById("click"));
            var text = range.getBoundingClientRect();
            var canvas = document.getElementById("canvas").getBoundingClientRect();
            return text.height > 0 && text.top >= canvas.top + canvas.height * 0.6;
          })()""")
        check("before the first click, \"Click to play\" sits below the title", low)
        wanted = browser.wait_for("window.plodix.fullScreenWanted", 120)
        waited = browser.eval("document.fullscreenElement === null && "
                              "window.plodix.fullScreenRequests === 0")
        browser.click(640, 600)
        granted = browser.wait_for("document.fullscreenElement !== null", 30)
        check("\"Full Screen\" makes the page full screen at the next click",
              wanted and waited and granted and
              browser.eval("document.fullscreenElement.id === 'stage'"))
        ended = browser.wait_for("window.plodix.exitCode !== null", 120)
        browser.wait_for("window.plodix.syncing === 0", 30)
        dump = browser.file("/fullscreen.json")
        saved = browser.file(SETTINGS) or b""
        check("the page saves FullScreen = 1 and shows no restart notice",
              ended and dump is not None and json.loads(dump).get("RestartNeeded") == 0 and
              b"FullScreen = 1\r\n" in saved)
        browser.screenshot(os.path.join(work, "ended.png"))
        shown = browser.eval("""(function () {
            var box = document.getElementById("ended");
            return box.hidden ? "" : box.innerText;
          })()""") or ""
        check("after \"Exit\" the page says the game has ended and how to play again",
              ended and browser.eval("window.plodix.exitCode") == 0 and
              "The game has ended." in shown and "Play again" in shown and
              "reload" in shown.lower(), repr(shown))

        # 7. The stored choice at the next load: full screen at the first
        # click; "Full Screen" turned off again leaves it at once.
        browser.load(f"{base}?script=windowed.script&seed=1")
        wanted = browser.wait_for("window.plodix && window.plodix.fullScreenWanted", 120)
        browser.click(640, 600)
        granted = browser.wait_for("document.fullscreenElement !== null", 30)
        ended = browser.wait_for("window.plodix.exitCode !== null", 120)
        browser.wait_for("window.plodix.syncing === 0", 30)
        dump = browser.file("/windowed.json")
        saved = browser.file(SETTINGS) or b""
        check("a page stored as full screen goes full screen at the first click, and "
              "\"Full Screen\" turned off leaves it at once, with no restart notice",
              wanted and granted and ended and browser.eval("document.fullscreenElement === null")
              and dump is not None and json.loads(dump).get("RestartNeeded") == 0 and
              b"FullScreen = 0\r\n" in saved)
        if os.environ.get("PLODIX_RELEASE_KEEP"):
            print(f"web-check: screenshots in {work}")
    finally:
        browser.close()
        server.shutdown()
        if not os.environ.get("PLODIX_RELEASE_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    print(f"web-check: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
