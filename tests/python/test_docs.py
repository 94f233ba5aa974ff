"""The manual's worked example (docs/python.md) runs as it stands and prints what it shows."""

import doctest
import shutil
from pathlib import Path

import pytest

MANUAL = Path(__file__).parents[2] / "docs" / "python.md"


def test_the_worked_example_prints_what_the_manual_shows(samples, tmp_path, monkeypatch):
    pytest.importorskip("matplotlib")
    pytest.importorskip("distributed")
    for f in samples.iterdir():
        shutil.copy(f, tmp_path)
    monkeypatch.chdir(tmp_path)
    failed, attempted = doctest.testfile(str(MANUAL), module_relative=False, report=True,
                                         optionflags=doctest.ELLIPSIS)
    assert attempted > 0 and failed == 0
    assert (tmp_path / "band.png").stat().st_size > 0
