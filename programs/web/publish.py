#!/usr/bin/env python3
"""Puts the page together for serving, from the folder the build assembled.

usage: publish.py BUILT_FOLDER WEB_FOLDER

Every file but index.html gets its content's hash in its name (the music
folder in its own, as one), so a browser may keep it for good; index.html,
never kept, names them all, in its "files" table for the page and in its own
links. Beside each file that shrinks, a gzip and a brotli copy (when Debian's
brotli tool is there) let serve.py send the smaller one to a browser that
accepts it. WEB_FOLDER is made afresh.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

# Already compressed inside: another pass only costs the server time.
STORED = (".opus", ".png", ".ico")


def content_hash(paths):
    digest = hashlib.sha256()
    for path in paths:
        digest.update(os.path.basename(path).encode() + b"\0")
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:12]


def stamped(name, digest):
    stem, dot, ext = name.partition(".")
    return f"{stem}.{digest}.{ext}" if dot else f"{stem}.{digest}"


def compress(path, brotli):
    if path.endswith(STORED):
        return
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))
    if brotli:
        subprocess.run([brotli, "--force", "--quality=11", "--output=" + path + ".br", path], check=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    built, web = sys.argv[1:3]
    if os.path.isdir(web):
        shutil.rmtree(web)
    os.makedirs(web)
    files = {}
    # The manifest names the icons: it is written once they have their names.
    names = sorted(os.listdir(built), key=lambda n: (n.endswith(".webmanifest"), n))
    for name in names:
        source = os.path.join(built, name)
        if name == "index.html":
            continue
        if name.endswith(".webmanifest"):
            with open(source, encoding="utf-8") as f:
                manifest = json.load(f)
            for icon in manifest.get("icons", []):
                icon["src"] = files.get(icon["src"], icon["src"])
            source = os.path.join(web, name)
            with open(source, "w", encoding="utf-8") as f:
                json.dump(manifest, f, indent=1)
            target = stamped(name, content_hash([source]))
            os.replace(source, os.path.join(web, target))
            files[name] = target
            continue
        if os.path.isdir(source):
            inside = sorted(os.path.join(source, n) for n in os.listdir(source))
            target = stamped(name, content_hash(inside))
            shutil.copytree(source, os.path.join(web, target))
            files[name + "/"] = target + "/"
        else:
            target = stamped(name, content_hash([source]))
            shutil.copyfile(source, os.path.join(web, target))
            files[name] = target
    with open(os.path.join(built, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page = re.sub(r'(src|href)="([^":]+)"', lambda m: f'{m.group(1)}="{files.get(m.group(2), m.group(2))}"', page)
    table = json.dumps(files, sort_keys=True)
    page = page.replace("</head>", f'<script id="files" type="application/json">{table}</script>\n</head>', 1)
    with open(os.path.join(web, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)

    brotli = shutil.which("brotli")
    for folder, _, names in os.walk(web):
        for name in names:
            compress(os.path.join(folder, name), brotli)
    return 0


if __name__ == "__main__":
    sys.exit(main())
