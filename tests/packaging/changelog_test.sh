#!/usr/bin/env bash
# The newest release in CHANGELOG.md is the project's version (project() in
# CMakeLists.txt, which --version and the packages show): a version is not
# raised without saying what it brings.
#
# Usage: changelog_test.sh VERSION CHANGELOG
set -euo pipefail
version=$1
newest=$(grep -m1 -E '^## \[[0-9]' "$2" || true)
if [[ $newest != "## [$version] - "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] ]]; then
    echo "the newest release in $2 is '$newest'; expected '## [$version] - YYYY-MM-DD'" >&2
    exit 1
fi
