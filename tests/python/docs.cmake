# The recipes of docs/python.md, run as they stand.
talvor_python_test(python_docs_recipes test_docs_recipes.py)
# The type stubs against what the package exports.
talvor_python_test(python_stubs test_stubs.py)
