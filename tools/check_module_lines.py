#!/usr/bin/env python3
"""Checks that the engine's module lines say what the code is.

For each module under engine/ (one static library each, declared by qh_engine_module in CMakeLists.txt):
  - the engine modules its files include are exactly its declared DEPS, and those are the allowed ones below;
  - the libraries whose headers it includes (SDL, GL, Bullet, OpenAL, curl, SQLite, stb) are exactly its
    PRIVATE_LIBS, are the ones it may use, and their headers appear only in its .cpp files, never in a header;
  - no engine file includes a game header, and no shipped header includes a test double (testing/ folders).

Modules listed in WARN_ONLY report their findings as warnings while they are being reworked.
Exit status 1 when any error was found.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Which module may depend on which: dependencies point one way, towards core.
ALLOWED_DEPS = {
    "core": set(),
    "assets": {"core"},
    "physics": {"core", "assets"},
    "platform": {"core"},
    "audio": {"core", "assets"},
    "render": {"core", "assets"},
    "ui": {"core", "assets", "render"},
}

# Which libraries a module may use; their types stay inside the module's .cpp files.
ALLOWED_LIBS = {
    "core": set(),
    "assets": set(),
    "physics": {"${BULLET_LIBRARIES}"},
    "platform": {"PkgConfig::SDL2", "CURL::libcurl", "SQLite::SQLite3"},
    "audio": {"PkgConfig::OPENAL", "PkgConfig::STB"},
    "render": {"PkgConfig::GLES", "PkgConfig::STB"},
    "ui": {"PkgConfig::STB"},
}

# Being reworked: render stops depending on platform (the app hands it a surface), ui stops linking GL.
WARN_ONLY = {"render", "ui"}

# Library header prefixes -> the CMake link name that brings the library.
LIBRARIES = [
    (re.compile(r"^(SDL\.h|SDL_|SDL2/)"), "PkgConfig::SDL2"),
    (re.compile(r"^(GLES\d?/|EGL/)"), "PkgConfig::GLES"),
    (re.compile(r"^(bt\w*\.h|Bullet\w*/|LinearMath/)"), "${BULLET_LIBRARIES}"),
    (re.compile(r"^AL/"), "PkgConfig::OPENAL"),
    (re.compile(r"^curl/"), "CURL::libcurl"),
    (re.compile(r"^sqlite3\.h$"), "SQLite::SQLite3"),
    (re.compile(r"^stb_\w+\.h$"), "PkgConfig::STB"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
MODULE_CALL = re.compile(r"^qh_engine_module\(([^)]*)\)", re.MULTILINE)
KEYWORDS = {"DEPS", "PUBLIC_LIBS", "PRIVATE_LIBS", "PRIVATE_INCLUDES"}


def declared_modules(cmake_text):
    """name -> {"DEPS": set, "PRIVATE_LIBS": set, ...} from the qh_engine_module calls."""
    modules = {}
    for call in MODULE_CALL.finditer(cmake_text):
        words = call.group(1).split()
        fields = {key: set() for key in KEYWORDS}
        current = None
        for word in words[1:]:
            if word in KEYWORDS:
                current = word
            elif current:
                fields[current].add(word)
        modules[words[0]] = fields
    return modules


def library_of(header):
    for pattern, link in LIBRARIES:
        if pattern.search(header):
            return link
    return None


class Findings:
    def __init__(self):
        self.errors = 0
        self.warnings = 0

    def report(self, module, message):
        if module in WARN_ONLY:
            self.warnings += 1
            print(f"warning: engine/{module}: {message}")
        else:
            self.errors += 1
            print(f"error: engine/{module}: {message}")


def scan_module(module, folder):
    """(engine modules included -> first place, libraries included -> first place, misplaced includes)."""
    modules, libraries, misplaced = {}, {}, []
    for path in sorted(folder.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp"):
            continue
        rel = path.relative_to(ROOT).as_posix()
        is_header = path.suffix != ".cpp"
        is_test_double = "/testing/" in rel
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            kind, header = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{rel}:{line}"
            if kind == '"':
                parts = header.split("/")
                if parts[0] == "engine" and len(parts) > 2:
                    if parts[1] != module:
                        modules.setdefault(parts[1], where)
                    if is_header and not is_test_double and "testing" in parts[2:-1]:
                        misplaced.append(f"{where}: a shipped header includes the test double {header}")
                elif not (path.parent / header).exists():
                    misplaced.append(f"{where}: includes {header}, which is not an engine header")
            elif link := library_of(header):
                libraries.setdefault(link, where)
                if is_header:
                    misplaced.append(f"{where}: library header <{header}> in a header (keep it in a .cpp)")
    return modules, libraries, misplaced


def check(cmake_text):
    findings = Findings()
    declared = declared_modules(cmake_text)
    folders = sorted(p.name for p in (ROOT / "engine").iterdir() if p.is_dir())
    for name in folders:
        if name not in declared:
            findings.errors += 1
            print(f"error: engine/{name} has no qh_engine_module in CMakeLists.txt")
    for name, fields in declared.items():
        if name not in ALLOWED_DEPS:
            findings.errors += 1
            print(f"error: module {name} is not in the table of allowed dependencies")
            continue
        deps = fields["DEPS"]
        for dep in sorted(deps - ALLOWED_DEPS[name]):
            findings.report(name, f"DEPS names {dep}, which this module may not depend on")
        included, libraries, misplaced = scan_module(name, ROOT / "engine" / name)
        for dep in sorted(set(included) - ALLOWED_DEPS[name]):
            findings.report(name, f"includes {dep}, which this module may not depend on ({included[dep]})")
        for dep in sorted(set(included) - deps):
            findings.report(name, f"includes {dep} without declaring it in DEPS ({included[dep]})")
        for dep in sorted(deps - set(included)):
            findings.report(name, f"DEPS names {dep}, but no file of the module includes it")
        linked = {lib for lib in fields["PRIVATE_LIBS"] | fields["PUBLIC_LIBS"]
                  if any(lib == link for _, link in LIBRARIES)}
        for lib in sorted((set(libraries) | linked) - ALLOWED_LIBS[name]):
            findings.report(name, f"uses {lib}, which is not this module's library")
        for lib in sorted(set(libraries) - linked):
            findings.report(name, f"includes headers of {lib} without linking it ({libraries[lib]})")
        for lib in sorted(linked - set(libraries)):
            findings.report(name, f"links {lib}, but no file of the module includes its headers")
        for message in misplaced:
            findings.report(name, message)
    return findings


def main():
    findings = check((ROOT / "CMakeLists.txt").read_text(encoding="utf-8"))
    if findings.errors or findings.warnings:
        print(f"module lines: {findings.errors} error(s), {findings.warnings} warning(s)")
    else:
        print("module lines: every module includes and links what it declares")
    return 1 if findings.errors else 0


if __name__ == "__main__":
    sys.exit(main())
