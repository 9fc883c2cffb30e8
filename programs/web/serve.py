#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 for a browser on this machine.

usage: serve.py FOLDER [PORT]    (PORT 0 picks a free one)

A file is sent as its brotli or gzip copy beside it when the browser accepts
that; a file with its content's hash in its name (or in its folder's) may be
kept by the browser for good, and index.html, which names them, never.
A server made isolated (as the frame time bench makes it) also keeps the
page's origin to itself, which gives the page's clock its finest steps.
"""
import functools
import http.server
import os
import re
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".opus": "audio/ogg",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
}
# Best first, as publish.py writes them beside the originals.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
HASHED = re.compile(r"\.[0-9a-f]{12}(\.|/|$)")


def accepted(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = params.strip()
        if q.startswith("q=") and float(q[2:] or 0) == 0:
            continue
        codings.add(name.strip().lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    isolated = False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        self.encoding = None
        if os.path.isfile(path):
            codings = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                if coding in codings and os.path.isfile(path + suffix):
                    self.encoding = coding
                    return self.send_file(path, path + suffix)
        return super().send_head()

    def send_file(self, path, sent):
        f = open(sent, "rb")
        try:
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", self.encoding)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        if HASHED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            # index.html and anything unnamed by its content: asked again every time.
            self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        if self.isolated:
            # Cross-origin isolated: performance.now() in steps of microseconds, not of 0.1 ms.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that leaves the page mid-download is no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class IsolatedHandler(Handler):
    isolated = True


def make_server(folder, port=0, isolated=False):
    handler = functools.partial(IsolatedHandler if isolated else Handler, directory=folder)
    return Server(("127.0.0.1", port), handler)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8000)
    print(f"Velmora 2: open http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
