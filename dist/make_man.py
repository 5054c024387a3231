#!/usr/bin/env python3
"""Writes the manual page tanvek.6 from the game's own --help text and the hand-written
sections around it.

Usage: make_man.py HELP_TEXT TEMPLATE OUTPUT NAME=VALUE...

HELP_TEXT is what `tanvek --help` printed. In TEMPLATE, a line @SYNOPSIS@ becomes the usage
line of the help text and a line @OPTIONS@ its list of options; @NAME@ anywhere becomes the
VALUE given for NAME (NAME=@NAME@ keeps it, for a later step). The help text is read as help texts are usually laid out: a line starting
"usage:" (in any case), and options as indented lines that start with a dash, their
descriptions after two or more spaces or on the more indented lines below. A help text with no
usage line or no options is refused, so that a change in its layout cannot quietly leave the
manual without them.
"""

import re
import sys

def escape(text):
    """Text as roff prints it: backslashes and dashes kept, nothing read as a request."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def line(text):
    """A roff text line: one that starts with a dot or an apostrophe is not a request."""
    return "\\&" + text if text[:1] in (".", "'") else text


def marked(text):
    """Options in bold and the names of their values in italics."""
    out = []
    pos = 0
    for match in re.finditer(r"--?[A-Za-z0-9][\w-]*|[A-Z][A-Z0-9_]*\b", text):
        start, end = match.span()
        word = match.group(0)
        before = text[start - 1] if start else " "
        if before.isalnum() or before in "-_":
            continue  # part of a longer word
        out.append(escape(text[pos:start]))
        out.append(("\\fB%s\\fR" if word[0] == "-" else "\\fI%s\\fR") % escape(word))
        pos = end
    out.append(escape(text[pos:]))
    return "".join(out)


def parse(help_text):
    """(usage, items): the usage line without "usage:", and in their order the options, as
    ("option", names, description), and the other lines of text, as ("note", text, "")."""
    usage = None
    items = []
    lines = help_text.splitlines()
    index = 0
    while index < len(lines):
        text = lines[index].rstrip()
        index += 1
        match = re.match(r"^usage:\s*(.*)$", text, re.IGNORECASE)
        if match and usage is None:
            usage = match.group(1)
            # A usage that goes on over indented lines, until a blank line or an option.
            while index < len(lines) and lines[index].startswith((" ", "\t")) and not lines[
                index
            ].lstrip().startswith("-"):
                usage += " " + lines[index].strip()
                index += 1
            continue
        if re.match(r"^\s+-", text):
            body = text.strip()
            parts = re.split(r"\s{2,}", body, maxsplit=1)
            names = parts[0]
            description = parts[1] if len(parts) > 1 else ""
            indent = len(text) - len(text.lstrip())
            while index < len(lines):
                follow = lines[index].rstrip()
                if not follow.strip() or follow.lstrip().startswith("-"):
                    break
                if len(follow) - len(follow.lstrip()) <= indent:
                    break
                description = (description + " " + follow.strip()).strip()
                index += 1
            items.append(("option", names, description))
            continue
        # A heading "Options:" says what the manual's own OPTIONS heading says.
        if text.strip() and not re.match(r"^options:?$", text.strip(), re.IGNORECASE):
            items.append(("note", text.strip(), ""))
    return usage, items


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    help_path, template_path, output_path = argv[1:4]
    values = dict(arg.split("=", 1) for arg in argv[4:])
    with open(help_path, encoding="utf-8") as f:
        usage, items = parse(f.read())
    if usage is None or not any(kind == "option" for kind, _, _ in items):
        sys.stderr.write(
            "make_man.py: %s: no %s found in the help text\n"
            % (help_path, "usage line" if usage is None else "options")
        )
        return 1
    program, _, rest = usage.partition(" ")
    synopsis = [".B " + escape(program)]
    if rest:
        synopsis.append(line(marked(rest)))
    listing = []
    for kind, text, description in items:
        if kind == "option":
            listing += [".TP", line(marked(text)), line(escape(description) or "\\&")]
        else:
            listing += [".PP", line(escape(text))]
    out = []
    with open(template_path, encoding="utf-8") as f:
        for text in f.read().splitlines():
            if text == "@SYNOPSIS@":
                out += synopsis
            elif text == "@OPTIONS@":
                out += listing
            else:
                out.append(re.sub(r"@([A-Z_]+)@", lambda m: values.get(m.group(1), m.group(0)), text))
    # A name given as itself (PREFIX=@PREFIX@) is left for a later step to fill in.
    unknown = sorted(
        name
        for name in set(re.findall(r"@([A-Z_]+)@", "\n".join(out)))
        if values.get(name) != "@%s@" % name
    )
    if unknown:
        sys.stderr.write("make_man.py: no value given for %s\n" % ", ".join(unknown))
        return 1
    with open(output_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
