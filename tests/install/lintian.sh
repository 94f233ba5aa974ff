#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: lintian reports no error and no
# warning, and the copyright file parses in the machine-readable format. Lintian (and
# python3-debian for the copyright file) are installed with apt-get when missing; the test
# is skipped (status 77) only where that cannot be done.
#   lintian.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing=()
command -v lintian >/dev/null || missing+=(lintian)
/usr/bin/python3 -c 'import debian.copyright' 2>/dev/null || missing+=(python3-debian)
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo -n)
    if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq --no-install-recommends "${missing[@]}" >"$work/apt.log" 2>&1; then
        echo "SKIPPED: ${missing[*]} cannot be installed here:"
        tail -3 "$work/apt.log"
        exit 77
    fi
fi

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$work/korvelan_${version}_$(dpkg --print-architecture).deb
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Lintian says, on stderr, that it should not run as root; its findings go to stdout.
if ! out=$(lintian --fail-on error,warning "$deb" 2>"$work/lintian.err"); then
    fail "lintian:"$'\n'"$out"$'\n'"$(cat "$work/lintian.err")"
elif grep -q '^[EW]:' <<<"$out"; then
    fail "lintian:"$'\n'"$out"
fi

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
/usr/bin/python3 - "$work/tree/usr/share/doc/korvelan/copyright" <<'PY' || fail "the copyright file"
import sys, debian.copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = debian.copyright.Copyright(f, strict=True)
licences = {p.license.synopsis for p in c.all_license_paragraphs()}
for p in c.all_files_paragraphs():
    for part in p.license.synopsis.replace(" and ", ",").split(","):
        if not p.license.text and part.strip() not in licences:
            sys.exit(f"{p.files}: no text for the licence {part.strip()}")
PY

[[ $failures -eq 0 ]] || exit 1
echo "$(basename "$deb"): lintian finds no error and no warning; the copyright file parses"
