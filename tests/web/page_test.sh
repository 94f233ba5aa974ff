#!/usr/bin/env bash
# The page's tests in the system's Chromium (page_test.mjs): installs the test's driver,
# playwright-core, and axe-core as package-lock.json pins them (npm ci), beside the build,
# and runs them against the page built in BUILD/web and the native programs of BUILD.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: page_test.sh BUILD_DIR}
work=$build/web-test
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
# They come from the npm registry; a registry that cannot be reached after a few tries
# skips the test (status 77) rather than failing it: nothing of the page was tested.
installed=false
for attempt in 1 2 3; do
    if (cd "$work" && npm ci --no-audit --no-fund --loglevel=error); then
        installed=true
        break
    fi
    sleep $((attempt * 5))
done
if ! $installed; then
    if ! (cd "$work" && npm ping --loglevel=error >/dev/null 2>&1); then
        echo "page_test.sh: the npm registry cannot be reached, so playwright-core cannot be" \
            "installed: the page's test is skipped"
        exit 77
    fi
    echo "page_test.sh: npm ci failed" >&2
    exit 1
fi
rm -rf "$work/out"
exec node "$here/page_test.mjs" --node-modules "$work/node_modules" \
    --page "$build/web/page" --korvelan "$build/run/korvelan" \
    --printview "$build/tools/korvelan-printview" --fit "$build/tools/korvelan-fit" \
    --run-dir "$build/run" --work "$work/out"
