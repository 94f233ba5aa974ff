#!/usr/bin/env bash
# Makes the pictures of the README and the manual again, all from key scripts kept in docs/:
# builds the program, the print preview and korvelan-export, then in a scratch copy of the
# working directory
#  - runs docs/screens.keys headless: docs/screen-fitting.png (a fit with the misfit panel
#    and the residual curve) and docs/screen-help.png (a help page with its formula), and
#    docs/printout.png, the page its Graphic output puts on paper;
#  - fits BODIES.DAT with docs/bodies-fit.keys and exports the saved model as
#    docs/bodies-figure.png;
#  - fits SURVEY.DAT with docs/survey-fit.keys: docs/screen-survey.png (the fit on a regional
#    with its spikes masked);
#  - refines BODIES.DAT's fit with docs/section.keys and shows its section: docs/screen-section.png;
#  - builds the page (build/web) and runs its test in Chromium, whose screenshot of the page
#    at 1920 x 1080 (that fit read by Model input, its report and printout) is docs/page.png.
#   tools/readme-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
.ci/install-deps test
# The same build as ./run.sh makes.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" \
    --target korvelan korvelan-printview korvelan-export korvelan-fit korvelan_run_dir >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp build/run/* "$scratch"/
cd "$scratch"

./korvelan --headless --keys "$top/docs/screens.keys"
cp screen-fitting.png screen-help.png "$top/docs/"
"$top/build/tools/korvelan-printview" korvelan.prn "$top/docs/printout.png"

./korvelan --headless --keys "$top/docs/bodies-fit.keys"
"$top/build/tools/korvelan-export" BODIES.MOD --png "$top/docs/bodies-figure.png" \
    --title "BODIES.DAT fitted by hand: a sphere, a cylinder and a sheet"

./korvelan --headless --keys "$top/docs/survey-fit.keys"
cp screen-survey.png "$top/docs/"

./korvelan --headless --keys "$top/docs/section.keys"
cp screen-section.png "$top/docs/"

cd "$top"
tools/web.sh --build-only build/web >/dev/null
tests/web/page_test.sh "$top/build" >/dev/null
cp build/web-test/out/page-1920x1080.png docs/page.png
printf '%s\n' docs/screen-fitting.png docs/screen-help.png docs/printout.png \
    docs/bodies-figure.png docs/screen-survey.png docs/screen-section.png docs/page.png
