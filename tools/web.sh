#!/usr/bin/env bash
# KORVELAN in the browser. Builds the page with emscripten (installing what is missing) in
# build-web/ and serves it on http://127.0.0.1:PORT/ (8000 unless given) until Ctrl-C:
#
#   tools/web.sh [PORT]
#   tools/web.sh --build-only DIR     builds the page in DIR (DIR/page) and serves nothing
#
# The built page, build-web/page/, is static files: any web server can serve them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-web
serve=1
if [[ "${1:-}" == "--build-only" ]]; then
    build=${2:?usage: web.sh --build-only DIR}
    serve=0
    shift 2
fi
port=${1:-8000}

"$top/.ci/install-deps" web
# Debian's emscripten finds its JavaScript tools (acorn) there.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
(( jobs > 6 )) && jobs=6
emcmake cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVELAN_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"
if (( serve )); then
    exec node "$top/web/serve.mjs" "$build/page" "$port"
fi
