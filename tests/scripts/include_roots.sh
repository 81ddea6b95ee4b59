#!/usr/bin/env bash
# Each library sees its own headers and its declared dependencies' alone: a
# header of any other library does not compile in it.  Each case compiles a
# one-line file with the flags the build gives one of the library's own
# sources (compile_commands.json): the allowed include must build and the
# other must fail for want of the file.
# Usage: include_roots.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
[ -f "$build/compile_commands.json" ] || { echo "FAIL: no compile_commands.json in $build"; exit 1; }
exec python3 - "$build" <<'PYTHON'
import json, os, shlex, subprocess, sys, tempfile

build = sys.argv[1]
by_source = {c["file"]: c for c in json.load(open(os.path.join(build, "compile_commands.json")))}

# A source of the library, what it may include, and what it may not.
CASES = [
    ("core/search/depth_search.cpp", "search/depth_search.h", "refine/refined_search.h"),
    ("refine/refined_search.cpp", "refine/refined_search.h", "cli/exit_codes.h"),
    ("refine/refined_search.cpp", "search/depth_search.h", "usecases/outputs.h"),
    ("offsets/estimate_offsets.cpp", "offsets/estimate_offsets.h", "photo/photo_file.h"),
    ("photo/photo_file.cpp", "photo/photo_file.h", "usecases/outputs.h"),
    ("usecases/write_output.cpp", "photo/photo_support.h", "photo/photo_file.h"),
    ("usecases/write_output.cpp", "usecases/outputs.h", "app/form/form.h"),
    ("cli/run.cpp", "offsets/offset_support.h", "offsets/estimate_offsets.h"),
    ("cli/run.cpp", "usecases/write_output.h", "refine/refined_search.h"),
    ("cli/run.cpp", "cli/options.h", "offsets/pair_matches.h"),
]

def compiles(source, header):
    entry = next((c for f, c in by_source.items() if f.endswith("/" + source)), None)
    if entry is None:
        sys.exit(f"FAIL: {source} is not in compile_commands.json")
    # The library's own compile line, its source, output and dependency file left out.
    words, flags = shlex.split(entry["command"]), []
    skip = False
    for word in words:
        if skip or word in (entry["file"], "-c", "-MD"):
            skip = False
            continue
        if word in ("-o", "-MF", "-MT"):
            skip = True
            continue
        flags.append(word)
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "probe.cpp")
        with open(probe, "w") as out:
            out.write(f'#include "{header}"\n')
        done = subprocess.run([*flags, "-fsyntax-only", probe], cwd=entry["directory"], capture_output=True, text=True)
    return done.returncode == 0, done.stderr


failures = 0
for source, allowed, forbidden in CASES:
    ok, why = compiles(source, allowed)
    if not ok:
        failures += 1
        print(f"FAIL: {allowed} does not compile beside {source}:\n{why}")
    ok, why = compiles(source, forbidden)
    if ok or "No such file" not in why:
        failures += 1
        print(f"FAIL: {forbidden} compiles beside {source}" + ("" if ok else f":\n{why}"))
print("PASS" if failures == 0 else f"{failures} failures")
sys.exit(1 if failures else 0)
PYTHON
