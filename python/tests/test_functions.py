"""The six functions: the module's bits for every element, numpy's broadcasting,
floats for floats, IEEE-754 results without exceptions or numpy warnings."""
import math
import warnings

import numpy as np
import pytest

import tovrane_model as model

INF, NAN = math.inf, math.nan

# (function, the model's formula, argument rows: ordinary, edge and special values)
CASES = [
    ("air_density", model.air_rho,
     [(0.0, 50.0, 20.0), (1000.0, 0.0, 15.0), (420.0, 35.0, 7.0), (-400.0, 100.0, 45.0), (0.0, 1.0, -30.0),
      (0.0, 0.999999, 20.0), (5000.0, 80.0, 0.0), (0.0, 50.0, -273.15), (INF, 50.0, 20.0), (0.0, NAN, 20.0),
      (44330.0, 50.0, 20.0), (0.0, -5.0, 1e300)]),
    ("air_cp", model.air_cp, [(20.0,), (26.85,), (-40.0,), (0.0,), (1e308,), (-INF,), (NAN,), (5e-324,)]),
    ("heat_power", model.phe3,
     [(0.6, 1004.57, 22.5), (1e200, 1e200, 1.0), (0.0, INF, 1.0), (-0.0, 1.0, 1.0), (NAN, 1.0, 2.0)]),
    ("heat_power_difference", model.phe4,
     [(0.6148866820935885, 1004.5699999999999, 29.5, 7.0), (1.0, 1.0, 1e308, -1e308), (INF, 0.0, 1.0, 0.0),
      (0.1, 0.2, 0.3, 0.30000000000000004)]),
    ("electrical_power", model.pe, [(400.0, 9.5), (230.0, 6.5), (1e308, 10.0), (-0.0, 0.0)]),
    ("cop", model.cop, [(13898.176070192016, 3800.0), (1.0, 0.0), (-1.0, 0.0), (0.0, 0.0), (INF, INF), (1.0, -0.0)]),
]


def bits(value):
    """A double's exact identity; every NaN alike (the module's NaNs carry no promised payload)."""
    value = float(value)
    return "nan" if math.isnan(value) else value.hex()


@pytest.mark.parametrize("name,formula,rows", CASES, ids=[c[0] for c in CASES])
def test_floats_give_the_modules_bits_as_floats(tovrane, name, formula, rows):
    function = getattr(tovrane, name)
    for row in rows:
        result = function(*row)
        assert type(result) is float
        assert bits(result) == bits(formula(*row)), (name, row)


@pytest.mark.parametrize("name,formula,rows", CASES, ids=[c[0] for c in CASES])
def test_arrays_give_each_elements_bits(tovrane, name, formula, rows):
    function = getattr(tovrane, name)
    columns = [np.array(column) for column in zip(*rows)]
    result = function(*columns)
    assert isinstance(result, np.ndarray) and result.dtype == np.float64 and result.shape == (len(rows),)
    assert [bits(v) for v in result] == [bits(formula(*row)) for row in rows]
    # A strided view and a reversed one give the same elements as a contiguous copy.
    doubled = [np.repeat(column, 2)[::2] for column in columns]
    assert [bits(v) for v in function(*doubled)] == [bits(v) for v in result]
    reversed_ = [column[::-1] for column in columns]
    assert [bits(v) for v in function(*reversed_)[::-1]] == [bits(v) for v in result]


def test_broadcasting_follows_numpy(tovrane):
    altitude = np.array([0.0, 500.0, 1000.0])           # (3,)
    humidity = np.array([[0.0], [50.0]])               # (2, 1)
    temperature = 20.0
    result = tovrane.air_density(altitude, humidity, temperature)
    assert result.shape == (2, 3)
    for i in range(2):
        for j in range(3):
            assert bits(result[i, j]) == bits(model.air_rho(altitude[j], humidity[i, 0], temperature))
    assert tovrane.air_cp(np.zeros((0, 4))).shape == (0, 4)
    with pytest.raises(ValueError, match=r"could not be broadcast together with shapes \(3,\) \(4,\)"):
        tovrane.cop(np.ones(3), np.ones(4))


def test_other_numbers_are_taken_as_doubles(tovrane):
    """ints, numpy scalars, 0-d arrays, lists and float32 arrays go through as float64."""
    expected = model.air_rho(0.0, 50.0, 20.0)
    for args in [(0, 50, 20), (np.float64(0), np.int32(50), 20.0), (np.array(0.0), 50.0, 20.0)]:
        result = tovrane.air_density(*args)
        assert isinstance(result, float) and bits(result) == bits(expected)
    listed = tovrane.air_cp([20, 26.85])
    assert [bits(v) for v in listed] == [bits(model.air_cp(20.0)), bits(model.air_cp(26.85))]
    single = tovrane.air_cp(np.array([20.0], dtype=np.float32))
    assert single.dtype == np.float64 and bits(single[0]) == bits(model.air_cp(float(np.float32(20.0))))
    with pytest.raises((TypeError, ValueError)):
        tovrane.air_cp("warm")
    with pytest.raises(TypeError):
        tovrane.air_cp()


def test_no_exception_and_no_numpy_warning_from_infinities_and_nans(tovrane):
    specials = np.array([0.0, -0.0, INF, -INF, NAN, 1e308, 5e-324])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with np.errstate(all="raise"):
            for name, _, rows in CASES:
                arity = len(rows[0])
                grids = np.meshgrid(*([specials] * arity), indexing="ij")
                getattr(tovrane, name)(*grids)
                getattr(tovrane, name)(*([INF] * arity))
            # numpy's own arithmetic after the module's: its floating-point state is clean
            np.add(np.ones(3), np.ones(3))
            assert tovrane.cop(1.0, 0.0) == INF and math.isnan(tovrane.cop(0.0, 0.0))


# (numpy's error state, what converting an input too large for a double gives, the first element)
CASTS = [("raise", FloatingPointError, None), ("warn", RuntimeWarning, INF), ("ignore", None, INF)]


@pytest.mark.parametrize("state,outcome,first", CASTS, ids=[c[0] for c in CASTS])
def test_converting_an_input_to_float64_is_numpys_cast_under_the_callers_error_state(tovrane, state, outcome,
                                                                                      first):
    """Not the module's results: numpy's own cast, as np.asarray(x, dtype=np.float64) under the same state."""
    too_large = np.array(["1e4000", "20"], dtype=np.longdouble)
    if np.finfo(np.longdouble).max <= np.finfo(np.float64).max:
        pytest.skip("long double is a double here: nothing overflows in the cast")
    with warnings.catch_warnings(record=True) as seen, np.errstate(all=state):
        warnings.simplefilter("always")
        if outcome is FloatingPointError:
            with pytest.raises(FloatingPointError, match="overflow"):
                tovrane.air_cp(too_large)
            with pytest.raises(FloatingPointError, match="overflow"):
                np.asarray(too_large, dtype=np.float64)
            return
        result = tovrane.air_cp(too_large)
        cast = np.asarray(too_large, dtype=np.float64)
    assert [bits(v) for v in result] == [bits(model.air_cp(first)), bits(model.air_cp(20.0))]
    assert [bits(v) for v in result] == [bits(model.air_cp(v)) for v in cast]
    categories = [w.category for w in seen]
    assert categories == ([RuntimeWarning, RuntimeWarning] if outcome else [])  # once by the call, once by numpy


def test_a_large_array_is_rated_element_for_element(tovrane):
    rng = np.random.default_rng(20)
    n = 100_000
    altitude = rng.uniform(-400, 5000, n)
    humidity = rng.uniform(0, 100, n)
    temperature = rng.uniform(-40, 60, n)
    result = tovrane.air_density(altitude, humidity, temperature)
    sample = rng.integers(0, n, 200)
    for i in sample:
        assert bits(result[i]) == bits(model.air_rho(altitude[i], humidity[i], temperature[i]))


def test_every_function_has_a_docstring_with_units(tovrane):
    units = {"air_density": ["kg/m^3", "m above sea level", "%", "degC"], "air_cp": ["J/(kg*K)", "degC"],
             "heat_power": ["W", "kg/s"], "heat_power_difference": ["W", "degC"],
             "electrical_power": ["W", "V", "A"], "cop": ["dimensionless"]}
    for name, words in units.items():
        doc = getattr(tovrane, name).__doc__
        assert doc.startswith(name + "("), name
        for word in words:
            assert word in doc, (name, word)
    for name in ("rate_log", "load", "module_path", "RatedLog", "RatingError", "ModuleError"):
        assert len(getattr(tovrane, name).__doc__) > 40, name
