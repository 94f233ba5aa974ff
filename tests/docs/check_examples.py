#!/usr/bin/env python3
"""Runs the worked examples of the documentation and compares what they print with what it
shows.

Usage: check_examples.py SOURCE_DIR BUILD_DIR FILE.md...

The examples run in a copy of BUILD_DIR/run laid out as their `cd build/run` expects
(`../tools` the build's companion tools, `../../docs` the source's docs folder), the FILEs
(relative to SOURCE_DIR) in the order given and each file's examples in its order, since
later examples use the files earlier ones wrote. Two kinds of fenced block are run:

- a `sh` block whose first line is `cd build/run`: each further line is a command, which must
  succeed; when the next fenced block follows it directly and is plain output (no `$ `
  lines), that is what the block's last command prints;
- a plain block whose first line starts with `$ `: a transcript, each `$ ` line a command and
  the lines up to the next one what it prints (standard output and standard error, as a
  terminal shows them); a line `...` stands for any number of lines.

Numbers of 10 significant digits or more (JSON's) are compared to a relative 1e-7, since a
build for another processor may differ in the last digits of the mathematics library;
everything else must be exactly as shown.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

MARK = "@@korvelan-docs-example-done@@"
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def fenced_blocks(text):
    """(language, lines, first line number, last line number) of every fenced block."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^```(\S*)\s*$", lines[i])
        if not m:
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        blocks.append((m.group(1), body, start + 1, i + 1))
        i += 1
    return blocks


def same_line(shown, printed):
    """Whether a printed line is the one shown, its numbers within a relative 1e-6."""
    if shown == printed:
        return True
    a, b = NUMBER.split(shown), NUMBER.split(printed)
    if a != b:
        return False
    for x, y in zip(NUMBER.findall(shown), NUMBER.findall(printed)):
        if x == y:
            continue
        # A number of 10 significant digits or more (JSON's shortest exact doubles) may
        # differ in its last digits; one printed to fewer digits must be exactly as shown.
        digits = len(re.sub(r"[^0-9]", "", x.split("e")[0].split("E")[0]).lstrip("0"))
        if digits < 10:
            return False
        fx, fy = float(x), float(y)
        if abs(fx - fy) > 1e-7 * max(abs(fx), abs(fy)):
            return False
    return True


def matches(shown, printed):
    """Whether printed lines match shown ones, `...` standing for any number of lines."""
    if not shown:
        return not printed
    if shown[0] == "...":
        return any(matches(shown[1:], printed[k:]) for k in range(len(printed) + 1))
    return bool(printed) and same_line(shown[0], printed[0]) and matches(shown[1:], printed[1:])


def run_commands(commands, folder):
    """Runs commands in one shell (its state, $? among it, kept from one to the next) and
    returns what each printed and its exit status."""
    # ls in columns, as on a terminal.
    script = ['ls() { COLUMNS=80 command ls -C "$@"; }']
    for c in commands:
        script.append(c)
        script.append(f'__s=$?; echo "{MARK} $__s"; (exit $__s)')
    done = subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=600)
    parts = re.split(re.escape(MARK) + r" (\d+)\n", done.stdout)
    results = [(parts[i], int(parts[i + 1])) for i in range(0, len(parts) - 1, 2)]
    results += [(parts[-1] if len(results) < len(commands) else "", -1)] * \
        (len(commands) - len(results))
    return results


def lines_of(text):
    return text.rstrip("\n").split("\n") if text else []


def run_examples(name, blocks, run, failures):
    """Runs the examples among a document's fenced blocks in the folder run, adding each
    command that prints otherwise to failures; returns how many examples it ran."""
    examples = 0
    for n, (lang, body, first, last) in enumerate(blocks):
        if lang == "sh" and body and body[0].strip() == "cd build/run":
            commands = [line for line in body[1:] if line.strip()]
            results = run_commands(commands, run)
            examples += 1
            for command, (text, status) in zip(commands, results):
                if status != 0:
                    failures.append((name, first, f"{command} (exit status {status})", [],
                                     lines_of(text)))
            after = blocks[n + 1] if n + 1 < len(blocks) else None
            if after and after[0] == "" and after[2] <= last + 3 and \
                    not any(line.startswith("$ ") for line in after[1]):
                printed = lines_of(results[-1][0])
                if not matches(after[1], printed):
                    failures.append((name, after[2], commands[-1], after[1], printed))
            continue
        if lang == "" and body and body[0].startswith("$ "):
            commands, shown = [], []
            for line in body:
                if line.startswith("$ "):
                    commands.append(line[2:])
                    shown.append([])
                else:
                    shown[-1].append(line)
            results = run_commands(commands, run)
            examples += 1
            for k, command in enumerate(commands):
                printed = lines_of(results[k][0])
                if not matches(shown[k], printed):
                    failures.append((name, first, command, shown[k], printed))
    return examples


def main():
    if len(sys.argv) < 4:
        print("usage: check_examples.py SOURCE_DIR BUILD_DIR FILE.md...")
        return 2
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    documents = []
    for name in sys.argv[3:]:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            documents.append((name, fenced_blocks(f.read())))

    top = tempfile.mkdtemp(prefix="korvelan-docs-")
    try:
        run = os.path.join(top, "build", "run")
        shutil.copytree(os.path.join(build, "run"), run, symlinks=True)
        os.symlink(os.path.join(build, "tools"), os.path.join(top, "build", "tools"))
        os.symlink(os.path.join(source, "docs"), os.path.join(top, "docs"))

        failures, examples = [], 0
        for name, blocks in documents:
            examples += run_examples(name, blocks, run, failures)

        for name, line, command, shown, printed in failures:
            print(f"{name}:{line}: $ {command}")
            print("  shown:")
            print("\n".join("    " + s for s in shown))
            print("  printed:")
            print("\n".join("    " + p for p in printed))
        if failures:
            print(f"{len(failures)} command(s) of the worked examples print otherwise")
            return 1
        if examples == 0:
            print("no worked example found in " + ", ".join(sys.argv[3:]))
            return 1
        print(f"the {examples} worked examples of {', '.join(sys.argv[3:])} reproduce")
        return 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
