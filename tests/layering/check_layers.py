#!/usr/bin/env python3
"""Checks the direction of the client's folders: every include of src/ goes to the same folder or
to a folder of a lower layer. Prints each include that reaches upward or sideways, and exits 1
when there is one. Run with the source tree's src/ as its argument."""
import os
import re
import sys

# Bottom to top. Folders on one line are one layer: they may use the layers below, not each other.
LAYERS = [
    ["text", "gif", "platform"],
    ["protocol"],
    ["rules", "ui"],
    ["state"],
    ["core"],
    ["media"],
    ["view"],
    ["shell"],
    ["records"],
    ["social"],
    ["props"],
    ["round"],
    ["table"],
    ["app"],
]
RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}


def main(src):
    bad = []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in RANK:
            bad.append(f"src/{folder}/ belongs to no layer")
            continue
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for lineno, line in enumerate(f, 1):
                        m = re.match(r'\s*#\s*include\s+"(([^/"]+)/[^"]+)"', line)
                        if not m or m.group(2) == folder or m.group(2) not in RANK:
                            continue
                        rel = os.path.relpath(path, os.path.dirname(src))
                        if RANK[m.group(2)] >= RANK[folder]:
                            bad.append(f"{rel}:{lineno}: {folder}/ includes {m.group(1)}, which is not below it")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
