#!/usr/bin/env python3
"""dist/make_man.py on help texts laid out in the ways help texts are: the synopsis and the
options it finds, how it marks and escapes them, and that it refuses a text it cannot read."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_MAN = os.path.join(HERE, "..", "..", "dist", "make_man.py")
TEMPLATE = ".TH T 6 \"@DATE@\"\n.SH SYNOPSIS\n@SYNOPSIS@\n.SH OPTIONS\n@OPTIONS@\n"


def make_man(help_text, template=TEMPLATE, values=("DATE=2026-12-24",)):
    """(exit code, manual page, standard error) of make_man.py on help_text."""
    with tempfile.TemporaryDirectory() as tmp:
        help_path = os.path.join(tmp, "help.txt")
        template_path = os.path.join(tmp, "page.in")
        out_path = os.path.join(tmp, "page.6")
        with open(help_path, "w", encoding="utf-8") as f:
            f.write(help_text)
        with open(template_path, "w", encoding="utf-8") as f:
            f.write(template)
        run = subprocess.run(
            [sys.executable, MAKE_MAN, help_path, template_path, out_path, *values],
            capture_output=True,
            text=True,
            check=False,
        )
        page = ""
        if os.path.exists(out_path):
            with open(out_path, encoding="utf-8") as f:
                page = f.read()
        return run.returncode, page, run.stderr


def rendered(page):
    """The page as man shows it, plain text; groff's warnings fail the test."""
    run = subprocess.run(
        ["groff", "-man", "-ww", "-Tutf8", "-rLL=200n"],
        input=page,
        capture_output=True,
        text=True,
        check=True,
        env=dict(os.environ, LC_ALL="C.UTF-8"),
    )
    if run.stderr:
        raise AssertionError("groff: " + run.stderr)
    plain = subprocess.run(["col", "-bx"], input=run.stdout, capture_output=True, text=True)
    return plain.stdout


class MakeManTest(unittest.TestCase):
    def test_the_usual_layout(self):
        code, page, err = make_man(
            "usage: tanvek [--headless [--script FILE]] [--scale N]\n"
            "  --headless         run without a window\n"
            "  --script FILE      headless input\n"
            "  --scale N          window scale, 1 to 8\n"
        )
        self.assertEqual(code, 0, err)
        self.assertIn(".B tanvek\n", page)
        self.assertIn("[\\fB\\-\\-headless\\fR [\\fB\\-\\-script\\fR \\fIFILE\\fR]]", page)
        self.assertIn(".TP\n\\fB\\-\\-script\\fR \\fIFILE\\fR\nheadless input\n", page)
        text = rendered(page)
        for option in ("--headless", "--script FILE", "--scale N"):
            self.assertRegex(text, r"\n +%s\n" % option.replace("-", r"\-"))
        self.assertIn("window scale, 1 to 8", text)

    def test_capital_usage_short_options_values_after_equals_and_continued_descriptions(self):
        code, page, err = make_man(
            "Usage: tanvek [OPTION]...\n"
            "Options:\n"
            "  -h, --help             show this help\n"
            "  --record=FILE          record the run's input to FILE;\n"
            "                         replay it with --replay\n"
            "  --a-very-long-option-name VALUE\n"
            "                         its description on the next line\n"
            "\n"
            "Report bugs to the developers.\n"
        )
        self.assertEqual(code, 0, err)
        self.assertIn("\\fB\\-h\\fR, \\fB\\-\\-help\\fR", page)
        self.assertIn("\\fB\\-\\-record\\fR=\\fIFILE\\fR", page)
        text = rendered(page)
        self.assertIn("record the run's input to FILE; replay it with --replay", text)
        self.assertRegex(text, r"--a-very-long-option-name VALUE\n +its description on the next line")
        self.assertIn("Report bugs to the developers.", text)
        self.assertNotIn("Options:", text)  # the section's own heading says it

    def test_roff_is_escaped(self):
        code, page, err = make_man(
            "usage: tanvek [--x]\n"
            "  --x    a backslash \\ and\n"
            "         .a dot at the start of a line\n"
            "  --y    'quoted' text\n"
            "  --z    .hidden files too\n"
        )
        self.assertEqual(code, 0, err)
        text = rendered(page)
        self.assertIn("a backslash \\ and .a dot at the start of a line", text)
        self.assertIn("'quoted' text", text)
        self.assertIn(".hidden files too", text)

    def test_values_and_unknown_names(self):
        code, page, err = make_man("usage: t\n  --x  y\n", template="@DATE@ @NAME@\n")
        self.assertEqual(code, 1)
        self.assertIn("no value given for NAME", err)
        code, page, err = make_man(
            "usage: t\n  --x  y\n", template="@DATE@ @NAME@\n", values=("DATE=d", "NAME=n")
        )
        self.assertEqual((code, page), (0, "d n\n"), err)

    def test_a_help_text_it_cannot_read_is_refused(self):
        for text, missing in (
            ("tanvek: run the game\n  --x  y\n", "usage line"),
            ("usage: tanvek\nno options here\n", "options"),
            ("", "usage line"),
        ):
            code, page, err = make_man(text)
            self.assertEqual(code, 1, text)
            self.assertIn("no %s found" % missing, err)
            self.assertEqual(page, "")


if __name__ == "__main__":
    unittest.main()
