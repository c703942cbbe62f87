#!/usr/bin/env bash
# Runs scripts/setup with stand-ins for dpkg-query, dpkg, apt-get and id on PATH, and checks
# what it asked the package tools to do. Usage: setup_test.sh PATH/TO/scripts/setup
set -euo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"

# dpkg-query -W -f=... PKG: the status listed for PKG in $work/status, else installed; a
# status "absent" is a package dpkg has never heard of.
cat > "$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg="${!#}"
line="$(grep "^$pkg=" "$FAKE/status" || true)"
status="${line#*=}"
if [ "$status" = absent ]; then echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; fi
printf '%s' "${status:-install ok installed}"
STUB
# dpkg and apt-get log their arguments; each fails as if locked while $work/locked-<tool>
# holds a positive count, counting it down.
for tool in dpkg apt-get; do
  cat > "$bin/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >> "\$FAKE/calls"
count="\$(cat "\$FAKE/locked-$tool" 2>/dev/null || echo 0)"
if [ "\$count" -gt 0 ]; then
  echo \$((count - 1)) > "\$FAKE/locked-$tool"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  exit 100
fi
if [ -f "\$FAKE/broken-$tool" ]; then echo "E: Unable to locate package nothing-like-it" >&2; exit 100; fi
STUB
done
printf '#!/bin/sh\necho 0\n' > "$bin/id"
chmod +x "$bin"/*

failures=0
check() {  # check NAME EXPECTED-EXIT EXPECTED-CALLS (one per line, in order)
  local name="$1" want_code="$2" want_calls="$3" code=0
  PATH="$bin:$PATH" FAKE="$work" JELLYRUN_APT_LOCK_POLL=0 JELLYRUN_APT_LOCK_TIMEOUT="${TIMEOUT:-30}" \
    bash "$setup" > "$work/out" 2>&1 || code=$?
  local calls
  calls="$(cat "$work/calls" 2>/dev/null || true)"
  if [ "$code" != "$want_code" ] || [ "$calls" != "$want_calls" ]; then
    echo "FAIL $name: exit $code (want $want_code)"
    echo "  calls:"; sed 's/^/    /' <<<"$calls"
    echo "  wanted:"; sed 's/^/    /' <<<"$want_calls"
    echo "  output:"; sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
  fi
  rm -f "$work/calls" "$work"/locked-* "$work"/broken-*
}

# Two packages the script always asks for.
first=cmake
second=libglm-dev
with_status() {  # with_status PKG=STATUS...: every other package installed
  printf '%s\n' "$@" > "$work/status"
}
lock=(-o DPkg::Lock::Timeout=30)

with_status "$first=hold ok installed"
check "all installed: nothing to do" 0 ""

with_status "$first=install ok triggers-pending" "$second=install ok half-configured"
check "unconfigured packages are configured, not reinstalled" 0 "dpkg --configure -a"

with_status "$first=deinstall ok config-files"
check "a missing package is installed" 0 "apt-get ${lock[*]} update -q
apt-get ${lock[*]} install -y -q --no-install-recommends $first"

with_status "$first=install ok unpacked"
echo 2 > "$work/locked-dpkg"
check "a held lock is waited for" 0 "dpkg --configure -a
dpkg --configure -a
dpkg --configure -a"

with_status "$first=absent"
echo 1000000 > "$work/locked-apt-get"
TIMEOUT=0 check "a lock held past the time-out fails" 100 "apt-get -o DPkg::Lock::Timeout=0 update -q"

with_status "$first=unknown ok not-installed"
touch "$work/broken-apt-get"
check "another failure is not retried" 100 "apt-get ${lock[*]} update -q"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "setup script: all cases passed"
