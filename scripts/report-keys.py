#!/usr/bin/env python3
"""Fails when a report shows a localisation key where a person reads words.

usage: report-keys.py <source tree> <report>...

A key is a word of six characters or more made only of capitals, digits and
underscores, with a capital among them, found in a text of the report: a whole
text or a word inside one. It is not a key when it is
- a code of capitals and digits without an underscore (a serial or build number, a hash);
- a name in a dictionary dump ("NAME": or NAME=), which is a field, not shown text, and the
  value of a field that names an identifier ("id": "GENERAL_LINK", key=...);
- a part of a link ("settingshost:root=BRENNOCK"), which names a place, not a text;
- the capitals that begin a name of code in camel case (a view's class: "PHLCDViewTextField");
- an English word that a string table of the tree holds, drawn in capitals (a
  title a view capitalises), when it has no digit or underscore.
Each key found is named with the report and line; exit 1 when there is one.
"""

import html
import os
import re
import subprocess
import sys

KEY = re.compile(r"(?<![A-Z0-9_])[A-Z0-9_]{6,}(?![A-Z0-9_])")
WORD = re.compile(r"[A-Za-z]+")
TEXT = re.compile(r"<string>(.*?)</string>", re.S)
# The value of a dump's field that names an identifier ("id": "…", key=…).
IDENTIFIER_FIELD = re.compile(r'(?:"(?:id|key|identifier|[A-Za-z]*(?:Id|ID|Identifier|Key))"\s*:\s*"[^"]*'
                              r'|\b(?:id|key|identifier)=[^\s,]*)$')
URL = re.compile(r"(?<![A-Za-z0-9+.-])[a-z][a-z0-9+.-]*:[^\s\",]+")


def table_words(src):
    """Every word of every English text the tree's string tables hold, in capitals."""
    try:
        listed = subprocess.run(["git", "-C", src, "ls-files", "*.strings"], capture_output=True, text=True,
                                check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        listed = [os.path.relpath(os.path.join(d, f), src) for d, _, files in os.walk(src)
                  for f in files if f.endswith(".strings")]
    words = set()
    for path in listed:
        try:
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                content = f.read()
        except OSError:
            continue
        for text in TEXT.findall(content):
            words.update(w.upper() for w in WORD.findall(html.unescape(text)))
    return words


def is_key(token, line, start, end, words):
    if not re.search("[A-Z]", token):
        return False
    if any(u.start() <= start and end <= u.end() for u in URL.finditer(line)):
        return False
    if IDENTIFIER_FIELD.search(line[:start]):
        return False
    if any(c.isdigit() for c in token) and "_" not in token:
        return False
    rest = line[end:]
    if re.match(r'"?\s*:', rest) or rest.startswith("="):
        return False
    if rest[:1].islower():
        return False
    if token.isalpha() and token in words:
        return False
    return True


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) < 3 or any(a.startswith("-") for a in argv[1:]):
        sys.stderr.write("usage: report-keys.py <source tree> <report>...\n")
        return 2
    words = table_words(argv[1])
    found = 0
    for report in argv[2:]:
        with open(report, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                shown = set()
                for match in KEY.finditer(line):
                    token = match.group(0)
                    if token in shown or not is_key(token, line, match.start(), match.end(), words):
                        continue
                    shown.add(token)
                    found += 1
                    print("%s:%d: shows the key %s" % (report, number, token))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
