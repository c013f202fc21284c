#!/usr/bin/env python3
"""Checks the links between the project's Markdown documents.

Every relative link or image in a tracked *.md file must name a file or folder that exists,
and a link with a #fragment into a Markdown file must name one of its headings (GitHub's
anchors: lower case, punctuation dropped, blanks as hyphens). Links to web addresses are not
followed. Prints each broken link and exits 1 when there is one.

  scripts/check_links.py [ROOT]
"""
import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^\s*(```|~~~)")


def tracked_markdown(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "*.md"], capture_output=True,
                         text=True, check=False)
    if out.returncode == 0 and out.stdout.strip():
        return [os.path.join(root, p) for p in out.stdout.split("\n") if p]
    found = []
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        found += [os.path.join(base, f) for f in files if f.endswith(".md")]
    return found


def anchors(path):
    names = set()
    seen = {}
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            if in_fence or not line.startswith("#"):
                continue
            text = line.lstrip("#").strip().lower()
            slug = re.sub(r"[^\w\- ]", "", text).replace(" ", "-")
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            names.add(slug if n == 0 else f"{slug}-{n}")
    return names


def links(path):
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            line = re.sub(r"`[^`]*`", "", line)
            for m in LINK.finditer(line):
                yield number, m.group(1)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    broken = 0
    checked = 0
    for doc in sorted(tracked_markdown(root)):
        for number, target in links(doc):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # a web address or mail link
            checked += 1
            file_part, _, fragment = target.partition("#")
            dest = doc if not file_part else os.path.normpath(
                os.path.join(os.path.dirname(doc), file_part))
            rel = os.path.relpath(doc, root)
            if not os.path.exists(dest):
                print(f"{rel}:{number}: no such file: {target}")
                broken += 1
            elif fragment and dest.endswith(".md") and fragment not in anchors(dest):
                print(f"{rel}:{number}: no heading #{fragment} in {os.path.relpath(dest, root)}")
                broken += 1
    print(f"links: {checked} checked, {broken} broken")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
