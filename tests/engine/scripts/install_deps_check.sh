#!/usr/bin/env bash
# scripts/install-deps must report missing packages instead of dying on dpkg-query's exit status
# (a fresh machine has none of them). Runs only the --check mode: no network, nothing installed.
# Usage: install_deps_check.sh SOURCE_DIR SCRATCH
set -u
SRC=$1 WORK=$2/install-deps
rm -rf "$WORK" && mkdir -p "$WORK/bin" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. One package that is certainly not installed, among the real list.
missing=lumivorant-no-such-package-for-the-test
out=$(LV_EXTRA_PACKAGES="$missing" "$SRC/scripts/install-deps" --check 2>&1); status=$?
[ "$status" -eq 1 ] || fail "--check with a missing package exited $status, expected 1: $out"
grep -qx "$missing" <<<"$out" || fail "--check does not name the missing package: $out"

# 2. A machine where dpkg knows none of the packages: dpkg-query prints nothing and fails.
cat >"$WORK/bin/dpkg-query" <<'SH'
#!/bin/sh
echo "dpkg-query: no packages found matching $2" >&2
exit 1
SH
chmod +x "$WORK/bin/dpkg-query"
out=$(PATH="$WORK/bin:$PATH" "$SRC/scripts/install-deps" --check 2>/dev/null); status=$?
[ "$status" -eq 1 ] || fail "--check on a bare machine exited $status, expected 1"
for p in cmake libexiv2-dev qt6-base-dev; do
    grep -qx "$p" <<<"$out" || fail "--check on a bare machine does not list $p"
done

# 3. Unknown options are refused with a message, not ignored.
"$SRC/scripts/install-deps" --frobnicate >/dev/null 2>"$WORK/err"; status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, expected 2"
grep -q "unknown option" "$WORK/err" || fail "an unknown option is not explained"

[ "$failures" -eq 0 ] && echo "install-deps check: ok"
exit $((failures > 0))
