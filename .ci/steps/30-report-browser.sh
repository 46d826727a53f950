#!/usr/bin/env bash
# The report page in a real browser: headless Chromium renders the example
# log's page; here its absence is a failure, not a skip.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh
need_packages chromium

cmake --preset default >/dev/null
cmake --build --preset default --target tovrane-rate
TOVRANE_REQUIRE_BROWSER=1 ctest --preset default -L browser
