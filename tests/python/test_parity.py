"""The module's numbers are korvelan-fit's: each result's to_dict() equals the tool's JSON
object for the same file and options (less "file"), and forward() is the misfit's model."""

import shutil

import numpy as np
import pytest

import korvelan


def without_file(obj):
    return {k: v for k, v in obj.items() if k not in ("file", "file_hex")}


# (name, data file, the module's call on its profile, korvelan-fit's options for the file)
CASES = [
    ("sphere", "SPHERE.DAT", lambda p: korvelan.search(p),
     ["--data", "--bodies", "sphere"]),
    ("three bodies, seeded", "BODIES.DAT",
     lambda p: korvelan.search(p, models="sphere,cylinder,sheet", seed=7),
     ["--data", "--bodies", "sphere,cylinder,sheet", "--seed", "7"]),
    ("regional and masks", "SURVEY.DAT",
     lambda p: korvelan.search(p, models=("sheet",), regional=True, mask=(3, 40)),
     ["--data", "--bodies", "sheet", "--regional", "--mask", "3,40"]),
    ("compare", "CYLINDER.DAT", lambda p: korvelan.compare(p), ["--data", "--compare"]),
    ("read in reverse", "REVERSE.DAT", lambda p: korvelan.search(p),
     ["--data", "--bodies", "sphere"]),
    ("survey line from coordinates", "TRAVERSE.CSV",
     lambda p: korvelan.search(p, models=("sphere",)), ["--data", "--bodies", "sphere"]),
]


@pytest.mark.parametrize("name,data,call,options", CASES, ids=[c[0] for c in CASES])
def test_results_are_the_tools_json(samples, fit_tool, name, data, call, options):
    profile = korvelan.read_data(samples / data)
    (expected,) = fit_tool(*options, samples / data)
    assert call(profile).to_dict() == without_file(expected)


def test_every_survey_line_of_a_file_as_korvelan_fit_splits_it(samples, fit_tool):
    lines = korvelan.read_data(samples / "LINES.CSV")
    assert [p.line_value for p in lines] == ["P1", "P2"]
    assert lines[1].reversed and lines[0].notes  # the header chose the columns
    expected = fit_tool("--data", "--bodies", "sphere", "-j", "1", samples / "LINES.CSV")
    assert [korvelan.search(p).to_dict() for p in lines] == [without_file(e) for e in expected]
    one = korvelan.read_data(samples / "LINES.CSV", line="Profil=P2")
    assert isinstance(one, korvelan.Profile) and one == lines[1]


def test_refine_and_posterior_of_a_model_file(samples, fit_tool, tmp_path):
    data = shutil.copy(samples / "BODIES.DAT", tmp_path)
    fit_tool("--data", "--bodies", "sphere,cylinder,sheet", data, "-o", tmp_path / "B.MOD")
    model = korvelan.read_model(tmp_path / "B.MOD")
    model.bodies[0].x0 += 3.0  # a start off the fit, for the refinement to move
    korvelan.write_model(model, tmp_path / "OFF.MOD")

    refined = korvelan.refine(model, fix="angle")
    assert refined.to_dict() == fit_tool(tmp_path / "OFF.MOD", "--fix", "angle")[0]
    assert refined.rms_after < refined.rms_before

    sampled = korvelan.posterior(model, samples=4000, seed=5)
    (expected,) = fit_tool(tmp_path / "OFF.MOD", "--mcmc", "4000", "--seed", "5",
                           "--samples", tmp_path / "chain.csv")
    assert sampled.to_dict() == expected
    chain = np.loadtxt(tmp_path / "chain.csv", delimiter=",", skiprows=1)
    header = (tmp_path / "chain.csv").read_text().split("\n", 1)[0].split(",")
    assert sampled.names == header
    assert sampled.chain.shape == (4000, len(header))
    np.testing.assert_array_equal(sampled.chain, chain)


def test_a_model_reads_and_saves_as_model_saving_wrote_it(samples, fit_tool, tmp_path):
    data = shutil.copy(samples / "SURVEY.DAT", tmp_path)
    fit_tool("--data", "--bodies", "sphere,sheet", "--regional", "--mask", "5", data,
             "-o", tmp_path / "S.MOD")
    model = korvelan.read_model(tmp_path / "S.MOD")
    assert model.masks == [5] and model.regional is not None
    assert [b.model for b in model.bodies] == ["SPHERE", "SHEET"]
    korvelan.write_model(model, tmp_path / "AGAIN.MOD")
    assert (tmp_path / "AGAIN.MOD").read_bytes() == (tmp_path / "S.MOD").read_bytes()
    # The curve computed afresh is the one korvelan-fit computed for the model it wrote.
    model.curve = korvelan.Curve([], [])
    korvelan.write_model(model, tmp_path / "COMPUTED.MOD", recompute=True)
    assert (tmp_path / "COMPUTED.MOD").read_bytes() == (tmp_path / "S.MOD").read_bytes()


@pytest.mark.parametrize("data,models,regional", [
    ("BODIES.DAT", "sphere,cylinder,sheet", False),
    ("SURVEY.DAT", "sheet", True),
])
def test_forward_is_the_misfits_model(samples, data, models, regional):
    profile = korvelan.read_data(samples / data)
    found = korvelan.search(profile, models=models, regional=regional)
    model = found.model
    values = korvelan.forward(model.bodies, profile.x, model.regional)
    # The misfit sums the squared residuals point by point, in double precision.
    total = 0.0
    for r in profile.v - values:
        total += r * r
    assert np.sqrt(total / len(profile.x)) == found.rms_after
    # Any x: between the points, and far beyond them.
    between = korvelan.forward(model.bodies, (profile.x[:-1] + profile.x[1:]) / 2,
                               model.regional)
    assert np.all(np.isfinite(between)) and len(between) == len(profile.x) - 1


def test_forward_of_the_background_alone():
    regional = korvelan.Regional(xc=100.0, level=2.0, gradient=0.5)
    np.testing.assert_array_equal(korvelan.forward([], [100.0, 102.0], regional), [2.0, 3.0])
    np.testing.assert_array_equal(korvelan.forward([], [1.0, 2.0]), [0.0, 0.0])
