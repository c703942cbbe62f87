#!/usr/bin/env python3
"""Prints one-line deb-src entries for the Debian suites the machine's apt uses.

Reads /etc/apt/sources.list and the deb822 files in /etc/apt/sources.list.d/ and keeps
the enabled `deb` entries of Debian's archive keyring, so the browser build can fetch
source packages from the same mirrors without changing the system's configuration."""
import glob
import os
import re

ETC = os.environ.get("APT_ETC", "/etc/apt")
entries = []


def add(uri, suite, components, signed_by):
    line = "deb-src "
    if signed_by:
        line += f"[signed-by={signed_by}] "
    line += f"{uri} {suite} {' '.join(components)}"
    if line not in entries:
        entries.append(line)


def debian_key(signed_by):
    return not signed_by or "debian-archive-keyring" in signed_by


legacy = os.path.join(ETC, "sources.list")
if os.path.exists(legacy):
    for raw in open(legacy, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.+)$", line)
        if not m:
            continue
        opts = m.group(1) or ""
        sb = re.search(r"signed-by=(\S+?)[\s\]]", opts + " ")
        signed_by = sb.group(1) if sb else ""
        if debian_key(signed_by):
            add(m.group(2), m.group(3), m.group(4).split(), signed_by)

for path in sorted(glob.glob(os.path.join(ETC, "sources.list.d", "*.sources"))):
    text = open(path, encoding="utf-8").read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for raw in stanza.splitlines():
            if raw.startswith("#") or ":" not in raw:
                continue
            key, value = raw.split(":", 1)
            fields[key.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        signed_by = fields.get("signed-by", "")
        if not debian_key(signed_by):
            continue
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                add(uri, suite, fields.get("components", "main").split(), signed_by)

print("\n".join(entries))
