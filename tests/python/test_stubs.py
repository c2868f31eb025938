"""The type stubs (talvor/__init__.pyi) name what the package exports: each
public name and each public member of Map and Textures, no more, no fewer."""

import ast
import pathlib

import talvor

STUBS = pathlib.Path(talvor.__file__).with_name("__init__.pyi")


def public(names):
    return {name for name in names if not name.startswith("_")}


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(target.id for target in node.targets if isinstance(target, ast.Name))
    return public(names)


TREE = ast.parse(STUBS.read_text(encoding="utf-8"))
CLASSES = {node.name: node for node in TREE.body if isinstance(node, ast.ClassDef)}


def test_stubs_name_the_exports():
    assert stub_names(TREE.body) == set(talvor.__all__)
    assert all(hasattr(talvor, name) for name in talvor.__all__)


def test_stubs_name_the_members_of_map_and_textures():
    assert stub_names(CLASSES["Map"].body) == public(dir(talvor.Map))
    # What MutableSequence gives Textures is typed by MutableSequence's own stubs.
    assert stub_names(CLASSES["Textures"].body) == public(vars(talvor.Textures))
