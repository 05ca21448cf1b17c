#!/usr/bin/env python3
"""Tells whether every test that failed in the last ctest run shows, in its output, a crash of the leak
checker itself at exit ("Tracer caught signal", then "LeakSanitizer has encountered a fatal error").

That crash is the leak checker's own: its tracer thread, which stops every thread of the process to scan
them, faults now and then on a loaded machine, after the test program (or the game a test ran) has
finished. Such a test deserves one more run, with the leak check on as before; a test that failed without
it does not. (A test whose own check failed in the same run as such a crash is rerun too: the rerun still
has to pass.)

    python3 tools/leak_checker_crashed.py <build dir>

Exits 0 and names the tests when all failures are of that kind, 1 otherwise (or when nothing failed).
"""
import pathlib
import re
import sys

SIGNATURE = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")


def failed_tests(temporary: pathlib.Path) -> list[str]:
    listing = temporary / "LastTestsFailed.log"
    if not listing.exists():
        return []
    return [line.split(":", 1)[1].strip() for line in listing.read_text().splitlines() if ":" in line]


def outputs_by_test(log: str) -> dict[str, str]:
    """Each test's block of LastTest.log, by name: from its "Test: <name>" line to its "end time" line."""
    blocks: dict[str, str] = {}
    for match in re.finditer(r"^\d+/\d+ Test: ([^\n]+)\n(.*?)^\"\1\" end time", log, re.S | re.M):
        blocks[match.group(1)] = match.group(2)
    return blocks


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    temporary = pathlib.Path(sys.argv[1]) / "Testing" / "Temporary"
    failed = failed_tests(temporary)
    if not failed:
        return 1
    log_path = temporary / "LastTest.log"
    blocks = outputs_by_test(log_path.read_text(errors="replace")) if log_path.exists() else {}
    other = [name for name in failed if not all(line in blocks.get(name, "") for line in SIGNATURE)]
    if other:
        print(f"{len(other)} test(s) failed for another reason than a crash of the leak checker: " + ", ".join(other))
        return 1
    print("the leak checker crashed at exit in: " + ", ".join(failed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
