#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from the shipped files.

    make_corpora.py DIST TASKS QNLC SEEDS OUT

DIST is the staged program folder (vlpro.dat, vlreg.dat, vlpro.pak, history.txt), TASKS the
folder of the compiled task files, QNLC the task-file tool, SEEDS the hand-made seeds (one
folder per target), OUT the folder that receives one corpus folder per target.
"""
import os
import shutil
import subprocess
import sys

PAIR_SEPARATOR = b"\n--vlreg.dat--\n"   # as fuzz_registry.cpp splits an input


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def without_icons(registry, header_length):
    """The registry file with its icon records left out: the same records, a small seed."""
    out = registry[:header_length]
    at = header_length
    while at + 100 <= len(registry):
        header = registry[at:at + 100]
        fields = header[4:].split(b"\x7f")
        try:
            kind, length = int(fields[0]), int(fields[3])
        except (ValueError, IndexError):
            break
        record = registry[at:at + 100 + length]
        at += 100 + length
        if kind != 0:
            out += record
        if kind == -1:
            break
    return out


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    dist, tasks, qnlc, seeds, out = sys.argv[1:]
    shutil.rmtree(out, ignore_errors=True)

    base, update = read(os.path.join(dist, "vlpro.dat")), read(os.path.join(dist, "vlreg.dat"))
    corpus = os.path.join(out, "fuzz_registry")
    write(corpus, "shipped-pair", base + PAIR_SEPARATOR + update)
    write(corpus, "shipped-pair-without-icons", without_icons(base, 12) + PAIR_SEPARATOR + without_icons(update, 17))

    write(os.path.join(out, "fuzz_pack"), "shipped-pack", read(os.path.join(dist, "vlpro.pak")))

    task_files = sorted(f for f in os.listdir(tasks) if f.endswith(".qnl"))
    for name in task_files:
        write(os.path.join(out, "fuzz_taskfile"), name, read(os.path.join(tasks, name)))

    made = os.path.join(out, "made")
    os.makedirs(made, exist_ok=True)

    history = os.path.join(dist, "history.txt")
    feedback = os.path.join(tasks, "feedback.qnl")
    for name, source, zlib in (("history-raw", history, False), ("history-zlib", history, True),
                               ("task-zlib", feedback, True)):
        target = os.path.join(made, name)
        subprocess.run([qnlc, "package"] + (["--zlib"] if zlib else []) + [source, target], check=True,
                       stdout=subprocess.DEVNULL)
        write(os.path.join(out, "fuzz_package"), name, read(target))

    target = os.path.join(made, "version.dat")
    subprocess.run([qnlc, "version", "2", "41", "23rd September 2005", os.path.join(tasks, "install.qnl"), target],
                   check=True, stdout=subprocess.DEVNULL)
    write(os.path.join(out, "fuzz_versiondat"), "version.dat", read(target))

    target = os.path.join(made, "feedback.var")
    subprocess.run([qnlc, "variables", target, "%subject%=Bug report", "%username%=ann",
                    "%message%=The scan & the report", "%id%=3"], check=True, stdout=subprocess.DEVNULL)
    write(os.path.join(out, "fuzz_variables"), "feedback.var", read(target))
    shutil.rmtree(made)

    # The hand-made seeds of every target.
    for target_name in sorted(os.listdir(seeds)):
        folder = os.path.join(seeds, target_name)
        for name in sorted(os.listdir(folder)):
            write(os.path.join(out, target_name), name, read(os.path.join(folder, name)))


if __name__ == "__main__":
    main()
