#!/usr/bin/env bash
# cmake --install puts the Linux program and its manual page in place; the
# installed program tells its version, and the page renders without a
# warning from groff.
#     install_check.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
version=$("$prefix/bin/uptimeledger" --version)
[[ $version =~ ^uptimeledger\ [0-9]+\.[0-9]+ ]] || { echo "--version said: $version" >&2; exit 1; }
page=$prefix/share/man/man1/uptimeledger.1
[ -f "$page" ] || { echo "no manual page at $page" >&2; exit 1; }
if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "groff: $warnings" >&2; exit 1; }
    for section in SYNOPSIS SOURCES "EXPORT SWITCHES" KEYS FILES "EXIT STATUS" EXAMPLES; do
        groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | grep -q "^$section" ||
            { echo "the page has no $section" >&2; exit 1; }
    done
fi
echo "installed: $version and its manual page"
