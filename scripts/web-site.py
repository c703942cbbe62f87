#!/usr/bin/env python3
"""Puts the browser build's site together: the game's three files, the page, its manifest,
icons and offline worker.
  web-site.py PROGRAM_DIR WEB_DIR ICON_DIR SITE_DIR
The build's version (a hash of everything the site serves) and the size of each of the
game's files go into the page, which checks what it downloads against them; the version and
the list of files go into the worker, which caches exactly that build."""
import hashlib
import json
import shutil
import sys
from pathlib import Path

GAME_FILES = ["jellyrun.js", "jellyrun.wasm", "jellyrun.data"]
ICONS = ["icon-32.png", "icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: web-site.py PROGRAM_DIR WEB_DIR ICON_DIR SITE_DIR")
    program, web, icons, site = (Path(a) for a in sys.argv[1:])
    site.mkdir(parents=True, exist_ok=True)
    sources = [program / f for f in GAME_FILES] + [icons / f for f in ICONS] + [
        web / "index.html", web / "sw.js", web / "manifest.webmanifest"]
    digest = hashlib.sha256()
    for path in sources:
        digest.update(path.name.encode() + b"\0" + path.read_bytes())
    version = digest.hexdigest()[:12]

    for path in sources[:-3]:
        shutil.copyfile(path, site / path.name)
    shutil.copyfile(web / "manifest.webmanifest", site / "manifest.webmanifest")
    build = {"version": version, "sizes": {f: (program / f).stat().st_size for f in GAME_FILES}}
    page = (web / "index.html").read_text()
    if "/*BUILD*/null" not in page:
        sys.exit("web-site: the page has no /*BUILD*/ mark")
    (site / "index.html").write_text(page.replace("/*BUILD*/null", json.dumps(build)))
    cached = ["./", "index.html", "manifest.webmanifest"] + ICONS + [f"{f}?v={version}" for f in GAME_FILES]
    worker = (web / "sw.js").read_text()
    worker = worker.replace("/*VERSION*/dev", version).replace("/*FILES*/[]", json.dumps(cached))
    (site / "sw.js").write_text(worker)
    print(f"web: site version {version}")


if __name__ == "__main__":
    main()
