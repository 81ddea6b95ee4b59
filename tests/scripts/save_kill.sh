#!/usr/bin/env bash
# zorn-cli killed with SIGKILL at 25 moments spread over a large save (a
# 2048-wide 3Dbmp, 12 MB): each time the target must be the earlier file or
# the complete new one, byte for byte and with its mode kept, and nothing
# else may be left in the folder but a hidden temporary file, which the next
# save then removes.
# Usage: save_kill.sh BUILD_DIR SOURCE_DIR
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$1/cli/zorn-cli" "$2/samples" "$work" <<'EOF'
import os, re, signal, subprocess, sys, time

cli, samples, work = sys.argv[1:]
target = os.path.join(work, "d.bmp")
args = [cli, "--quiet", "--far", "2,1", "--near", "16,1", "--width", "2048", "--3dbmp", target,
        os.path.join(samples, "left.bmp"), os.path.join(samples, "right.bmp")]
earlier = b"the earlier file, kept until the new one is complete\n"
hidden = re.compile(r"^\.d\.bmp\.[A-Za-z0-9]{6}\.part$")
moments = 25
failures = []


def writing(pid):
    """True while the process has a file of the work folder open."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(work + "/"):
                return True
        except OSError:
            pass
    return False


def run(after_start, kill_at=None):
    """Saves over the earlier file.  The save is the first open file of the
    work folder seen after `after_start` seconds (before it, only the
    command's early probe of the folder); kills the process `kill_at`
    seconds after that.  Returns the save's start and end from the process's
    start, and whether the kill came before the end."""
    with open(target, "wb") as f:
        f.write(earlier)
    os.chmod(target, 0o640)
    start = time.monotonic()
    p = subprocess.Popen(args, stderr=subprocess.DEVNULL)
    opened = None
    while p.poll() is None:
        now = time.monotonic() - start
        if opened is None and now >= after_start and writing(p.pid):
            opened = now
        if opened is not None and kill_at is not None and now >= opened + kill_at:
            p.send_signal(signal.SIGKILL)
            p.wait()
            return opened, now, True
        time.sleep(0.0002)
    if p.returncode != 0:
        failures.append(f"an unkilled save failed with exit {p.returncode}")
    return opened, time.monotonic() - start, False


def leftovers():
    names = sorted(os.listdir(work))
    stray = [n for n in names if n != "d.bmp" and not hidden.match(n)]
    if stray:
        failures.append(f"left beside the target: {stray}")
    return [n for n in names if hidden.match(n)]


# Calibration: unkilled saves give the new file and the save's span.
spans = []
reference = None
for _ in range(3):
    opened, ended, _ = run(0)
    data = open(target, "rb").read()
    if reference is not None and data != reference:
        failures.append("two unkilled saves wrote different files")
    reference = data
    spans.append((opened or 0, ended))
    leftovers()
if len(reference) != 54 + 6144 * 1536 + 10 + 2048 * 1536:
    failures.append(f"the new file has {len(reference)} bytes")
save_start = min(s for s, _ in spans)
save_length = min(e - s for s, e in spans)

outcomes = {"earlier": 0, "new": 0, "hidden file left": 0, "finished first": 0}
previous = []
for i in range(moments):
    _, _, killed = run(save_start / 2, (i + 0.5) / moments * save_length)
    if not killed:
        outcomes["finished first"] += 1
    data = open(target, "rb").read()
    if data == earlier:
        outcomes["earlier"] += 1
    elif data == reference:
        outcomes["new"] += 1
        if os.stat(target).st_mode & 0o7777 != 0o640:
            failures.append(f"moment {i}: the new file lost the mode 640")
    else:
        failures.append(f"moment {i}: the target is neither file ({len(data)} bytes)")
    left = leftovers()
    if set(previous) & set(left):
        failures.append(f"moment {i}: the save did not remove the stale {previous}")
    if left:
        outcomes["hidden file left"] += 1
    previous = left

run(0)
if leftovers():
    failures.append(f"a complete save left {previous}")
if open(target, "rb").read() != reference:
    failures.append("the last, unkilled save did not write the new file")

print(f"save of {len(reference)} bytes, about {save_length * 1000:.0f} ms from its file's opening to the end;",
      f"{moments} kills:", ", ".join(f"{v} {k}" for k, v in outcomes.items()))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
EOF
