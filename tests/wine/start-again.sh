#!/bin/sh
# Runs a Windows program under Wine: start-again.sh WINE PROGRAM [ARGUMENT...]
# Now and then Wine fails to start a program at all and ends with a status
# other than 0 and nothing written. Such a run is started again, up to
# WINE_STARTS starts in all (1 when unset), with a note on standard error;
# every program run this way writes something when it runs. Output passes
# through as it comes, so a run cut short still shows how far it got.
set -u
if [ $# -lt 2 ]; then
    echo "usage: start-again.sh WINE PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
wine=$1
shift
output=$(mktemp) || exit 1
ended=$(mktemp) || exit 1
trap 'rm -f "$output" "$ended"' EXIT
start=1
while :; do
    { "$wine" "$@"; echo $? >"$ended"; } | tee "$output"
    status=$(cat "$ended")
    if [ -s "$output" ] || [ "$status" -eq 0 ] || [ "$start" -ge "${WINE_STARTS:-1}" ]; then
        break
    fi
    echo "start-again: $1 wrote nothing and ended with status $status; started again" >&2
    start=$((start + 1))
done
exit "$status"
