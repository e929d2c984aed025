#!/bin/bash
# The Python package as a user installs it: the native build installed into a fresh prefix,
# the package pip-installed from a copy of python/ into a virtual environment of Debian's own
# Python in that prefix, offline, then its tests run there. $3, when given, is the library
# that gives chosen ptys modem lines.
set -euo pipefail
build=$1
source=$2
export TARNIX_CABLE_LINES=${3:-}
python=/usr/bin/python3
work=$(mktemp -d /tmp/tarnix-python-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A test runs the package as another user (one who may not open a port): it must reach it.
chmod 755 "$work"

"$python" -m venv --system-site-packages "$work/venv"
cmake --install "$build" --prefix "$work/venv" >/dev/null
# A copy, so that the build leaves nothing in the source tree; without the build folder that
# a pip install in the tree leaves, whose older copies of the modules would be installed.
mkdir "$work/package"
(cd "$source/python" && tar --exclude=./build --exclude='./*.egg-info' -cf - .) | tar -C "$work/package" -xf -
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/package"
# The tests run the tree's modules, as they are.
installed=$("$work/venv/bin/python" -c 'import os, tarnix; print(os.path.dirname(tarnix.__file__))')
diff -r -x __pycache__ "$source/python/tarnix" "$installed" >&2

unset TARNIX_LIBRARY LD_LIBRARY_PATH
cd "$work"
TARNIX_EXPECT_PREFIX="$work/venv" "$work/venv/bin/python" -m pytest -q -rs -p no:cacheprovider \
  --rootdir "$source/tests/python" "$source/tests/python"
