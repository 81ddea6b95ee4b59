"""zorn_depth against zorn-cli: the same pairs give the same depths and the
same files byte for byte; arrays of any layout give what their contiguous
copies give; what zorn-cli refuses, the module refuses with the same words."""

import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

import zorn_depth
from conftest import SAMPLES, scene_dir

RADIUS = 3


def textured_pair(height=60, width=90, shift=5, seed=1):
    """A random texture and the same texture moved `shift` pixels to the right:
    every pixel's offset is (shift, 0)."""
    rng = np.random.default_rng(seed)
    right = rng.integers(0, 256, size=(height, width + shift, 3), dtype=np.uint8)
    left = np.roll(right, shift, axis=1)
    return left[:, shift:].copy(), right[:, shift:].copy()


def read_png16(path):
    """A 16-bit grey PNG's values; this Pillow calls the mode I, newer ones I;16."""
    data = path.read_bytes()
    assert data[24:26] == bytes([16, 0]), "not 16-bit grey"  # IHDR: bit depth, colour type
    with Image.open(path) as png:
        assert png.mode in ("I", "I;16")
        return np.asarray(png).astype(np.int32)


# ---- The same pairs as zorn-cli --------------------------------------------


def sample_pair(tmp_path):
    return [SAMPLES / "left.bmp", SAMPLES / "right.bmp"], (2, 1), (16, 1)


def jpeg_pair(tmp_path):
    """The samples as JPEG photographs, read by Qt's decoder on both sides."""
    files = []
    for side in ("left", "right"):
        path = tmp_path / f"{side}.jpg"
        Image.open(SAMPLES / f"{side}.bmp").save(path, quality=90)
        files.append(path)
    return files, (2, 1), (16, 1)


def teddy_pair(tmp_path):
    folder = scene_dir("teddy")
    return [folder / "left.bmp", folder / "right.bmp"], (14, 0), (53, 0)


def mpo_like_pair(tmp_path):
    """One PNG holding both views side by side, split as --split parallel does."""
    left = Image.open(SAMPLES / "left.bmp")
    right = Image.open(SAMPLES / "right.bmp")
    both = Image.new("RGB", (left.width * 2, left.height))
    both.paste(left, (0, 0))
    both.paste(right, (left.width, 0))
    path = tmp_path / "pair.png"
    both.save(path)
    return [path], (2, 1), (16, 1)


PAIRS = {"samples": sample_pair, "jpeg": jpeg_pair, "teddy": teddy_pair, "split": mpo_like_pair}


def run_cli(cli, files, far, near, out, extra=()):
    command = [str(cli), "-q", "--far", "%d,%d" % far, "--near", "%d,%d" % near, *extra]
    command += ["--depth-map", str(out / "cli.bmp"), "--3dbmp", str(out / "cli3d.bmp")]
    command += ["--depth-png16", str(out / "cli.png"), *map(str, files)]
    done = subprocess.run(command, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


# The literal engine on the real pair would only repeat what the engine tests hold.
ENGINES = [(name, "fast") for name in PAIRS] + [(name, "literal") for name in PAIRS if name != "teddy"]


@pytest.mark.parametrize("name, engine", ENGINES)
def test_depths_and_files_equal_the_command_line(cli, tmp_path, name, engine):
    files, far, near = PAIRS[name](tmp_path)
    split = ["--split", "parallel"] if len(files) == 1 else []
    run_cli(cli, files, far, near, tmp_path, ["--engine", engine, *split])

    left, right, notices = zorn_depth.load_pair(*files, split="parallel" if split else None)
    assert notices == []
    depth = zorn_depth.search(left, right, far, near, radius=RADIUS, engine=engine)

    assert read_png16(tmp_path / "cli.png").tolist() == depth.tolist()

    length = max(abs(near[0] - far[0]), abs(near[1] - far[1]))
    zorn_depth.write_depth_map(tmp_path / "py.bmp", depth)
    zorn_depth.write_3dbmp(tmp_path / "py3d.bmp", right, depth, max_depth=length)
    zorn_depth.write_depth_png16(tmp_path / "py.png", depth)
    for ours, theirs in [("py.bmp", "cli.bmp"), ("py3d.bmp", "cli3d.bmp"), ("py.png", "cli.png")]:
        assert (tmp_path / ours).read_bytes() == (tmp_path / theirs).read_bytes(), ours


@pytest.mark.parametrize("width", [160, 97, 640])
def test_resized_files_equal_the_command_line(cli, tmp_path, width):
    files, far, near = sample_pair(tmp_path)
    run_cli(cli, files, far, near, tmp_path, ["--width", str(width), "--max-depth", "9"])
    left, right, _ = zorn_depth.load_pair(*files)
    depth = zorn_depth.search(left, right, far, near)
    zorn_depth.write_depth_map(tmp_path / "py.bmp", depth, width=width)
    zorn_depth.write_3dbmp(tmp_path / "py3d.bmp", right, depth, width=width, max_depth=9)
    assert (tmp_path / "py.bmp").read_bytes() == (tmp_path / "cli.bmp").read_bytes()
    assert (tmp_path / "py3d.bmp").read_bytes() == (tmp_path / "cli3d.bmp").read_bytes()


# ---- Loading -----------------------------------------------------------------


def test_load_pair_gives_rgb_top_row_first(tmp_path):
    left, right = textured_pair()
    Image.fromarray(left).save(tmp_path / "l.png")
    Image.fromarray(right).save(tmp_path / "r.png")
    got_left, got_right, _ = zorn_depth.load_pair(str(tmp_path / "l.png"), tmp_path / "r.png")
    assert got_left.dtype == np.uint8 and got_left.flags.c_contiguous
    assert np.array_equal(got_left, left) and np.array_equal(got_right, right)
    bgr_left, _, _ = zorn_depth.load_pair(bytes(tmp_path / "l.png"), tmp_path / "r.png", bgr=True)
    assert np.array_equal(bgr_left, left[..., ::-1])


@pytest.mark.parametrize("split, first, second", [("parallel", 0, 1), ("cross", 1, 0)])
def test_one_file_split_in_halves(tmp_path, split, first, second):
    halves = textured_pair(width=64)
    Image.fromarray(np.concatenate(halves, axis=1)).save(tmp_path / "pair.png")
    left, right, _ = zorn_depth.load_pair(tmp_path / "pair.png", split=split)
    assert np.array_equal(left, halves[first]) and np.array_equal(right, halves[second])


def test_large_photograph_is_scaled_with_a_notice(tmp_path):
    big = np.zeros((1600, 2400, 3), np.uint8)
    Image.fromarray(big).save(tmp_path / "l.jpg")
    Image.fromarray(big).save(tmp_path / "r.jpg")
    left, _, notices = zorn_depth.load_pair(tmp_path / "l.jpg", tmp_path / "r.jpg")
    assert left.shape[1] <= 2048 and left.shape[0] <= 1536
    assert len(notices) == 2 and all("уменьшен" in n for n in notices)
    with pytest.raises(OSError, match="больше наибольшего"):
        zorn_depth.load_pair(tmp_path / "l.jpg", tmp_path / "r.jpg", fit=False)


def not_a_picture(folder):
    (folder / "t.bmp").write_text("не картинка")
    return folder / "t.bmp", folder / "t.bmp"


@pytest.mark.parametrize(
    "make, split, words",
    [
        (not_a_picture, None, "не файл BMP"),
        (lambda d: (d / "missing.bmp", None), None, "Не удалось загрузить «"),
        (lambda d: (SAMPLES / "left.bmp", None), None, "split='parallel'"),
        (lambda d: (SAMPLES / "left.bmp", SAMPLES / "right.bmp"), "cross", "Не удалось загрузить"),
    ],
)
def test_refused_files_raise_os_error_in_russian(tmp_path, make, split, words):
    left, right = make(tmp_path)
    with pytest.raises(OSError, match=words):
        zorn_depth.load_pair(left, right, split=split)


# ---- Arrays of any layout ----------------------------------------------------

VIEWS = {
    "flipped twice": lambda a: np.ascontiguousarray(a[::-1, ::-1])[::-1, ::-1],
    "fortran order": np.asfortranarray,
    "every other column of a wider array": lambda a: np.repeat(a, 2, axis=1)[:, ::2],
    "channels reversed in place": lambda a: np.ascontiguousarray(a[..., ::-1])[..., ::-1],
    "transposed copy transposed back": lambda a: np.ascontiguousarray(a.transpose(1, 0, 2)).transpose(1, 0, 2),
}


@pytest.mark.parametrize("view", VIEWS)
def test_views_search_as_their_contiguous_copies(view):
    left, right = textured_pair()
    expected = zorn_depth.search(left, right, (2, 0), (9, 0), threads=1)
    l, r = VIEWS[view](left), VIEWS[view](right)
    assert np.array_equal(l, left) and not (l.flags.c_contiguous and r.flags.c_contiguous)
    assert np.array_equal(zorn_depth.search(l, r, (2, 0), (9, 0), threads=1), expected)


def test_bgr_flag_reads_opencv_order(tmp_path):
    left, right = textured_pair(seed=3)
    expected = zorn_depth.search(left, right, (2, 0), (9, 0))
    assert np.array_equal(zorn_depth.search(left[..., ::-1], right[..., ::-1], (2, 0), (9, 0), bgr=True), expected)
    # The matching weighs red and blue alike, so the order shows in the 3Dbmp's picture.
    zorn_depth.write_3dbmp(tmp_path / "rgb.bmp", right, expected)
    zorn_depth.write_3dbmp(tmp_path / "bgr.bmp", np.ascontiguousarray(right[..., ::-1]), expected, bgr=True)
    zorn_depth.write_3dbmp(tmp_path / "wrong.bmp", np.ascontiguousarray(right[..., ::-1]), expected)
    assert (tmp_path / "rgb.bmp").read_bytes() == (tmp_path / "bgr.bmp").read_bytes()
    assert (tmp_path / "rgb.bmp").read_bytes() != (tmp_path / "wrong.bmp").read_bytes()


def test_search_finds_a_known_shift_and_leaves_the_edge_rows_zero():
    left, right = textured_pair(shift=5)
    depth = zorn_depth.search(left, right, (2, 0), (9, 0), radius=RADIUS)
    assert depth.dtype == np.int32 and depth.shape == left.shape[:2]
    inner = depth[RADIUS + 1 : -RADIUS, 12:-12]
    assert np.all(inner == 3)
    assert not depth[: RADIUS + 1].any() and not depth[-RADIUS:].any()


def test_refined_search_gives_fitted_offsets():
    left, right = textured_pair(shift=5, seed=4)
    depth, offset_x = zorn_depth.search(left, right, (2, 0), (9, 0), refine=True, threads=1)
    assert offset_x.dtype == np.float32 and offset_x.shape == depth.shape
    rows = slice(RADIUS + 1, -RADIUS)
    known = np.isfinite(offset_x[rows])
    assert known.any()
    assert np.all(np.abs(offset_x[rows][known] - (2 + depth[rows][known])) <= 0.5)
    assert np.median(offset_x[rows][known]) == pytest.approx(5, abs=0.25)


# ---- Refusals ----------------------------------------------------------------

GOOD = textured_pair()

REFUSED = {
    "area too long": (dict(far=(0, 0), near=(149, 0)), "Максимальное смещение превысило 149 точек"),
    "empty area": (dict(far=(3, 1), near=(3, 1)), "область поиска пуста"),
    "radius": (dict(radius=21), "Радиус окна должен быть от 0 до 20"),
    "engine": (dict(engine="slow"), "engine: неизвестный движок «slow», есть fast и literal"),
    "threads": (dict(threads=0), r"threads: значение 0 вне допустимых пределов 1\.\.256"),
    "float frames": (dict(left=GOOD[0].astype(np.float32)), "«left»: ожидается тип uint8"),
    "16-bit frames": (dict(right=GOOD[1].astype(np.uint16)), "«right»: ожидается тип uint8"),
    "grey frame": (dict(left=GOOD[0][..., 0]), r"ожидается форма \(высота, ширина, 3\)"),
    "four channels": (dict(left=np.dstack([GOOD[0], GOOD[0][..., :1]])), "ожидается форма"),
    "list": (dict(left=GOOD[0].tolist()), "ожидается массив numpy, а передан list"),
    "sizes differ": (dict(right=GOOD[1][:-1]), "размер правого кадра 90 × 59 не совпадает"),
    "too large": (dict(left=np.zeros((1537, 8, 3), np.uint8)), "больше наибольшего принимаемого 2048 × 1536"),
    "empty": (dict(left=np.zeros((0, 8, 3), np.uint8)), "пустой кадр"),
}


@pytest.mark.parametrize("case", REFUSED)
def test_refusals_raise_value_error_in_russian(case):
    changes, words = REFUSED[case]
    arguments = dict(left=GOOD[0], right=GOOD[1], far=(2, 0), near=(9, 0)) | changes
    with pytest.raises(ValueError, match=words):
        zorn_depth.search(**arguments)


def test_offsets_not_found_raise_the_notice():
    grey = np.full((80, 80, 3), 128, np.uint8)
    with pytest.raises(ValueError, match="Смещения не найдены"):
        zorn_depth.estimate_offsets(grey, grey)


def test_offsets_of_teddy_hold_its_true_range():
    folder = scene_dir("teddy")
    left, right, _ = zorn_depth.load_pair(folder / "left.bmp", folder / "right.bmp")
    for align in (False, True):
        found = zorn_depth.estimate_offsets(left, right, align=align)
        assert found.far[0] <= 15 and found.near[0] >= 40 and found.far[1] == found.near[1] == 0
        assert found.matches >= 12 and found.notice
        assert (found.aligned_left is not None) == found.aligned


# ---- Writers -------------------------------------------------------------------


def test_writers_take_any_integer_depths(tmp_path):
    depth = np.arange(60 * 90, dtype=np.int32).reshape(60, 90) % 40
    zorn_depth.write_depth_map(tmp_path / "a.bmp", depth)
    zorn_depth.write_depth_map(tmp_path / "b.bmp", depth.astype(np.uint8)[::-1][::-1])
    assert (tmp_path / "a.bmp").read_bytes() == (tmp_path / "b.bmp").read_bytes()
    zorn_depth.write_depth_png16(tmp_path / "c.png", depth.T.copy().T)
    assert np.array_equal(read_png16(tmp_path / "c.png"), depth)


@pytest.mark.parametrize(
    "write, error, words",
    [
        (lambda p, d: zorn_depth.write_depth_map(p / "no" / "d.bmp", d), OSError, "Не удалось сохранить"),
        (lambda p, d: zorn_depth.write_depth_png16(p / "no" / "d.png", d), OSError, "Не удалось сохранить"),
        (lambda p, d: zorn_depth.write_depth_map(p / "d.bmp", d.astype(float)), ValueError, "целочисленный"),
        (lambda p, d: zorn_depth.write_depth_map(p / "d.bmp", d, width=0), ValueError, "width: "),
        (lambda p, d: zorn_depth.write_3dbmp(p / "d.bmp", GOOD[1][:5], d), ValueError, "не совпадает"),
        (lambda p, d: zorn_depth.write_3dbmp(p / "d.bmp", GOOD[1], d, max_depth=256), ValueError, "max_depth"),
    ],
)
def test_writer_refusals(tmp_path, write, error, words):
    with pytest.raises(error, match=words):
        write(tmp_path, np.zeros(GOOD[0].shape[:2], np.int32))
    assert list(tmp_path.rglob("*")) == []


# ---- Files for viewing and other programs ------------------------------------


@pytest.mark.parametrize("colormap", ["grey", "turbo", "viridis"])
def test_viewing_files_equal_the_command_line(cli, tmp_path, colormap):
    files, far, near = sample_pair(tmp_path)
    command = [str(cli), "-q", "--far", "%d,%d" % far, "--near", "%d,%d" % near, "--radius", "3"]
    command += ["--depth-view", str(tmp_path / "cli-view.png"), "--colormap", colormap]
    command += ["--rgbd", str(tmp_path / "cli-rgbd.png"), "--ply", str(tmp_path / "cli.ply")]
    command += ["--relief-scale", "0.5", *map(str, files)]
    done = subprocess.run(command, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    left, right, _ = zorn_depth.load_pair(*files)
    depth = zorn_depth.search(left, right, far, near, radius=3)
    length = 14  # the distance of the near offset from the far one
    zorn_depth.write_depth_view(tmp_path / "py-view.png", depth, length, colormap=colormap, radius=3)
    zorn_depth.write_rgbd(tmp_path / "py-rgbd.png", right, depth, length, radius=3)
    zorn_depth.write_ply(tmp_path / "py.ply", right, depth, relief_scale=0.5, radius=3)
    for ours, theirs in [("py-view.png", "cli-view.png"), ("py-rgbd.png", "cli-rgbd.png"), ("py.ply", "cli.ply")]:
        assert (tmp_path / ours).read_bytes() == (tmp_path / theirs).read_bytes(), ours


@pytest.mark.parametrize(
    "write, error, words",
    [
        (lambda p, d: zorn_depth.write_depth_view(p / "v.png", d, 9, colormap="jet"), ValueError, "colormap"),
        (lambda p, d: zorn_depth.write_depth_view(p / "v.png", d, -1), ValueError, "length"),
        (lambda p, d: zorn_depth.write_depth_view(p / "v.png", d, 9, radius=99), ValueError, "radius"),
        (lambda p, d: zorn_depth.write_depth_view(p / "no" / "v.png", d, 9), OSError, "Не удалось сохранить"),
        (lambda p, d: zorn_depth.write_ply(p / "c.ply", GOOD[1], d, relief_scale=0), ValueError, "relief_scale"),
        (lambda p, d: zorn_depth.write_rgbd(p / "r.png", GOOD[1][:5], d, 9), ValueError, "не совпадает"),
        (lambda p, d: zorn_depth.write_ply(p / "c.ply", GOOD[1], d, focal=7.0, baseline=1.0), ValueError, "offset_x"),
        (
            lambda p, d: zorn_depth.write_depth_view(p / "v.png", d, 9, offset_x=np.zeros((2, 2), np.float32)),
            ValueError,
            "offset_x",
        ),
    ],
)
def test_viewing_writers_refuse(tmp_path, write, error, words):
    depth = np.zeros(GOOD[1].shape[:2], dtype=np.int32)
    with pytest.raises(error, match=words):
        write(tmp_path, depth)
    assert not any(tmp_path.iterdir())
