# Shared by the packaging tests: skipping, failing and a scratch folder that goes away.
set -euo pipefail

skip_code=77
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A missing tool skips the test, except in CI, where the build script installs every tool.
require_tool() {
    local tool=$1 package=$2
    if ! command -v "$tool" > /dev/null; then
        if [ "${CI:-}" = "true" ]; then
            echo "FAIL: $tool is missing (Debian package $package)" >&2
            exit 1
        fi
        echo "SKIPPED: $tool is not installed (Debian package $package)"
        exit "$skip_code"
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
