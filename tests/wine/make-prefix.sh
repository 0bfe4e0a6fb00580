#!/bin/sh
# Makes a fresh Wine prefix and waits until Wine has finished setting it up, so
# that no case pays for the first start or sees what it writes to stderr.
set -eu
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
WINEPREFIX=$prefix wineboot -i
WINEPREFIX=$prefix wineserver -w
