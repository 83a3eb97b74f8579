"""The tally of a Python test's rows, as tests/macos/rows.sh is for the shell tests: each row said
as PASS, or FAIL with what went wrong and what was said, and the closing line a test runner
reads. The test fails unless every row passed, and when no row ran."""

import sys


class Rows:
    def __init__(self):
        self.passed = self.failed = 0

    def row(self, name, problems, said="", after=""):
        """PROBLEMS: what went wrong, a line each (none: the row passes); SAID: the output to
        show with them; AFTER: what to add to a passing row's line."""
        if problems:
            self.failed += 1
            print(f"FAIL: {name}\n  " + "\n  ".join(problems) +
                  (f"\n  said:\n{said}" if said else ""), flush=True)
        else:
            self.passed += 1
            print(f"PASS: {name}{after}", flush=True)

    def finish(self):
        print(f"{self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed or not self.passed else 0)
