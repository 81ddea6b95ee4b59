"""Where the tests find zorn-cli, the samples and the real stereo pairs.

CTest passes every path in the environment; run by hand from the source
folder, the defaults are the build folder's.  Where something is missing the
tests that need it are skipped, unless ZORN_REQUIRE_ALL is set (as the
configure of tools/test sets it): then they fail.
"""

import os
import pathlib

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CLI = pathlib.Path(os.environ.get("ZORN_CLI", SOURCE / "build" / "cli" / "zorn-cli"))
SAMPLES = pathlib.Path(os.environ.get("ZORN_SAMPLES_DIR", SOURCE / "samples"))
STEREO = pathlib.Path(os.environ.get("ZORN_STEREO_DIR", SOURCE.parent / "shared" / "testdata" / "stereo"))
REQUIRE_ALL = os.environ.get("ZORN_REQUIRE_ALL") == "1"


def missing(reason):
    """Skips the test, or fails it where nothing may be missing."""
    if REQUIRE_ALL:
        pytest.fail(reason)
    pytest.skip(reason)


def scene_dir(name):
    """A real pair's folder, or a skip when the pairs are not beside the clone."""
    folder = STEREO / name
    if not (folder / "left.bmp").is_file() or not (folder / "right.bmp").is_file():
        missing(f"no stereo pair {name} in {STEREO}")
    return folder


@pytest.fixture(scope="session")
def cli():
    if not CLI.is_file():
        missing(f"no zorn-cli at {CLI}")
    return CLI


# Exit code of a run that passed but skipped tests, which CTest counts as skipped.
SKIPPED_EXIT_CODE = 77


def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    if exitstatus == 0 and reporter is not None and reporter.stats.get("skipped"):
        session.exitstatus = SKIPPED_EXIT_CODE
