"""KORVELAN from Python: self-potential profiles, their bodies and korvelan-fit's work.

The functions do what the companion tools do, with the same code and the same numbers:

    read_data(path)            a data file as File input reads it      -> Profile (or a list)
    read_model(path)           a model file as Model input reads it    -> Model
    write_model(model, path)   written as Model saving writes it
    forward(bodies, x)         the misfit's model at any x             -> numpy array
    refine(model)              korvelan-fit MODEL.MOD                   -> Result
    search(profile)            korvelan-fit --data --bodies LIST        -> Result
    compare(profile)           korvelan-fit --data --compare            -> Result
    posterior(model)           korvelan-fit MODEL.MOD --mcmc N          -> Result

A Result is a dict whose keys are those of korvelan-fit --json's object for the same input and
options (without "file"), readable as attributes (result.rms_after); result.to_dict() is that
object as json.loads gives it, result.model the model found. Bad input raises ValueError, a
file that cannot be read or written OSError, each with the tools' words. The long calls let go
of the GIL, so threads run them side by side; every object pickles, so a Dask cluster (or any
executor) maps the functions over many profiles. Arrays are numpy float64 arrays holding the
single-precision values the program holds.

    >>> import korvelan
    >>> profile = korvelan.read_data("SPHERE.DAT")
    >>> found = korvelan.search(profile, models=("sphere",))
    >>> found.rms_after, found.bodies[0]["x0"]
"""

import json as _json
import operator as _operator
import os as _os
import warnings as _warnings

from . import _korvelan

__version__ = _korvelan.__version__
__all__ = [
    "Body",
    "Curve",
    "Model",
    "Profile",
    "Regional",
    "Result",
    "compare",
    "forward",
    "posterior",
    "read_data",
    "read_model",
    "refine",
    "search",
    "write_model",
]

#: The most points a profile holds, bodies a table holds and samples a curve holds.
MAX_POINTS = _korvelan.MAX_POINTS
MAX_BODIES = _korvelan.MAX_BODIES
MAX_SAMPLES = _korvelan.MAX_SAMPLES


def _numpy():
    # numpy is imported when it is first needed, so that the module and its help load in
    # an interpreter that lacks it.
    import numpy

    return numpy


def _reals(values):
    return _numpy().array(values, dtype=float)


def _equal_arrays(a, b):
    return _numpy().array_equal(a, b)


class Profile:
    """A field profile: x (metres) and V (millivolts) of its points, as the program holds them.

    Profile(x, v, name="profile") makes one of points given as numbers, as a data file of
    them would be read: every x measured from the first when one lies outside -99 999.99 to
    999 999.99 (x_offset), x that decrease held in reverse (reversed). It holds at most
    MAX_POINTS points; lengths that differ, a number that is not finite, x that turn back or
    too many points raise ValueError.

    Fields:
        x, v            numpy float64 arrays of the single-precision values held, in the
                        order held (point k is x[k - 1])
        name            the name messages and reports are headed by (read_data: the path)
        line_value      the survey line's value, for one line of a file with several; or None
        reversed        the points are held in the reverse of the file's order
        x_offset        x = position - x_offset, or None
        survey_line     (E0, N0, azimuth): x is the distance along that line, or None
        notes           what reading the file told (the columns taken, points left out, x
                        read in reverse), which korvelan-fit reports among its warnings
        points_dropped  points of the file beyond the capacity, not held
        farthest_from_line, line_length
                        of stations read from coordinates: how far the farthest lies from
                        the line, and the line's length (metres); None otherwise
    """

    def __init__(self, x, v, name="profile"):
        held_x, held_v, reversed_, offset = _korvelan.profile_of_points(_reals(x), _reals(v))
        self._take(x=held_x, v=held_v, name=str(name), reversed=reversed_, x_offset=offset)

    def _take(self, x, v, name, line_value=None, reversed=False, x_offset=None,
              survey_line=None, notes=(), points_dropped=0, farthest_from_line=None,
              line_length=None):
        self.x = x
        self.v = v
        self.name = name
        self.line_value = line_value
        self.reversed = bool(reversed)
        self.x_offset = x_offset
        self.survey_line = tuple(survey_line) if survey_line is not None else None
        self.notes = list(notes)
        self.points_dropped = int(points_dropped)
        self.farthest_from_line = farthest_from_line
        self.line_length = line_length

    @classmethod
    def _held(cls, fields):
        profile = cls.__new__(cls)
        profile._take(**fields)
        return profile

    def __len__(self):
        return len(self.x)

    def __eq__(self, other):
        if not isinstance(other, Profile):
            return NotImplemented
        mine, theirs = dict(vars(self)), dict(vars(other))
        arrays = [(mine.pop(k), theirs.pop(k)) for k in ("x", "v")]
        return mine == theirs and all(_equal_arrays(a, b) for a, b in arrays)

    __hash__ = None

    def __repr__(self):
        line = f", line {self.line_value!r}" if self.line_value is not None else ""
        return f"<korvelan.Profile {self.name!r}{line}: {len(self.x)} points>"


_BODY_NAMES = {"sphere": "SPHERE", "cylinder": "CYLINDER", "sheet": "SHEET"}


class Body:
    """One body of the table: Body(model, x0, M, h, H=None, angle=0.0).

    model is "SPHERE", "CYLINDER" or "SHEET" (in any case; a row of another name, read from
    a hand-made file, keeps its name). x0 is its origin (m), M its moment (mV), h its depth
    (m), H a sheet's lower-edge depth (m; None when not known, and for a sphere or cylinder),
    angle its polarisation angle in degrees. The table holds the values in single
    precision. as_found tells that the values were set by a fit or a file's #V line, not
    typed: Model saving then writes them exactly.
    """

    def __init__(self, model, x0, M, h, H=None, angle=0.0, as_found=False):
        name = str(model)
        self.model = _BODY_NAMES.get(name.strip().lower(), name)
        self.x0 = float(x0)
        self.M = float(M)
        self.h = float(h)
        self.H = float(H) if H is not None else None
        self.angle = float(angle)
        self.as_found = bool(as_found)

    def __eq__(self, other):
        if not isinstance(other, Body):
            return NotImplemented
        return vars(self) == vars(other)

    __hash__ = None

    def __repr__(self):
        lower = f", H={self.H!r}" if self.H is not None else ""
        return (f"Body({self.model!r}, x0={self.x0!r}, M={self.M!r}, h={self.h!r}{lower}, "
                f"angle={self.angle!r})")


class Regional:
    """The regional background: V = level + gradient (x - xc), level in mV at xc (m),
    gradient in mV per metre."""

    def __init__(self, xc, level, gradient):
        self.xc = float(xc)
        self.level = float(level)
        self.gradient = float(gradient)

    def __eq__(self, other):
        if not isinstance(other, Regional):
            return NotImplemented
        return vars(self) == vars(other)

    __hash__ = None

    def __repr__(self):
        return f"Regional(xc={self.xc!r}, level={self.level!r}, gradient={self.gradient!r})"


class Curve:
    """The computed curve of a model: its samples' x (sample_x) and V (sample_v), numpy
    arrays on the curve's grid."""

    def __init__(self, sample_x, sample_v):
        self.sample_x = _reals(sample_x)
        self.sample_v = _reals(sample_v)

    def __len__(self):
        return len(self.sample_x)

    def __eq__(self, other):
        if not isinstance(other, Curve):
            return NotImplemented
        return (_equal_arrays(self.sample_x, other.sample_x)
                and _equal_arrays(self.sample_v, other.sample_v))

    __hash__ = None

    def __repr__(self):
        return f"<korvelan.Curve: {len(self.sample_x)} samples>"


class Model:
    """A model: Model(profile, bodies=(), regional=None, masks=(), curve=None).

    Fields:
        profile     the Profile
        bodies      a list of Body, the table's rows in order
        regional    a Regional, or None
        masks       the points left out of the misfit, 1-based as the #X lines name them
        curve       the computed Curve, or None (write_model(..., recompute=True) makes it)
        body_count  the body count as the file wrote it (nextRow - 1), or None for
                    len(bodies)
        notes       what reading the file told (a value read as asterisks)
    """

    def __init__(self, profile, bodies=(), regional=None, masks=(), curve=None,
                 body_count=None, notes=()):
        self.profile = profile
        self.bodies = list(bodies)
        self.regional = regional
        self.masks = [_operator.index(k) for k in masks]
        self.curve = curve if curve is not None else Curve((), ())
        self.body_count = body_count
        self.notes = list(notes)

    @classmethod
    def _held(cls, fields, profile):
        regional = fields["regional"]
        return cls(profile,
                   bodies=[Body(**b) for b in fields["bodies"]],
                   regional=Regional(**regional) if regional is not None else None,
                   masks=fields["masks"],
                   curve=Curve(**fields["curve"]),
                   body_count=fields["body_count"],
                   notes=fields.get("notes", ()))

    def __eq__(self, other):
        if not isinstance(other, Model):
            return NotImplemented
        return vars(self) == vars(other)

    __hash__ = None

    def __repr__(self):
        models = "+".join(b.model for b in self.bodies) or "no body"
        return f"<korvelan.Model {self.profile.name!r}: {models}>"


class Result(dict):
    """What a fit gives: korvelan-fit --json's object for the same input and options.

    A dict of the object's keys (without "file"), each also an attribute: stations, steps,
    rms_before, rms_after, bodies (each row's values, "sd" and "at_bound"), regional, and as
    the work asks search, compare, mcmc, x_offset, survey_line, points_dropped, line and
    warnings. Beside them:

        model       the Model found (its profile the one fitted), to write or sample
        sd          each body's standard errors, row by row (bodies[k]["sd"])
        chain       posterior only: the samples as an (N, P) numpy array, one column a
                    free parameter, as korvelan-fit --samples writes them
        names       posterior only: the columns' names (x0_1, M_1, ..., level, gradient)

    to_dict() gives the object alone, as json.loads of korvelan-fit's line gives it.
    """

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError as e:
            raise AttributeError(name) from e

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self.keys()))

    @property
    def sd(self):
        return [body["sd"] for body in self.get("bodies", [])]

    def to_dict(self):
        """The report as a plain dict of plain values (a deep copy)."""
        return _json.loads(_json.dumps(dict(self)))

    def __repr__(self):
        keys = [k for k in ("rms_before", "rms_after", "stations", "steps") if k in self]
        shown = ", ".join(f"{k}={self[k]!r}" for k in keys)
        models = "+".join(b["model"] for b in self.get("bodies", [])) or "no body"
        return f"<korvelan.Result {models}: {shown}>"


# --- korvelan-fit's options

def _flag(value):
    return None


def _listed(value):
    if isinstance(value, str):
        return value
    return ",".join(str(_operator.index(v)) if not isinstance(v, str) else v for v in value)


def _count(value):
    if isinstance(value, str):
        return value
    return str(_operator.index(value))


# Each keyword argument of the fits stands for one option of korvelan-fit: its name, how its
# value is written on the command line (None for a flag) and the value that gives no option.
# The option reader of korvelan-fit then reads them, so its rules and messages are the
# tool's. An option this build's korvelan-fit lacks may only be left at that value.
_OPTIONS = {
    "models": ("--bodies", _listed, None),
    "fix": ("--fix", _listed, ()),
    "regional": ("--regional", None, False),
    "level": ("--level", None, False),
    "mask": ("--mask", _listed, ()),
    "robust": ("--robust", None, False),
    "max_bodies": ("--max-bodies", _count, 1),
    "samples": ("--mcmc", _count, None),
    "seed": ("--seed", _count, 1),
}


def _arguments(mode, **given):
    arguments = list(mode)
    for keyword, value in given.items():
        option, written, unset = _OPTIONS[keyword]
        if _is_unset(value, unset):
            continue
        if not _korvelan.option_known(option):
            raise ValueError(f"{keyword}: this build's korvelan-fit has no option {option}")
        arguments += [option] if written is None else [option, written(value)]
    # The options' reader wants a file: the records are given instead.
    return arguments + ["--json", "--", "-"]


def _is_unset(value, unset):
    if value is None:
        return True
    if isinstance(unset, bool):  # a flag
        return not value
    if isinstance(unset, tuple):  # a list
        return not isinstance(value, str) and len(value) == 0
    return type(value) is int and value == unset


def _fit(arguments, source, is_model, profile):
    report, model, chain, names = _korvelan.fit(arguments, source, is_model)
    result = Result(_json.loads(report))
    result.model = Model._held(model, profile)
    if chain is not None:
        result.chain = chain
        result.names = list(names)
    return result


def _model_of(value):
    if not isinstance(value, Model):
        raise TypeError(f"a Model is needed, not {type(value).__name__}")
    return value


def _profile_of(value):
    if not isinstance(value, Profile):
        raise TypeError(f"a Profile is needed, not {type(value).__name__}")
    return value


# --- files

def read_data(path, columns=None, line=None):
    """Reads a data file as File input reads one: a Profile, or a list of them.

    path     the data file
    columns  which columns hold x and V: "X,V" (numbers from 1, or header names matched
             ignoring case), or three "E,N,V" (easting, northing and V: x is then the
             distance along the line through the stations); a sequence of them also; None
             takes them from the header as korvelan-fit does
    line     "NAME" names the column saying which survey line each point belongs to (a
             number from 1 or a header name), "NAME=VALUE" takes that line alone; None
             takes the header's line column, if it has one

    Returns one Profile, or a list of Profiles, one per survey line in the order the lines
    first appear, whenever the file has a line column and `line` names no value. Every
    profile holds at most MAX_POINTS points (points_dropped says how many more the file
    held). Raises OSError when the file cannot be read, ValueError (with korvelan-fit's
    message) when it holds no profile the program takes, such as x that turn back.
    """
    if columns is not None and not isinstance(columns, str):
        columns = ",".join(str(c) for c in columns)
    path = _os.fspath(path)
    profiles, lines = _korvelan.read_data(path, columns, line)
    held = [Profile._held(fields) for fields in profiles]
    return held if lines and (line is None or "=" not in line) else held[0]


def read_model(path):
    """Reads a model file as Model input reads it: a Model.

    The rows, the profile (with its #O offset or #L survey line), the computed curve, the
    sheets' #H lines, the regional's #R line and the masked points' #X lines. Raises
    OSError when the file cannot be read, ValueError when it is no model file the program
    can hold ("X.MOD: The format of the file is not true for KORVELAN (line 3: ...)").
    """
    path = _os.fspath(path)
    fields = _korvelan.read_model(path)
    return Model._held(fields, Profile._held(fields["profile"]))


def write_model(model, path, recompute=False):
    """Writes the model as Model saving writes it (with its #H, #V, #L or #O, #R and #X lines).

    With recompute=True the curve is computed afresh from the bodies and the regional, as
    the run computes it, and written in place of model.curve. The file is written whole or
    not at all; an existing one is replaced only by a complete one. Raises OSError when it
    cannot be written, ValueError for a model the program cannot hold (or, with recompute,
    whose curve cannot be computed). A value written as asterisks is warned of.
    """
    warning = _korvelan.write_model(_model_of(model), _os.fspath(path), bool(recompute))
    if warning:
        _warnings.warn(warning, stacklevel=2)


# --- the model

def forward(bodies, x, regional=None):
    """The model's V (mV) at the positions x (m): the misfit's model at any finite x.

    bodies    a list of Body (or one Body), at most MAX_BODIES, every sheet with its H
    x         positions, any sequence of finite numbers (a numpy array is used in place)
    regional  a Regional added to them, or None

    Each body is computed by its formula at each x itself, in double precision from its
    single-precision values, exactly as the misfit, the refinement and the search compute
    it; a value that is not finite (at a formula's singular point) adds nothing. Returns a
    numpy float64 array of V, one value per x. Raises ValueError for an x that is not
    finite, a row that is no body or a sheet whose H is not known.
    """
    if isinstance(bodies, Body):
        bodies = [bodies]
    return _korvelan.forward(list(bodies), _numpy().asarray(x, dtype=float), regional)


# --- korvelan-fit's work

def refine(model, fix=(), robust=False):
    """Refines the model's bodies by least squares: korvelan-fit MODEL.MOD [--fix LIST].

    model   a Model (read_model's, or a result's .model); its masks and regional count
    fix     parameters held at their values: "angle,3:H" or a sequence of such entries
            (PARAM in every row, ROW:PARAM, level or gradient)
    robust  the robust (Huber) misfit, where korvelan-fit has --robust

    Every body's x0, M, h, angle and a sheet's H, and the regional's level and gradient, are
    refined together exactly as the F key refines them (Levenberg-Marquardt within the
    bounds, the result taken only when its RMS is lower). Returns a Result: rms_before,
    rms_after, steps, stations, bodies with their standard errors ("sd"), warnings, and
    .model, the refined model. Raises ValueError with korvelan-fit's message when the model
    cannot be refined or an option is bad.
    """
    model = _model_of(model)
    arguments = _arguments([], fix=fix, robust=robust)
    return _fit(arguments, model, True, model.profile)


def search(profile, models=("sphere",), regional=False, level=False, mask=(), robust=False,
           seed=1):
    """Finds bodies with no start values: korvelan-fit --data --bodies LIST.

    profile   a Profile (read_data's, or one made of arrays)
    models    the bodies to find, in table order, repeats allowed, at most 35: a sequence
              of "sphere", "cylinder" and "sheet", or one comma-separated text
    regional  find a regional background (level and gradient) with them
    level     a background of a level alone, where korvelan-fit has --level
    mask      points (1-based) left out of the misfit
    robust    the robust (Huber) misfit, where korvelan-fit has --robust
    seed      the search's seed: the same seed gives the same result

    A global search within the bounds (differential evolution, the moments and the
    regional solved linearly for every trial), then the refinement of F. Returns a Result
    (as refine's, with "search": seed, trials, limit_reached), .model the model found.
    Raises ValueError with korvelan-fit's message ("--bodies: 'cube' is not a body (sphere,
    cylinder or sheet)") for bad options, or when nothing is found.
    """
    profile = _profile_of(profile)
    arguments = _arguments(["--data"], models=models, regional=regional, level=level,
                           mask=mask, robust=robust, seed=seed)
    return _fit(arguments, profile, False, profile)


def compare(profile, max_bodies=1, regional=False, level=False, mask=(), robust=False, seed=1):
    """Compares the models of one anomaly: korvelan-fit --data --compare.

    Finds one sphere, one cylinder and one sheet in turn and, with max_bodies K (1 to 4),
    every set of up to K bodies, and ranks them by BIC with the model of no body ("NONE",
    the background alone). The options are search's. Returns a Result whose "compare" lists
    the models best first (model, rms, p, aic, bic, delta_bic, bodies, at_bound,
    degenerate), whose "verdict" words the best against the runner-up on the Kass-Raftery
    scale, and whose "shape" is the anomaly's shape factor q fitted free (q, sd, K, x0, h,
    angle, at_bound, nearest), the rest being the best's report; .model is the best model
    (with no bodies when NONE wins).
    """
    profile = _profile_of(profile)
    arguments = _arguments(["--data", "--compare"], max_bodies=max_bodies, regional=regional,
                           level=level, mask=mask, robust=robust, seed=seed)
    return _fit(arguments, profile, False, profile)


def posterior(model, samples=100000, seed=1, robust=False):
    """Samples the posterior of the model's fit: korvelan-fit MODEL.MOD --mcmc N --seed S.

    model    a Model, refined first as refine() refines it
    samples  the samples to draw, 1 000 to 10 000 000, or "auto": as many as it takes to
             converge (each walker's chain longer than 50 autocorrelation times)
    seed     the sampler's seed: the same seed gives the same numbers
    robust   Student's t errors about the robust fit, where korvelan-fit has --robust

    The affine-invariant ensemble sampler with uniform priors within the bounds and
    Gaussian errors of sigma from the fit's residuals. Returns refine's Result with "mcmc"
    (each free parameter's median and 2.5, 16, 84 and 97.5 percentiles, tau and effective
    samples, the acceptance fraction, "converged"), and .chain, the samples as an (N, P)
    numpy array whose columns .names names. Raises ValueError with korvelan-fit's message
    for a number of samples it refuses, or when the posterior cannot be sampled.
    """
    model = _model_of(model)
    if samples is None:
        raise ValueError("--mcmc needs a number of samples, or auto")
    arguments = _arguments([], samples=samples, seed=seed, robust=robust)
    return _fit(arguments, model, True, model.profile)
