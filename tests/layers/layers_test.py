#!/usr/bin/env python3
"""Holds the sources to the layers that DEVELOPERS.md lists.

    layers_test.py SOURCE_ROOT    checks the tree, prints each fault, exits 1 on any
    layers_test.py --self-test    checks that each kind of fault is found

- A library under src/ includes headers only of the libraries listed before
  it (and its own).
- Only src/toolkit reaches Qt: no other library includes a Qt header, names a
  Qt class, namespace or function (QWidget, Qt::, qApp, qobject_cast), or
  calls the toolkit's accessors of raw widgets (Widget(), ClientWidget(),
  Window(), MainWidget()).
- The front ends (each folder under tools/, and python/module) include the
  libraries' headers and their own, never another front end's: what two
  front ends share is a library.
- No header includes itself through others. In src/toolkit, which is built
  up unit by unit (a header and its source of the same name, as
  Controls.h and Controls.cpp), no unit needs itself through others either:
  a control does not need the application that owns the form it is on.
"""

import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](Qt[A-Za-z]*/)?Q[A-Za-z]\w*(\.h)?[>"]', re.M)
QT_NAME = re.compile(r"\b(Q[A-Z]\w*|Qt\s*::|q[A-Z]\w*|qobject_cast|qvariant_cast)")
RAW_WIDGET = re.compile(r"\b(Widget|ClientWidget|Window|MainWidget)\s*\(\s*\)")
INCLUDE_LINE = re.compile(r"^\s*#\s*include\b")
OWN_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LAYER_ITEM = re.compile(r"^\s*\d+\.\s+`src/(\w+)`", re.M)


def code_only(text, keep_strings=False):
    """The text without comments and (unless kept) string or character
    literals; the lines stay where they were."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1] if keep_strings else c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def library_order(root):
    with open(os.path.join(root, "DEVELOPERS.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.find("## Layers")
    end = text.find("\n## ", start + 1)
    return LAYER_ITEM.findall(text[start:end if end > 0 else len(text)])


def source_files(folder):
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def find_cycle(edges, start):
    """A shortest path from start back to itself, as a list of nodes, or None."""
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for after in sorted(edges.get(node, ())):
            if after == start:
                return paths[node] + [start]
            if after not in paths:
                paths[after] = paths[node] + [after]
                queue.append(after)
    return None


def cycles(edges):
    """One cycle through each group of nodes that reach one another."""
    found, seen = [], set()
    for node in sorted(edges):
        if node in seen:
            continue
        cycle = find_cycle(edges, node)
        if cycle:
            found.append(cycle)
            seen.update(cycle)
    return found


def check(root):
    faults = []
    order = library_order(root)
    src = os.path.join(root, "src")
    libraries = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for library in libraries:
        if library not in order:
            faults.append(f"src/{library}: not listed under \"Layers\" in DEVELOPERS.md")
    for library in libraries:
        allowed = set(order[: order.index(library) + 1]) if library in order else {library}
        units, headers = {}, {}
        for path in source_files(os.path.join(src, library)):
            shown = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            code = code_only(text)
            directives = code_only(text, keep_strings=True)
            unit = os.path.splitext(os.path.basename(path))[0]
            edges = units.setdefault(unit, set())
            is_header = path.endswith((".h", ".hpp"))
            header_edges = headers.setdefault(os.path.basename(path), set()) if is_header else set()
            for match in OWN_INCLUDE.finditer(directives):
                included = match.group(1)
                owner, _, name = included.rpartition("/")
                if owner and owner in libraries and owner not in allowed:
                    faults.append(f"{shown}:{line_of(directives, match.start())}: includes \"{included}\", "
                                  f"of a library listed after src/{library}")
                if owner in ("", library):
                    other = os.path.splitext(name)[0]
                    if other != unit:
                        edges.add(other)
                    header_edges.add(name)
            if library == "toolkit":
                continue
            for match in QT_INCLUDE.finditer(directives):
                faults.append(f"{shown}:{line_of(directives, match.start())}: includes the Qt header "
                              f"{match.group(0).strip()}; only src/toolkit uses Qt")
            for number, line in enumerate(code.split("\n"), 1):
                if INCLUDE_LINE.match(line):
                    continue  # reported as an include
                for match in QT_NAME.finditer(line):
                    faults.append(f"{shown}:{number}: names Qt's {match.group(1).strip()}; only src/toolkit uses Qt")
            for match in RAW_WIDGET.finditer(code):
                faults.append(f"{shown}:{line_of(code, match.start())}: calls {match.group(1)}(), a raw Qt widget; "
                              f"the toolkit's controls and forms say what is needed")
        for cycle in cycles({h: {e for e in edges if e in headers} for h, edges in headers.items()}):
            faults.append(f"src/{library}: its headers include one another in a cycle: {' -> '.join(cycle)}")
        if library == "toolkit":
            for cycle in cycles({u: {e for e in edges if e in units} for u, edges in units.items()}):
                faults.append(f"src/{library}: its units need one another in a cycle: {' -> '.join(cycle)}")
    faults += front_end_faults(root, libraries)
    return sorted(set(faults))


def front_ends(root):
    tools = os.path.join(root, "tools")
    found = [os.path.join(tools, d) for d in sorted(os.listdir(tools))] if os.path.isdir(tools) else []
    found.append(os.path.join(root, "python", "module"))
    return [folder for folder in found if os.path.isdir(folder)]


def front_end_faults(root, libraries):
    faults = []
    for folder in front_ends(root):
        own = {name for name in os.listdir(folder) if name.endswith((".h", ".hpp"))}
        for path in source_files(folder):
            shown = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                directives = code_only(f.read(), keep_strings=True)
            for match in OWN_INCLUDE.finditer(directives):
                included = match.group(1)
                owner = included.rpartition("/")[0]
                if (owner and owner not in libraries) or (not owner and included not in own):
                    faults.append(f"{shown}:{line_of(directives, match.start())}: includes \"{included}\", "
                                  f"neither a library's header nor one of {os.path.relpath(folder, root)}'s own")
    return faults


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


LAYERS_DOC = "# D\n\n## Layers\n\n1. `src/base`: b.\n2. `src/toolkit`: t.\n3. `src/window`: w.\n\n## Next\n"
CLEAN = {
    "DEVELOPERS.md": LAYERS_DOC,
    "src/base/include/base/Cells.h": "#pragma once\nstruct Cell {};\n",
    "src/toolkit/include/toolkit/Controls.h": "#pragma once\nclass QWidget;\nclass TControl { QWidget* Widget(); };\n",
    "src/toolkit/Controls.cpp": '#include "toolkit/Controls.h"\n#include <QWidget>\n',
    "src/window/Unit1.cpp": '// Draws with QPainter, through the toolkit.\n#include "window/Unit1.h"\n'
                            '#include "base/Cells.h"\nconst char* Text = "QWidget Qt::black";\n'
                            "int QuietWindow(int Window) { return Window; }\n",
    "src/window/include/window/Unit1.h": '#pragma once\n#include "toolkit/Controls.h"\n',
    "tools/tool/Run.h": "#pragma once\n",
    "tools/tool/Run.cpp": '#include "Run.h"\n#include "base/Cells.h"\n',
    "python/module/Module.cpp": '#include "base/Cells.h"\n',
}
# Each fault, as a change to the clean tree, and a part of the fault reported.
FAULTS = [
    ({"src/window/Unit1.cpp": "#include <QPainter>\n"}, "includes the Qt header"),
    ({"src/window/Unit1.cpp": "#include <QtWidgets/QWidget>\n"}, "includes the Qt header"),
    ({"src/window/Unit1.cpp": '#include "QMainWindow"\n'}, "includes the Qt header"),
    ({"src/window/Unit1.cpp": "void F(QWidget* w);\n"}, "names Qt's QWidget"),
    ({"src/window/Unit1.cpp": "int Key = Qt::Key_A;\n"}, "names Qt's Qt::"),
    ({"src/window/Unit1.cpp": "auto* b = qobject_cast<int*>(nullptr);\n"}, "names Qt's qobject_cast"),
    ({"src/window/Unit1.cpp": "void F(TControl* c) { c->Widget()->show(); }\n"}, "calls Widget()"),
    ({"src/window/Unit1.cpp": "void G() { Window (); }\n"}, "calls Window()"),
    ({"src/base/Cells.cpp": "#include <QString>\n"}, "src/base/Cells.cpp:1: includes the Qt header"),
    ({"src/base/Cells.cpp": '#include "toolkit/Controls.h"\n'}, "of a library listed after src/base"),
    ({"src/extra/Extra.cpp": "int x;\n"}, "src/extra: not listed"),
    ({"python/module/Module.cpp": '#include "Run.h"\n'}, "python/module/Module.cpp:2: includes \"Run.h\", neither"),
    ({"tools/tool/Run.cpp": '#include "other/Thing.h"\n'}, "tools/tool/Run.cpp:3: includes \"other/Thing.h\""),
    ({"src/toolkit/include/toolkit/Forms.h": '#include "toolkit/Controls.h"\n',
      "src/toolkit/Controls.cpp": '#include "toolkit/Controls.h"\n#include "toolkit/Forms.h"\n'},
     "units need one another in a cycle: Controls -> Forms -> Controls"),
    ({"src/base/include/base/Cells.h": '#include "Grid.h"\n',
      "src/base/Grid.h": '#include "base/Cells.h"\n'},
     "src/base: its headers include one another in a cycle: Cells.h -> Grid.h -> Cells.h"),
]


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        clean = os.path.join(folder, "clean")
        write(clean, CLEAN)
        if check(clean):
            failures.append(f"the clean tree has faults: {check(clean)}")
        for i, (change, expected) in enumerate(FAULTS):
            tree = os.path.join(folder, str(i))
            files = dict(CLEAN)
            for path, text in change.items():
                files[path] = files.get(path, "") + text
            write(tree, files)
            found = check(tree)
            if not any(expected in fault for fault in found):
                failures.append(f"{change}: expected a fault with {expected!r}, found {found}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
