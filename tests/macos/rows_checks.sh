#!/usr/bin/env bash
# The tally the Mac scripts' tests share (tests/macos/rows.sh), checked on its own: a test that has
# a failing row must end non-zero, whichever row failed, and one whose rows all pass must end 0;
# each says so on its closing line. Were the tally to swallow its status, every one of those
# tests would pass whatever failed. (Its own tally is kept apart from the one it checks.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

good=0 bad=0
# tally ROWS EXPECTED_STATUS CLOSING_LINE: ROWS are "ok" or a reason, a row each.
tally() {
    local rows="$1" expected="$2" closing="$3" status=0 output
    output=$(bash -c 'source "$1"; shift; n=0; for result; do n=$((n + 1)); row "row $n" "$result"; done; finish' \
        _ "$here/rows.sh" $rows 2>&1) || status=$?
    if [[ "$status" == "$expected" && "$(tail -n 1 <<<"$output")" == "$closing" ]]; then
        good=$((good + 1))
        echo "PASS: rows \"$rows\" end with exit $expected"
    else
        bad=$((bad + 1))
        printf 'FAIL: rows "%s": exit %s, said:\n%s\n' "$rows" "$status" "$(sed 's/^/    /' <<<"$output")"
    fi
}
tally "ok ok" 0 "2 passed, 0 failed"
tally "ok broken" 1 "1 passed, 1 failed"
tally "broken ok" 1 "1 passed, 1 failed"
echo "$good passed, $bad failed"
((bad == 0))
