#!/usr/bin/env python3
"""`pip install ./python` as a user runs it, into a fresh virtual environment and into a target
directory, and the layout `cmake --install` gives: `import tamrixcom` then finds the installed
module (not the source tree's), at the product's version, with every status of the C header, and
loads the runtime library named by TAMRIXRT_LIBRARY, as the module does in the source tree. The
build leaves nothing behind in python/. pip runs with --no-index: the package must install
without fetching anything."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The statuses come from the module made from the header, beside the installed one: the header
# itself is not there to read.
CHECK = """
import json, os, sys, tamrixcom
where = os.path.realpath(tamrixcom.__file__)
assert where.startswith(os.path.realpath(sys.argv[1])), where
assert tamrixcom.__version__ == sys.argv[2], (tamrixcom.__version__, sys.argv[2])
runtime = tamrixcom._load_runtime()
assert os.path.realpath(runtime._name) == os.path.realpath(os.environ["TAMRIXRT_LIBRARY"])
assert "Dispatch" in tamrixcom.__all__ and callable(tamrixcom.Dispatch)
statuses = {name: getattr(tamrixcom, name) for name in tamrixcom.__all__
            if name == "OK" or name.startswith("ERR_")}
assert statuses == json.loads(sys.argv[3]), statuses
print("imported", where)
"""


def header_statuses(source):
    """TAMRIX_OK and TAMRIX_ERR_* of the header, read here apart from the build's reader."""
    with open(os.path.join(source, os.pardir, "include", "tamrix.h"), encoding="ascii") as f:
        found = re.findall(r"^#define TAMRIX_(OK|ERR_\w+) +(\d+)\b", f.read(), re.MULTILINE)
    return json.dumps({name: int(number) for name, number in found})


def tree(directory):
    found = set()
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), directory))
    return found


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the python/ directory")
    parser.add_argument("--version", required=True, help="the version it must install as")
    parser.add_argument("--runtime", required=True, help="libtamrixrt to load")
    parser.add_argument("--statuses", required=True,
                        help="the build's _tamrixcom_statuses.py, which cmake --install installs")
    args = parser.parse_args()
    before = tree(args.source)
    expected = header_statuses(args.source)
    environment = dict(os.environ, TAMRIXRT_LIBRARY=args.runtime, PIP_NO_INDEX="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1")
    environment.pop("PYTHONPATH", None)
    with tempfile.TemporaryDirectory(prefix="tamrixcom-install-") as scratch:
        venv = os.path.join(scratch, "venv")
        run([sys.executable, "-m", "venv", venv])
        python = os.path.join(venv, "bin", "python")
        run([python, "-m", "pip", "install", "-q", args.source], env=environment, cwd=scratch)
        # From a directory that is not the source tree, so that only the installed module can be
        # the one imported.
        run([python, "-c", CHECK, venv, args.version, expected], env=environment, cwd=scratch)

        target = os.path.join(scratch, "target")
        run([sys.executable, "-m", "pip", "install", "-q", "--target", target, args.source],
            env=environment, cwd=scratch)
        run([sys.executable, "-c", CHECK, target, args.version, expected],
            env=dict(environment, PYTHONPATH=target), cwd=scratch)

        # As cmake --install lays it out: the module and the build's statuses side by side.
        installed = os.path.join(scratch, "prefix", "share", "tamrix", "python")
        os.makedirs(installed)
        shutil.copy(os.path.join(args.source, "tamrixcom.py"), installed)
        shutil.copy(args.statuses, installed)
        run([sys.executable, "-c", CHECK, installed, args.version, expected],
            env=dict(environment, PYTHONPATH=installed), cwd=scratch)
    left = tree(args.source) - before
    left = {p for p in left if "__pycache__" not in p}
    if left:
        print("the build left files in %s: %s" % (args.source, sorted(left)))
        return 1
    print("installed into a venv, a target and the installed layout, imported from each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
