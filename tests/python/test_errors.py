"""Bad input raises ValueError with the tools' words, a file that cannot be read OSError, and
nothing is written unless asked."""

import math
import re

import pytest

import korvelan

X = [0.0, 5.0, 10.0, 15.0]
V = [1.0, 2.0, 3.0, 2.0]


@pytest.mark.parametrize("x,v,words", [
    ([0.0, 5.0, 10.0], V, "x and v differ in length (3 and 4 points)"),
    ([0.0, math.nan, 10.0, 15.0], V, "point 2 holds a number that is not finite (x)"),
    (X, [1.0, 2.0, math.inf, 2.0], "point 3 holds a number that is not finite (V)"),
    (X, [1.0, 2.0, 1e39, 2.0], "point 3 holds a number out of range"),
    ([0.0, 5.0, 3.0, 15.0], V, "x turns back at point 3"),
    ([], [], "the profile holds no points"),
    (range(korvelan.MAX_POINTS + 1), range(korvelan.MAX_POINTS + 1),
     f"a profile holds at most {korvelan.MAX_POINTS} points"),
], ids=["lengths", "nan x", "inf V", "beyond single", "turns back", "empty", "too many"])
def test_a_profile_of_bad_arrays(x, v, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        korvelan.Profile(x, v)


def test_a_profile_of_arrays_is_made_as_a_data_file_is():
    falling = korvelan.Profile([15.0, 10.0, 5.0, 0.0], [2.0, 3.0, 2.0, 1.0])
    assert falling.reversed and list(falling.x) == [0.0, 5.0, 10.0, 15.0]
    assert list(falling.v) == [1.0, 2.0, 3.0, 2.0]
    far = korvelan.Profile([5800000.5, 5800010.5], [1.0, 0.1])
    assert far.x_offset == 5800000.5 and list(far.x) == [0.0, 10.0]
    assert far.v[1] == float.fromhex("0x1.99999ap-4")  # 0.1 as a single-precision real


@pytest.mark.parametrize("call,words", [
    (lambda p: korvelan.search(p, models=("sphere", "cube")),
     "--bodies: 'cube' is not a body (sphere, cylinder or sheet)"),
    (lambda p: korvelan.search(p, models=["sphere"] * 36),
     "--bodies: 36 bodies are more than the table holds (35)"),
    (lambda p: korvelan.search(p, seed=-1), "--seed needs a whole number from 0, not '-1'"),
    (lambda p: korvelan.search(p, mask=(0,)), "--mask: '0' is not a point number"),
    (lambda p: korvelan.search(p, mask=(400,)), "--mask 400: SPHERE.DAT's profile has 101"),
    (lambda p: korvelan.posterior(korvelan.search(p).model, samples=10),
     "--mcmc needs a number of samples from 1000 to 10000000, or auto, not '10'"),
    (lambda p: korvelan.refine(korvelan.Model(p)), "cannot refine: "),
    (lambda p: korvelan.forward([korvelan.Body("cube", 0, 1, 1)], p.x),
     "row 1: 'cube' is not a body (sphere, cylinder or sheet)"),
    (lambda p: korvelan.forward([korvelan.Body("sheet", 0, 1, 1, angle=30)], p.x),
     "row 1: the sheet's H is not known"),
    (lambda p: korvelan.forward([korvelan.Body("sphere", 0, 1, 1)], [0.0, math.nan]),
     "x[1] is not a finite number"),
], ids=["unknown model", "36 bodies", "seed", "mask 0", "mask beyond", "few samples",
        "no body", "forward: no body", "forward: no H", "forward: nan x"])
def test_bad_input_raises_the_tools_words(samples, tmp_path, monkeypatch, call, words):
    profile = korvelan.read_data(samples / "SPHERE.DAT")
    profile.name = "SPHERE.DAT"
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match=re.escape(words)):
        call(profile)
    assert list(tmp_path.iterdir()) == []  # nothing written


def test_files_that_cannot_be_read_or_written(samples, tmp_path):
    with pytest.raises(OSError, match="cannot open .*NONE.DAT: No such file or directory"):
        korvelan.read_data(tmp_path / "NONE.DAT")
    with pytest.raises(OSError, match="cannot open"):
        korvelan.read_model(tmp_path / "NONE.MOD")
    (tmp_path / "BAD.MOD").write_text("not a model\n")
    with pytest.raises(ValueError, match="The format of the file is not true for KORVELAN"):
        korvelan.read_model(tmp_path / "BAD.MOD")
    (tmp_path / "WORDS.DAT").write_text("1 2\nthree four\n")
    with pytest.raises(ValueError, match="line 2 does not hold numbers"):
        korvelan.read_data(tmp_path / "WORDS.DAT")
    with pytest.raises(ValueError, match="option '--columns'"):
        korvelan.read_data(samples / "SPHERE.DAT", columns="x")
    model = korvelan.Model(korvelan.read_data(samples / "SPHERE.DAT"))
    with pytest.raises(OSError, match="cannot write"):
        korvelan.write_model(model, tmp_path / "no" / "such" / "folder.MOD")
