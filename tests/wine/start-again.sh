#!/bin/sh
# Runs a Windows program under Wine: start-again.sh WINE PROGRAM [ARGUMENT...]
# Now and then Wine fails to start a program at all and ends with nothing
# written. A run that writes nothing to standard output is started again, up
# to three times in all, with a note on standard error; every program run this
# way writes something when it runs.
set -u
wine=$1
shift
output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT
start=1
while :; do
    "$wine" "$@" >"$output"
    status=$?
    if [ -s "$output" ] || [ "$start" -ge 3 ]; then
        break
    fi
    echo "start-again: $1 wrote nothing and ended with status $status; started again" >&2
    start=$((start + 1))
done
cat "$output"
exit "$status"
