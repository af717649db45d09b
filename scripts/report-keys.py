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
- a part of a file path ("/tmp/kqex.PJBCQB/out.png": a temporary folder's random name, a file's name);
- what a settings page dump holds as a row's "properties": its raw data (the keys of
  its row file among them); the texts the row shows are its name, value and footer;
- the capitals that begin a name of code in camel case (a view's class: "PHLCDViewTextField");
- an English word that a string table of the tree holds, drawn in capitals (a
  title a view capitalises), when it has no digit or underscore. A view capitalises
  all it draws, so a table's key of capitals alone ("CUSTOM") is still a key inside a
  text with small letters, and in a settings row's name, value, title or footer
  (the settings list draws them as they are); a word a table writes in capitals
  itself is a word everywhere.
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
TABLE_KEY = re.compile(r"<key>([A-Z]+)</key>")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
# A settings row's field the list draws as it is.
ROW_FIELD = re.compile(r'"(?:name|value|title|footer)"\s*:\s*$')
ROW_DATA = re.compile(r'"properties"\s*:\s*\{')
# The value of a dump's field that names an identifier ("id": "…", key=…).
IDENTIFIER_FIELD = re.compile(r'(?:"(?:id|key|identifier|[A-Za-z]*(?:Id|ID|Identifier|Key))"\s*:\s*"[^"]*'
                              r'|\b(?:id|key|identifier)=[^\s,]*)$')
URL = re.compile(r"(?<![A-Za-z0-9+.-])[a-z][a-z0-9+.-]*:[^\s\",]+")


class Tables:
    """What the tree's string tables hold: every word of their English texts in
    capitals, the words they write in capitals themselves, and their keys made of
    capitals alone."""

    def __init__(self, src):
        try:
            listed = subprocess.run(["git", "-C", src, "ls-files", "-z", "*.strings"], capture_output=True, text=True,
                                    check=True).stdout.split("\0")
        except (OSError, subprocess.CalledProcessError):
            listed = [os.path.relpath(os.path.join(d, f), src) for d, _, files in os.walk(src)
                      for f in files if f.endswith(".strings")]
        self.words, self.written, self.keys = set(), set(), set()
        for path in filter(None, listed):
            try:
                with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                    content = f.read()
            except OSError:
                continue
            for text in TEXT.findall(content):
                for word in WORD.findall(html.unescape(text)):
                    self.words.add(word.upper())
                    if word.isupper():
                        self.written.add(word)
            self.keys.update(TABLE_KEY.findall(content))


def holding_text(line, start, end):
    """The quoted text of the line the token lies in and what precedes it; else
    the piece between separators."""
    for quoted in QUOTED.finditer(line):
        if quoted.start() < start and end < quoted.end():
            return quoted.group(1), line[:quoted.start()]
    begin = max(line.rfind(c, 0, start) for c in ",= ") + 1
    stops = [i for i in (line.find(c, end) for c in ", ") if i >= 0]
    return line[begin:min(stops) if stops else len(line)], line[:begin]


def capitalised_word(token, line, start, end, tables):
    """Whether the token is a table's word a view drew in capitals, not its key."""
    if token not in tables.words:
        return False
    if token in tables.written or token not in tables.keys:
        return True
    text, before = holding_text(line, start, end)
    return not ROW_FIELD.search(before) and not any(c.islower() for c in text)


def in_path(line, start, end):
    """Whether the token lies in a file path: the run of characters around it, up to white space or a quote,
    holds a slash."""
    begin = start
    while begin > 0 and not line[begin - 1].isspace() and line[begin - 1] not in "\"'<>":
        begin -= 1
    stop = end
    while stop < len(line) and not line[stop].isspace() and line[stop] not in "\"'<>":
        stop += 1
    return "/" in line[begin:stop]


def is_key(token, line, start, end, tables):
    if not re.search("[A-Z]", token):
        return False
    if any(u.start() <= start and end <= u.end() for u in URL.finditer(line)):
        return False
    if in_path(line, start, end):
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
    if token.isalpha() and capitalised_word(token, line, start, end, tables):
        return False
    return True


def without_row_data(lines):
    """The lines with each settings row's "properties": {...} blanked out (spaces, so
    places stay), whether the dump is printed on one line or on many."""
    out, depth, quoted, escaped = [], 0, False, False
    for line in lines:
        chars = list(line)
        i = 0
        while i < len(chars):
            if depth == 0:
                opening = ROW_DATA.match(line, i)
                if not opening:
                    i += 1
                    continue
                for k in range(i, opening.end() - 1):
                    chars[k] = " "
                i = opening.end() - 1
            c = chars[i]
            if quoted:
                if escaped:
                    escaped = False
                elif c == "\\":
                    escaped = True
                elif c == '"':
                    quoted = False
            elif c == '"':
                quoted = True
            elif c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
            if c != "\n":
                chars[i] = " "
            i += 1
        out.append("".join(chars))
    return out


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) < 3 or any(a.startswith("-") for a in argv[1:]):
        sys.stderr.write("usage: report-keys.py <source tree> <report>...\n")
        return 2
    tables = Tables(argv[1])
    found = 0
    for report in argv[2:]:
        with open(report, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(without_row_data(f), 1):
                shown = set()
                for match in KEY.finditer(line):
                    token = match.group(0)
                    if token in shown or not is_key(token, line, match.start(), match.end(), tables):
                        continue
                    shown.add(token)
                    found += 1
                    print("%s:%d: shows the key %s" % (report, number, token))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
