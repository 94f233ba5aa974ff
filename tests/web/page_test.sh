#!/usr/bin/env bash
# The page's tests in the system's Chromium (page_test.mjs): installs the test's driver,
# playwright-core, as package-lock.json pins it (npm ci), beside the build, and runs them
# against the page built in BUILD/web and the native program of BUILD.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: page_test.sh BUILD_DIR}
work=$build/web-test
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
(cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
rm -rf "$work/out"
exec node "$here/page_test.mjs" --node-modules "$work/node_modules" \
    --page "$build/web/page" --korvelan "$build/run/korvelan" \
    --printview "$build/tools/korvelan-printview" --run-dir "$build/run" --work "$work/out"
