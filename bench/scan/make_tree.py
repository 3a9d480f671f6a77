#!/usr/bin/env python3
"""Builds the synthetic tree of the scan benchmark: about 500,000 files in 50,000 folders,
with the names, extensions and depths of a used disk and a small share of waste files.
File sizes are set with ftruncate, so the tree takes almost no disk space.

Usage: make_tree.py TREE [--files N] [--folders N] [--seed N] [--waste-scale F]
(--waste-scale multiplies the share of waste files: 1 makes about 2 % of the files found by a
full search, 2.7 about 5 %.)
"""
import argparse
import os
import random
import sys

WORDS = ("app", "data", "cache", "config", "report", "image", "photo", "music", "video", "setup",
         "module", "lib", "src", "include", "docs", "backup", "temp", "logs", "assets", "icons",
         "fonts", "themes", "plugins", "locale", "bin", "share", "build", "test", "sample", "user",
         "project", "archive", "download", "update", "system", "driver", "help", "readme", "index",
         "main", "util", "common", "core", "net", "web", "client", "server", "shared", "local")
TOP = ("Program Files", "Users", "Windows", "ProgramData", "Temp", "Games", "Projects", "Media")
WINDOWS_SUBS = ("System32", "Temp", "Prefetch", "Logs", "Fonts", "Help", "inf", "Installer")
# Extension weights of ordinary files, then the waste the shipped scans look for.
EXTENSIONS = (("txt", 6), ("jpg", 8), ("png", 8), ("gif", 3), ("dll", 8), ("exe", 3), ("html", 4),
              ("htm", 2), ("css", 3), ("js", 7), ("xml", 4), ("json", 4), ("h", 5), ("cpp", 4),
              ("c", 3), ("py", 3), ("ini", 2), ("cfg", 2), ("dat", 3), ("db", 1), ("sys", 1),
              ("mp3", 2), ("wav", 1), ("pdf", 2), ("doc", 2), ("docx", 2), ("xls", 1), ("zip", 1),
              ("ico", 2), ("bmp", 1), ("svg", 2), ("mo", 1), ("", 3),
              ("log", 3), ("tmp", 2), ("bak", 1), ("old", 1), ("dmp", 0.3), ("chk", 0.2),
              ("lnk", 0.5), ("part", 0.2), ("etl", 0.2), ("gid", 0.1), ("cache", 0.5))
WASTE = ("log", "tmp", "bak", "old", "dmp", "chk", "lnk", "part", "etl", "gid", "cache")


def pick_name(rng, ext):
    base = rng.choice(WORDS)
    r = rng.random()
    if r < 0.45:
        base += str(rng.randint(0, 9999))
    elif r < 0.75:
        base += "_" + rng.choice(WORDS)
    elif r < 0.78:
        base = "~$" + base
    elif r < 0.80:
        base = "~" + base
    if rng.random() < 0.3:
        base = base.capitalize()
    return base + ("." + ext if ext else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--files", type=int, default=500_000)
    parser.add_argument("--folders", type=int, default=50_000)
    parser.add_argument("--seed", type=int, default=20261216)
    parser.add_argument("--waste-scale", type=float, default=1.0)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    exts = [e for e, _ in EXTENSIONS]
    weights = [w * (args.waste_scale if e in WASTE else 1) for e, w in EXTENSIONS]

    os.makedirs(args.tree, exist_ok=True)
    folders = [(args.tree, 0)]
    for name in TOP:
        folders.append((os.path.join(args.tree, name), 1))
    for name in WINDOWS_SUBS:
        folders.append((os.path.join(args.tree, "Windows", name), 2))
    for i in range(8):
        home = os.path.join(args.tree, "Users", "user%d" % i)
        folders.append((home, 2))
        for sub in ("AppData/Local/Temp", "AppData/Local/Cache", "Recent", "Documents", "Downloads"):
            folders.append((os.path.join(home, sub), 3))
    for path, _ in folders:
        os.makedirs(path, exist_ok=True)
    # More folders below randomly chosen ones, shallow ones preferred, at most 9 deep.
    while len(folders) < args.folders:
        parent, depth = folders[int(len(folders) * rng.random() ** 1.7)]
        if depth >= 9:
            continue
        path = os.path.join(parent, pick_name(rng, "").replace("~$", "").replace("~", "") or "dir")
        if os.path.exists(path):
            path += "_%d" % len(folders)
        os.mkdir(path)
        folders.append((path, depth + 1))

    made = 0
    flags = os.O_CREAT | os.O_WRONLY | os.O_EXCL
    while made < args.files:
        folder, _ = folders[rng.randrange(len(folders))]
        for _ in range(rng.randint(1, 19)):
            if made >= args.files:
                break
            name = "Thumbs.db" if rng.random() < 0.002 else pick_name(rng, rng.choices(exts, weights)[0])
            path = os.path.join(folder, name)
            try:
                fd = os.open(path, flags, 0o644)
            except FileExistsError:
                continue
            size = 0 if rng.random() < 0.05 else int(10 ** (rng.random() * 7))
            if size:
                os.ftruncate(fd, size)
            os.close(fd)
            made += 1
        if made % 50000 < 10:
            print("%d files" % made, file=sys.stderr, end="\r")
    print("%d files in %d folders under %s" % (made, len(folders), args.tree))


if __name__ == "__main__":
    main()
