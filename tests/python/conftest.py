"""Where the tests find zorn-cli, the samples and the real stereo pairs.

CTest passes every path in the environment; run by hand from the source
folder, the defaults are the build folder's.
"""

import os
import pathlib

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CLI = pathlib.Path(os.environ.get("ZORN_CLI", SOURCE / "build" / "cli" / "zorn-cli"))
SAMPLES = pathlib.Path(os.environ.get("ZORN_SAMPLES_DIR", SOURCE / "samples"))
STEREO = pathlib.Path(os.environ.get("ZORN_STEREO_DIR", SOURCE.parent / "shared" / "testdata" / "stereo"))


def scene_dir(name):
    """A real pair's folder, or a skip when the pairs are not beside the clone."""
    folder = STEREO / name
    if not (folder / "left.bmp").is_file() or not (folder / "right.bmp").is_file():
        pytest.skip(f"no stereo pair {name} in {STEREO}")
    return folder


@pytest.fixture(scope="session")
def cli():
    if not CLI.is_file():
        pytest.skip(f"no zorn-cli at {CLI}")
    return CLI
