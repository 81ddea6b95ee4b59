"""zorn_depth at parity with zorn-cli: every output the command line writes
has a writer here that makes the same bytes, the unknown offsets included,
and Ctrl-C stops a long search cleanly."""

import os
import signal
import subprocess
import threading

import numpy as np
import pytest

import zorn_depth
from conftest import SAMPLES, scene_dir

RADIUS = 3
FOCAL, BASELINE = 700.0, 0.16


def test_every_output_has_a_writer_and_an_option(cli):
    help_text = subprocess.run([str(cli), "--help"], capture_output=True, text=True, check=True).stdout
    table = zorn_depth._outputs()
    assert len(table) == 10
    for option, writer in table:
        assert callable(getattr(zorn_depth, writer, None)), writer
        assert f"--{option} " in help_text, option


def cli_outputs(out, refine):
    """Every output, each under its own name, as zorn-cli's options."""
    return [
        *(("--confidence", out / "cli-confidence.png") if refine else ()),
        *("--depth-map", out / "cli.bmp", "--3dbmp", out / "cli3d.bmp", "--depth-png16", out / "cli16.png"),
        *("--disparity-pfm", out / "cli.pfm", "--depth-view", out / "cli-view.png", "--colormap", "turbo"),
        *("--rgbd", out / "cli-rgbd.png", "--photo3d", out / "cli-photo", "--ply", out / "cli.ply"),
        *("--gdepth", out / "cli-gdepth.jpg", "--focal", str(FOCAL), "--baseline", str(BASELINE)),
    ]


def python_outputs(out, right, depth, offset_x, far, near, length, radius, confidence=None):
    if confidence is not None:
        zorn_depth.write_confidence(out / "py-confidence.png", confidence)
    zorn_depth.write_depth_map(out / "py.bmp", depth)
    zorn_depth.write_3dbmp(out / "py3d.bmp", right, depth, max_depth=length)
    zorn_depth.write_depth_png16(out / "py16.png", depth)
    zorn_depth.write_disparity_pfm(out / "py.pfm", offset_x)
    zorn_depth.write_depth_view(out / "py-view.png", depth, length, colormap="turbo", radius=radius)
    zorn_depth.write_rgbd(out / "py-rgbd.png", right, depth, length, radius=radius)
    zorn_depth.write_photo3d(out / "py-photo", right, depth, length, radius=radius)
    zorn_depth.write_ply(
        out / "py.ply", right, depth, radius=radius, focal=FOCAL, baseline=BASELINE, offset_x=offset_x
    )
    zorn_depth.write_gdepth(
        out / "py-gdepth.jpg", right, depth, length, far, near, focal=FOCAL, baseline=BASELINE, radius=radius
    )


SAME_FILES = [
    ("py.bmp", "cli.bmp"),
    ("py3d.bmp", "cli3d.bmp"),
    ("py16.png", "cli16.png"),
    ("py.pfm", "cli.pfm"),
    ("py-view.png", "cli-view.png"),
    ("py-rgbd.png", "cli-rgbd.png"),
    ("py-photo.jpg", "cli-photo.jpg"),
    ("py-photo_depth.jpg", "cli-photo_depth.jpg"),
    ("py.ply", "cli.ply"),
    ("py-gdepth.jpg", "cli-gdepth.jpg"),
]


def teddy():
    folder = scene_dir("teddy")
    return [folder / "left.bmp", folder / "right.bmp"], (14, 0), (53, 0)


def samples():
    return [SAMPLES / "left.bmp", SAMPLES / "right.bmp"], (2, 1), (16, 1)


@pytest.mark.parametrize("pair, refine", [(teddy, True), (teddy, False), (samples, True), (samples, False)])
def test_every_output_equals_the_command_line(cli, tmp_path, pair, refine):
    files, far, near = pair()
    search = ["--refine"] if refine else []
    command = [str(cli), "-q", "--far", "%d,%d" % far, "--near", "%d,%d" % near, *search]
    done = subprocess.run(
        [*command, *map(str, cli_outputs(tmp_path, refine)), *map(str, files)], capture_output=True
    )
    assert done.returncode == 0, done.stderr.decode()

    left, right, _ = zorn_depth.load_pair(*files)
    found = zorn_depth.search(left, right, far, near, radius=RADIUS, refine=refine, offsets=True, confidence=refine)
    depth, offset_x, confidence = found if refine else (*found, None)
    length = max(abs(near[0] - far[0]), abs(near[1] - far[1]))
    # Rows without depth are named only for the defined search's map.
    python_outputs(tmp_path, right, depth, offset_x, far, near, length, None if refine else RADIUS, confidence)
    if refine:
        assert (tmp_path / "py-confidence.png").read_bytes() == (tmp_path / "cli-confidence.png").read_bytes()
        assert confidence.dtype == np.uint16 and (confidence > 0).all()

    # The defined search leaves its border rows without an offset; the
    # refined one gives every row one.
    border = np.r_[0 : RADIUS + 1, -RADIUS:0]
    assert np.isfinite(offset_x[border]).all() if refine else np.isinf(offset_x[border]).all()
    assert np.isfinite(offset_x[RADIUS + 1 : -RADIUS]).any()
    for ours, theirs in SAME_FILES:
        assert (tmp_path / ours).read_bytes() == (tmp_path / theirs).read_bytes(), ours


def large_pair():
    """The largest frames with noise: the literal engine on one thread takes
    many rows' worth of work after the first one."""
    rng = np.random.default_rng(7)
    right = rng.integers(0, 256, size=(1536, 2048, 3), dtype=np.uint8)
    return np.roll(right, 3, axis=1), right


def test_ctrl_c_stops_a_long_search(tmp_path):
    left, right = large_pair()
    started_read, started_write = os.pipe()
    rows_seen = []

    def interrupt_once_started():
        os.read(started_read, 1)  # the first row's progress call
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=interrupt_once_started)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            zorn_depth.search(
                left,
                right,
                (0, 0),
                (40, 0),
                engine="literal",
                threads=1,
                progress=lambda done, rows: rows_seen.append((done, rows)) or os.write(started_write, b"r"),
            )
    finally:
        sender.join()
        os.close(started_read)
        os.close(started_write)
    done, rows = rows_seen[-1]
    assert done < rows - 1, "the search ran to its end"
    # Nothing is written by a search, and the next one starts afresh.
    assert not any(tmp_path.iterdir())
    small = zorn_depth.search(left[:40, :60].copy(), right[:40, :60].copy(), (0, 0), (5, 0))
    assert small.shape == (40, 60)


def test_unfilled_refined_search_equals_the_command_line(cli, tmp_path):
    files, far, near = teddy()
    pfm, depth_map = tmp_path / "cli.pfm", tmp_path / "cli.bmp"
    command = [str(cli), "-q", "--far", "%d,%d" % far, "--near", "%d,%d" % near, "--refine", "--fill", "none"]
    views = ["--depth-view", tmp_path / "cli-view.png", "--rgbd", tmp_path / "cli-rgbd.png"]
    views += ["--photo3d", tmp_path / "cli-photo", "--ply", tmp_path / "cli.ply", "--gdepth", tmp_path / "cli.jpg"]
    done = subprocess.run(
        [*command, "--disparity-pfm", pfm, "--depth-map", depth_map, *map(str, views), *map(str, files)]
    )
    assert done.returncode == 0

    left, right, _ = zorn_depth.load_pair(*files)
    depth, offset_x = zorn_depth.search(left, right, far, near, refine=True, fill="none")
    length = near[0] - far[0]
    zorn_depth.write_disparity_pfm(tmp_path / "py.pfm", offset_x)
    zorn_depth.write_depth_map(tmp_path / "py.bmp", depth)
    zorn_depth.write_depth_view(tmp_path / "py-view.png", depth, length, offset_x=offset_x)
    zorn_depth.write_rgbd(tmp_path / "py-rgbd.png", right, depth, length, offset_x=offset_x)
    zorn_depth.write_photo3d(tmp_path / "py-photo", right, depth, length, offset_x=offset_x)
    zorn_depth.write_ply(tmp_path / "py.ply", right, depth, offset_x=offset_x)
    zorn_depth.write_gdepth(tmp_path / "py.jpg", right, depth, length, far, near, offset_x=offset_x)
    assert (tmp_path / "py.pfm").read_bytes() == pfm.read_bytes()
    assert (tmp_path / "py.bmp").read_bytes() == depth_map.read_bytes()
    same = [("py-view.png", "cli-view.png"), ("py-rgbd.png", "cli-rgbd.png"), ("py.ply", "cli.ply")]
    same += [("py-photo_depth.jpg", "cli-photo_depth.jpg"), ("py.jpg", "cli.jpg")]
    for ours, theirs in same:
        assert (tmp_path / ours).read_bytes() == (tmp_path / theirs).read_bytes(), ours
    # Without the offsets the writers know of no pixel without depth.
    zorn_depth.write_depth_view(tmp_path / "py-view-filled.png", depth, length)
    assert (tmp_path / "py-view-filled.png").read_bytes() != (tmp_path / "py-view.png").read_bytes()
    # The columns whose every candidate lies beyond the left frame have no
    # depth (the search looks one offset beyond either end of the area).
    assert np.isinf(offset_x[:, -(far[0] - 1) :]).all()
    filled = zorn_depth.search(left, right, far, near, refine=True)[1]
    assert np.isfinite(filled).all() and np.isinf(offset_x).sum() > 0


@pytest.mark.parametrize("fill, refine", [("none", False), ("nothing", True)])
def test_fill_is_refused_where_it_means_nothing(fill, refine):
    left, right, _ = zorn_depth.load_pair(*teddy()[0])
    with pytest.raises(ValueError, match="fill: "):
        zorn_depth.search(left, right, (14, 0), (53, 0), refine=refine, fill=fill)


def test_planes_equal_the_command_line(cli, tmp_path):
    files, far, near = teddy()
    pfm = tmp_path / "cli.pfm"
    command = [str(cli), "-q", "--far", "%d,%d" % far, "--near", "%d,%d" % near, "--refine", "--planes"]
    assert subprocess.run([*command, "--disparity-pfm", str(pfm), *map(str, files)]).returncode == 0
    left, right, _ = zorn_depth.load_pair(*files)
    _, offset_x = zorn_depth.search(left, right, far, near, refine=True, planes=True)
    zorn_depth.write_disparity_pfm(tmp_path / "py.pfm", offset_x)
    assert (tmp_path / "py.pfm").read_bytes() == pfm.read_bytes()
    _, without = zorn_depth.search(left, right, far, near, refine=True)
    assert (np.abs(offset_x - without) > 1).sum() > 100
    with pytest.raises(ValueError, match="planes: "):
        zorn_depth.search(left, right, far, near, planes=True)
