# Sourced by the tests of the Mac scripts: the tally of their rows, each said as PASS or FAIL with
# what was seen, and the closing line a test runner reads. Runs under macOS's /bin/bash 3.2.
passed=0 failed=0

# Ends the test as skipped (CTest's SKIP_RETURN_CODE) on a Mac, where the workflow runs Apple's
# own tools instead of the stand-ins; REASON says so.
skip_on_a_mac() {
    if [[ "$(uname)" == Darwin ]]; then
        echo "SKIP: $1"
        exit 77
    fi
}

# Why an exit STATUS disagrees with the OUTCOME a row expects ("passes" or "fails"); nothing when
# they agree.
outcome_differs() {
    if [[ "$1" == passes && "$2" != 0 ]]; then
        echo "failed with $2"
    elif [[ "$1" == fails && "$2" == 0 ]]; then
        echo "passed"
    fi
}

# row NAME RESULT [STATUS OUTPUT]: RESULT "ok" passes the row; anything else is why it failed,
# shown with the exit status and what was said, where the row has them.
row() {
    if [[ "$2" == ok ]]; then
        passed=$((passed + 1))
        echo "PASS: $1"
        return
    fi
    failed=$((failed + 1))
    printf 'FAIL: %s\n  %s\n' "$1" "$2"
    if (($# > 2)); then
        printf '  exit %s, said:\n%s\n' "$3" "$4"
    fi
}

# The closing line; fails unless every row passed.
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
}
