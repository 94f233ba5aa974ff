#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` makes korvelan_<version>_<arch>.deb, whose Depends come
# from the libraries the programs link and which holds the installed layout under /usr.
#   package.sh CPACK BUILD_DIR VERSION [PYTHON]
# PYTHON is OFF for a build without the Python module (the sanitizer build): the package then
# holds no module and depends on no python3.
set -euo pipefail
cpack=$1 build=$2 version=$3 python=${4:-ON}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$work/korvelan_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work"; fail "no $(basename "$deb")"; exit 1; }

info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
libs=(libc6 libstdc++6 libpng16-16 libsdl2-2.0-0)
[[ $python == OFF ]] || libs+=(python3 python3-numpy)
for lib in "${libs[@]}"; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q "^ Package: korvelan$" <<<"$info" || fail "not the package korvelan"
grep -q "^ Version: $version$" <<<"$info" || fail "not version $version"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/korvelan ./usr/bin/korvelan-printview ./usr/bin/korvelan-export \
    ./usr/bin/korvelan-fit ./usr/share/man/man1/korvelan-fit.1.gz \
    ./usr/share/korvelan/ekmod.dkd ./usr/share/korvelan/kvtimes.fnt \
    ./usr/share/korvelan/samples/SPHERE.DAT ./usr/share/man/man1/korvelan-export.1.gz \
    ./usr/share/man/man1/korvelan.1.gz ./usr/share/applications/korvelan.desktop \
    ./usr/share/icons/hicolor/48x48/apps/korvelan.png ./usr/share/doc/korvelan/copyright \
    ./usr/share/doc/korvelan/changelog.gz; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
if [[ $python != OFF ]]; then
    grep -qx -- ./usr/lib/python3/dist-packages/korvelan/__init__.py <<<"$contents" ||
        fail "the package lacks ./usr/lib/python3/dist-packages/korvelan/__init__.py"
    grep -qE '^\./usr/lib/python3/dist-packages/korvelan/_korvelan\.cpython-[0-9]+-.*\.so$' \
        <<<"$contents" || fail "the package lacks the Python module's compiled half"

    # Installed as the package installs it, the module imports with Debian's python3 and reads
    # its help, as a user's `python3 -c "import korvelan; help(korvelan.search)"` does.
    mkdir "$work/tree"
    dpkg-deb -x "$deb" "$work/tree"
    out=$(cd "$work" && PYTHONPATH=$work/tree/usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 \
        PAGER=cat /usr/bin/python3 -c 'import korvelan; help(korvelan.search)' 2>&1) ||
        fail "the packaged module does not import: $out"
    grep -q "Finds bodies with no start values" <<<"$out" || fail "help(korvelan.search): $out"
fi

[[ $failures -eq 0 ]] || exit 1
echo "$(basename "$deb"): Depends: $depends"
