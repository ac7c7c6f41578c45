#!/usr/bin/env python3
"""Each layer's code sees the headers of its own and the lower layers only.

For every layer, a file that includes one of its own headers compiles with
that layer's include folder (made by the build), and one that includes a
header of the layer just above it does not: an upward include breaks the
build.
  layer_includes_check.py COMPILER INCLUDE_ROOT SOURCE_FOLDER LAYER...
"""
import os
import subprocess
import sys
import tempfile


def first_header(source_folder, layer):
    """A portable header of the layer (not in a win32/ or posix/ folder)."""
    folder = os.path.join(source_folder, layer)
    for name in sorted(os.listdir(folder)):
        if name.endswith(".h"):
            return f"{layer}/{name}"
    return None


def compiles(compiler, include_folder, header):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write(f'#include "{header}"\n')
    try:
        result = subprocess.run(
            [compiler, "-std=c++20", "-fsyntax-only", "-I", include_folder, probe.name],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return result.returncode == 0
    finally:
        os.unlink(probe.name)


def main():
    compiler, include_root, source_folder, *layers = sys.argv[1:]
    failures = []
    for index, layer in enumerate(layers):
        include_folder = os.path.join(include_root, layer)
        own = first_header(source_folder, layer)
        if own and not compiles(compiler, include_folder, own):
            failures.append(f"{layer}: its own header {own} does not compile")
        if index + 1 < len(layers):
            higher = first_header(source_folder, layers[index + 1])
            if higher and compiles(compiler, include_folder, higher):
                failures.append(f"{layer}: the higher layer's {higher} compiles")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
