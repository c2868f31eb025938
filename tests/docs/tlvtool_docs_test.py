#!/usr/bin/env python3
"""tlvtool's help, its manual page and its bash completion name the same
commands, the same options for each command and (help and manual) the same
exit statuses; `tlvtool COMMAND --help` prints that command's part of the
help alone; the completion offers .tlv files where a map goes; the help, the
manual, the README and the guide give git the same .gitattributes line;
docs/man/tlvtool.1.md is the page as the build makes it from its template;
tlvtool_docs refuses a template that leaves a command out; every relative
link of the README and of the pages in docs/ leads to a file that exists
(and an #anchor to a heading of it), and the pages in docs/, which are
installed beside the guide, link only to one another and to the guide's
pictures.

The help, the manual's synopses and option lists and the completion's
tables are all made from the commands' table (tools/tlvtool/ToolCommand.h);
what is written by hand around them (the manual's prose and EXIT STATUS,
the completion's function) is checked here through what the user sees:
`tlvtool --help`, the manual as `man -l` renders it, and what the
completion answers in bash.

  tlvtool_docs_test.py TLVTOOL TLVTOOL_DOCS MANUAL.1 COMPLETION README.md GUIDE.md
                       MANUAL.md MANUAL.md.in BUILT-MANUAL.md
"""
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")


def from_help(tlvtool, *arguments):
    """Commands with their options, top-level options and exit statuses from
    the help: a usage line "  tlvtool COMMAND ..." starts a command (one may
    have several), whose options are those named up to the next usage line;
    "Exit status:" starts the list of statuses, one "  N  meaning" a line."""
    text = subprocess.run([tlvtool, *(arguments or ["--help"])], capture_output=True, text=True, check=True).stdout
    commands, top, statuses = {}, set(), set()
    current, in_status = None, False
    for line in text.splitlines():
        usage = re.match(r"\s+tlvtool\s+(\S+)", line)
        if re.match(r"exit status", line, re.I):
            in_status, current = True, None
        elif in_status:
            status = re.match(r"\s+(\d+)\s", line)
            if status:
                statuses.add(int(status.group(1)))
        elif usage and usage.group(1).startswith("-"):
            top.add(usage.group(1))
            current = None
        elif usage:
            current = usage.group(1)
            commands.setdefault(current, set()).update(OPTION.findall(line[usage.end():]))
        elif current:
            commands[current] |= set(OPTION.findall(line))
    return commands, top, statuses


def git_attribute_lines(text):
    """The .gitattributes lines for maps that a text gives."""
    return set(re.findall(r"\*\.tlv [^'\"\n]*?diff=tlv\b", text))


LINK = re.compile(r"\[[^\]]*\]\(\s*<?([^()\s<>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def without_code(text):
    """The text without fenced code blocks and code spans, whose brackets
    are not links."""
    text = re.sub(r"^```.*?^```[^\n]*$", "", text, flags=re.M | re.S)
    return re.sub(r"`[^`]*`", "", text)


def heading_anchors(text):
    """The anchors of a page's headings, as the forge makes them: lower
    case, punctuation dropped, spaces as hyphens."""
    headings = re.findall(r"^#{1,6}[ \t]+(.+?)[ \t#]*$", without_code(text), flags=re.M)
    return {re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-") for heading in headings}


def broken_links(root):
    """What is wrong with the relative links of README.md and docs/*.md."""
    docs = os.path.join(root, "docs")
    pages = [os.path.join(root, "README.md")] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    problems, texts, found = [], {}, 0
    read = lambda path: texts.setdefault(path, open(path, encoding="utf-8").read())
    for page in pages:
        where = os.path.relpath(page, root)
        for link in LINK.findall(without_code(read(page))):
            found += 1
            if re.match(r"[a-z][a-z0-9+.-]*:", link, re.I):
                continue  # a URL, not a file of ours
            path, _, anchor = link.partition("#")
            target = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.isfile(target):
                problems.append(f"{where} links to {link}, which is not a file")
                continue
            if anchor and (not target.endswith(".md") or anchor not in heading_anchors(read(target))):
                problems.append(f"{where} links to {link}, and {os.path.relpath(target, root)} "
                                f"has no heading #{anchor}")
            if os.path.dirname(page) == docs and os.path.dirname(target) not in (docs, os.path.join(docs, "guide")):
                problems.append(f"{where} links to {link}, which is not installed beside the guide")
    if not found:
        problems.append(f"no links found in {[os.path.relpath(page, root) for page in pages]}")
    return problems


def render_manual(page):
    """The manual as the user reads it."""
    render = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=dict(os.environ, MANWIDTH="1000", LC_ALL="C.UTF-8"))
    assert render.returncode == 0 and not render.stderr, f"man -l {page}: {render.stderr}"
    return render.stdout


def from_manual(page):
    """The same from the rendered manual: in COMMANDS each subsection
    "tlvtool COMMAND ..." holds that command's options; EXIT STATUS lists
    the statuses as tags."""
    commands, top, statuses = {}, set(), set()
    section, current = None, None
    for line in render_manual(page).splitlines():
        if re.match(r"[A-Z]", line):
            section, current = line.strip(), None
        elif section == "COMMANDS":
            usage = re.match(r" {3}tlvtool\s+(\S+)", line)
            if usage and usage.group(1).startswith("-"):
                top.add(usage.group(1))
                current = None
            elif usage:
                current = usage.group(1)
                commands[current] = set(OPTION.findall(line[usage.end():]))
            elif current:
                commands[current] |= set(OPTION.findall(line))
        elif section == "EXIT STATUS":
            status = re.match(r" {7}(\d+)\b", line)
            if status:
                statuses.add(int(status.group(1)))
    return commands, top, statuses


def complete(completion, words, folder="."):
    """What the completion offers for the last word of `words` in bash."""
    script = f"""
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${{#COMP_LINE}}
        COMPREPLY=()
        _tlvtool
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """
    run = subprocess.run(["bash", "-c", script, "bash", completion, *words], cwd=folder,
                         capture_output=True, text=True, check=True)
    return set(run.stdout.split())


def from_completion(completion):
    first = complete(completion, ["tlvtool", ""])
    commands = {c: complete(completion, ["tlvtool", c, "--"]) for c in first if not c.startswith("-")}
    return commands, {c for c in first if c.startswith("-")}


def main():
    tlvtool, generator, page, completion, readme, guide, committed, template, built = (
        os.path.abspath(path) for path in sys.argv[1:10])
    failures = []

    # The page kept in docs/man for reading on the web is the one the build makes.
    if open(committed, "rb").read() != open(built, "rb").read():
        failures.append(f"{committed} is not what the build makes from {template} ({built}); "
                        "write it with: cmake --build BUILD --target update_tlvtool_manual")

    # tlvtool_docs writes nothing from a template that leaves out a command,
    # its options or the completion's tables, or holds a line it does not know.
    manual = open(template, encoding="utf-8").read()
    with tempfile.TemporaryDirectory() as folder:
        for kind, text, expected in [
            ("manual", manual.replace("@tlvtool command diff-git@\n", ""), '"@tlvtool command diff-git@", not 0'),
            ("manual", manual.replace("@tlvtool options merge@\n", ""), '"@tlvtool options merge@", not 0'),
            ("manual", manual + "@tlvtool command merge@\n", '"@tlvtool command merge@", not 2'),
            ("manual", manual + "@tlvtool options copy@\n", "a command that has none"),
            ("manual", manual + "@tlvtool command rename@\n", "names no command"),
            ("manual", manual + "@tlvtool usage@\n", "says nothing the manual knows"),
            ("completion", "_tlvtool() { :; }\n", '"@tlvtool completion tables@", not 0'),
        ]:
            source, out = os.path.join(folder, "template"), os.path.join(folder, "out")
            with open(source, "w", encoding="utf-8") as file:
                file.write(text)
            run = subprocess.run([generator, kind, source, out], capture_output=True, text=True)
            if run.returncode != 1 or expected not in run.stderr or os.path.exists(out):
                failures.append(f"tlvtool_docs {kind} with a template wanting {expected!r} exits "
                                f"{run.returncode}, says {run.stderr.strip()!r}"
                                f"{' and writes its file' if os.path.exists(out) else ''}")

    def same(what, *named):
        sources = ("tlvtool --help", "the manual", "the completion")
        if any(n != named[0] for n in named[1:]):
            failures.append(f"{what} differ: " + "; ".join(f"{s}: {sorted(n)}" for s, n in zip(sources, named)))

    help_commands, help_top, help_statuses = from_help(tlvtool)
    man_commands, man_top, man_statuses = from_manual(page)
    done_commands, done_top = from_completion(completion)
    if not help_commands or not help_statuses:
        failures.append("no commands or no exit statuses found in tlvtool --help")
    same("the commands", set(help_commands), set(man_commands), set(done_commands))
    same("the options without a command", help_top, man_top, done_top)
    for command in sorted(set(help_commands) | set(man_commands) | set(done_commands)):
        same(f"the options of {command}", help_commands.get(command, set()), man_commands.get(command, set()),
             done_commands.get(command, set()))
    same("the exit statuses", help_statuses, man_statuses)

    # Each command's own help is its part of the whole help, alone.
    for command, options in help_commands.items():
        for arguments in ([command, "--help"], ["help", command]):
            alone, alone_top, alone_statuses = from_help(tlvtool, *arguments)
            if alone != {command: options} or alone_top or alone_statuses:
                failures.append(f"tlvtool {' '.join(arguments)} gives {alone}, {alone_top}, {alone_statuses}, "
                                f"not the {sorted(options)} of {command} alone")

    # One line of git setup everywhere it is given.
    texts = {"tlvtool --help": subprocess.run([tlvtool, "--help"], capture_output=True, text=True).stdout,
             "the manual": render_manual(page), "README.md": open(readme, encoding="utf-8").read(),
             "the guide": open(guide, encoding="utf-8").read()}
    lines = {where: git_attribute_lines(text) for where, text in texts.items()}
    if any(len(found) != 1 for found in lines.values()) or len(set().union(*lines.values())) != 1:
        failures.append(f"the .gitattributes lines differ: {lines}")

    # Links between the pages lead somewhere; and the check finds each kind
    # of broken link in a tree made to hold one of each.
    failures.extend(f"broken link: {problem}" for problem in broken_links(os.path.dirname(readme)))
    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "docs"))
        for name, text in [("README.md", "[a](docs/a.md#there) [b](docs/b.md) [ok](docs/a.md#a-page)\n"),
                           ("docs/a.md", "# A page\n\n[up](../README.md) [site](https://talvor.invalid/x.md)\n"
                                         "`[code](nowhere.md)`\n")]:
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        expected = ["README.md links to docs/a.md#there, and docs/a.md has no heading #there",
                    "README.md links to docs/b.md, which is not a file",
                    "docs/a.md links to ../README.md, which is not installed beside the guide"]
        if broken_links(root) != expected:
            failures.append(f"the link check finds {broken_links(root)} in a tree with {expected}")

    # Map arguments complete to .tlv files and folders, images to .png.
    with tempfile.TemporaryDirectory() as folder:
        for name in ("arena.tlv", "arena.png", "notes.txt"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "maps"))
        for words, expected in [
            (["tlvtool", "check", ""], {"arena.tlv", "maps"}),
            (["tlvtool", "check", "arena.tlv", "--cells", "3", "arena.tlv", ""], {"arena.tlv", "maps"}),
            (["tlvtool", "check", "--jobs", ""], set()),
            (["tlvtool", "render", "--out-dir", "maps", "arena.tlv", ""], {"arena.tlv", "maps"}),
            (["tlvtool", "render", "arena.tlv", "--out-dir", ""], {"maps"}),
            (["tlvtool", "diff", "arena.tlv", "arena.tlv", "--png", ""], {"arena.png", "maps"}),
            (["tlvtool", "new", "10", "10", "a.tlv", "--texture", ""], set()),
            (["tlvtool", "copy", "arena.tlv", ""], {"arena.tlv", "maps"}),
            (["tlvtool", "new", "10", "10", ""], {"arena.tlv", "maps"}),
            (["tlvtool", "new", "10", ""], set()),
            (["tlvtool", "render", "--cell", "8", "arena.tlv", ""], {"arena.png", "maps"}),
            (["tlvtool", "render", "--cell", ""], set()),
            (["tlvtool", "--"], {"--help", "--version"}),
        ]:
            offered = complete(completion, words, folder)
            if offered != expected:
                failures.append(f"completing {' '.join(words)}_ offers {sorted(offered)}, not {sorted(expected)}")

    for failure in failures:
        print("FAILED:", failure)
    print(f"commands: {sorted(help_commands)}; exit statuses: {sorted(help_statuses)}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
