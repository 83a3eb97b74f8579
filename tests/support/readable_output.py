#!/usr/bin/env python3
"""Runs a test program and passes its standard output on with Qt Test's \\uXXXX escapes written
as the characters they stand for, so that a failed comparison of two Russian texts reads as the
window shows them. The program's exit status is this script's; a program ended by a signal ends
it by the same signal, so that CTest still reports a crash as one.

Usage: readable_output.py PROGRAM [ARGUMENT...]
"""
import os
import re
import signal
import subprocess
import sys

# Qt Test writes every character outside printable ASCII as \\uXXXX, a UTF-16 unit each, so a
# character beyond the first plane comes as two.
ESCAPES = re.compile(rb"(?:\\u[0-9A-Fa-f]{4})+")


def readable(line: bytes) -> bytes:
    def decoded(match: re.Match) -> bytes:
        units = bytes.fromhex(match.group(0).replace(b"\\u", b"").decode("ascii"))
        return units.decode("utf-16-be", errors="replace").encode("utf-8")

    return ESCAPES.sub(decoded, line)


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
    assert program.stdout is not None
    for line in program.stdout:
        sys.stdout.buffer.write(readable(line))
        sys.stdout.buffer.flush()
    status = program.wait()
    if status < 0:
        signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
    return status


if __name__ == "__main__":
    sys.exit(main())
