#!/usr/bin/env bash
# The program as installed: `cmake --install` into a temporary prefix, then the installed
# korvelan run headless from an empty folder and from a folder holding its files (the same
# screens, and nothing written into the empty folder but the screenshots asked for), the
# desktop entry validated, every manual page rendered, and the start-up messages of an
# installed data folder that lacks a file.
#   installed.sh CMAKE BUILD_DIR [PYTHON]
# PYTHON is OFF for a build without the Python module (the sanitizer build): it is then not
# looked for.
set -euo pipefail
cmake=$1 build=$2 python=${3:-ON}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
for f in bin/korvelan bin/korvelan-printview bin/korvelan-export bin/korvelan-fit \
    share/korvelan/ekmod.dkd \
    share/korvelan/kvbole.fnt share/korvelan/kvrom.fnt share/korvelan/kvtimes.fnt \
    share/korvelan/samples/SPHERE.DAT share/korvelan/samples/README.md \
    share/applications/korvelan.desktop share/icons/hicolor/48x48/apps/korvelan.png \
    share/icons/hicolor/scalable/apps/korvelan.svg share/man/man1/korvelan.1.gz \
    share/man/man1/korvelan-printview.1.gz share/man/man1/korvelan-export.1.gz \
    share/man/man1/korvelan-fit.1.gz share/doc/korvelan/copyright; do
    [[ -f $prefix/$f ]] || fail "not installed: $f"
done
korvelan=$prefix/bin/korvelan
sample=$prefix/share/korvelan/samples/SPHERE.DAT

# Title, main screen, the sample opened from the command line with a sphere placed, the
# About page; the key script lies outside both folders.
cat >"$work/keys.txt" <<'KEYS'
shot:title.png Enter
"P" "50" Enter "10" Enter "30" Enter "y" shot:run.png Esc
shot:main.png Right Right Enter shot:about.png Esc
Esc "y"
KEYS
shots=(title.png run.png main.png about.png)
mkdir "$work/empty" "$work/own"
cp "$prefix"/share/korvelan/ekmod.dkd "$prefix"/share/korvelan/*.fnt "$work/own/"
(cd "$work/empty" && "$korvelan" --headless --keys "$work/keys.txt" "$sample") ||
    fail "run from the empty folder: status $?"
(cd "$work/own" && "$korvelan" --headless --keys "$work/keys.txt" "$sample") ||
    fail "run from the folder with the files: status $?"
for s in "${shots[@]}"; do
    cmp -s "$work/empty/$s" "$work/own/$s" || fail "$s differs between the two folders"
done
written=$(cd "$work/empty" && ls -A | sort | tr '\n' ' ')
[[ $written == "about.png main.png run.png title.png " ]] ||
    fail "the empty folder holds more than the screenshots: $written"

# The desktop entry: no error, no warning.
if out=$(desktop-file-validate --no-hints "$prefix/share/applications/korvelan.desktop" 2>&1) &&
    [[ -z $out ]]; then
    :
else
    fail "desktop-file-validate: $out"
fi

# The Python module, where Debian's python3 finds it for the prefix /usr: with PYTHONPATH at
# this prefix it imports from there, reads help as the manual and fits an installed sample.
site=$prefix/lib/python3/dist-packages
if [[ $python == OFF ]]; then
    :
elif ls "$site"/korvelan/_korvelan*.so >/dev/null 2>&1; then
    out=$(cd "$work/empty" && PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, pydoc, korvelan
assert korvelan.__file__.startswith(sys.argv[1]), korvelan.__file__
text = pydoc.render_doc(korvelan.search, renderer=pydoc.plaintext)
assert "korvelan-fit --data --bodies LIST" in text, text
print(korvelan.search(korvelan.read_data(sys.argv[2])).bodies[0]["model"])
' "$site" "$sample" 2>&1) || fail "the installed Python module: $out"
    [[ $out == SPHERE ]] || fail "the installed Python module found '$out'"
else
    fail "not installed: the Python module in lib/python3/dist-packages/korvelan"
fi

# Each manual page renders without a warning, with its sections.
for page in "$prefix"/share/man/man1/*.1.gz; do
    if ! text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err") || [[ -s $work/man.err ]]; then
        fail "man -l $(basename "$page"): $(cat "$work/man.err")"
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES; do
        grep -q "^$section" <<<"$text" || fail "$(basename "$page") has no $section"
    done
done
grep -q "Interpretation run" < <(MANWIDTH=80 man -l "$prefix/share/man/man1/korvelan.1.gz") ||
    fail "korvelan.1 does not list the keys"

# An installed data folder that lacks a font names it; with no data folder at all the
# program does not look anywhere else.
echo Enter >"$work/enter.txt"
rm "$prefix/share/korvelan/kvrom.fnt"
out=$(cd "$work/empty" && "$korvelan" --headless --keys "$work/enter.txt") || fail "status $?"
[[ $out == $' KVROM.FNT  is not found\n ' ]] || fail "without kvrom.fnt: '$out'"
mv "$prefix/share/korvelan" "$prefix/share/elsewhere"
out=$(cd "$work/empty" && "$korvelan" --headless --keys "$work/enter.txt") || fail "status $?"
[[ $out == "Ekmod.dkd is not found" ]] || fail "without the data folder: '$out'"

[[ $failures -eq 0 ]] || exit 1
echo "the installed program runs from any folder; desktop entry and manual pages are valid"
