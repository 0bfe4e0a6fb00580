#!/bin/sh
# Makes a fresh Wine prefix and waits until Wine has finished setting it up, so
# that no case pays for the first start or sees what it writes to stderr.
set -eu
prefix=$1

fresh_prefix() {
    # A server still up for an earlier prefix at this path would serve the new one.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
}

fresh_prefix
# On a busy machine wineboot has been seen to fail once in a while ("could not
# load kernel32.dll"); a second try from a fresh prefix then succeeds.
if ! WINEPREFIX=$prefix wineboot -i; then
    echo "make-wine-prefix: wineboot failed; once more with a fresh prefix" >&2
    fresh_prefix
    WINEPREFIX=$prefix wineboot -i
fi
WINEPREFIX=$prefix wineserver -w
