#!/usr/bin/env python3
"""The include rules of the tree, checked on every tracked C++ file.

- Nothing above platform/ (app, io, telnet, terminal, console, tools) and
  nothing in the emulated console includes a system header: angle includes
  there are C++ standard headers only (no ".h", no path).
- The emulated console includes nothing from platform/posix/ or
  platform/win32/: it is portable and shared by every platform.
- The terminal includes nothing from telnet/ or app/: calls flow downwards.

Prints one line per broken rule and exits 1 when there is any.
"""
import re
import subprocess
import sys

PORTABLE = ("app/", "io/", "telnet/", "terminal/", "console/", "tools/", "platform/emulated_console/")
FORBIDDEN = {
    "platform/emulated_console/": ("platform/posix/", "platform/win32/"),
    "terminal/": ("telnet/", "app/"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def broken_rules(path, text):
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        where = f"{path}:{number}: "
        if kind == "<" and path.startswith(PORTABLE) and ("." in name or "/" in name):
            yield where + f"system header <{name}> above the platform layer"
        for folder, banned in FORBIDDEN.items():
            if kind == '"' and path.startswith(folder) and name.startswith(banned):
                yield where + f"{folder} may not include \"{name}\""


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                          check=True).stdout.strip()
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
    problems = []
    for path in files:
        with open(f"{root}/{path}", encoding="utf-8", errors="replace") as source:
            problems.extend(broken_rules(path, source.read()))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
