"""Threads search at once (the GIL is let go of), and every object pickles for an executor."""

import pickle
import threading

import numpy as np

import korvelan
from conftest import sphere_points


def test_two_threads_searching_at_once_get_the_results_of_one():
    profiles = [korvelan.Profile(*sphere_points(x0=150.0 + 40 * k, seed=k)) for k in range(8)]
    alone = [korvelan.search(p, seed=3).to_dict() for p in profiles]
    together = [None] * len(profiles)
    start = threading.Barrier(2)

    def work(first):
        start.wait()
        for k in range(first, len(profiles), 2):
            together[k] = korvelan.search(profiles[k], seed=3).to_dict()

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone


def test_profiles_models_bodies_and_results_pickle(samples):
    profile = korvelan.read_data(samples / "TRAVERSE.CSV")
    found = korvelan.search(profile)
    sampled = korvelan.posterior(found.model, samples=2000)
    for thing in (profile, found.model, found.model.bodies[0], found, sampled):
        again = pickle.loads(pickle.dumps(thing))
        assert again == thing
    again = pickle.loads(pickle.dumps(sampled))
    assert again.model == sampled.model and again.names == sampled.names
    np.testing.assert_array_equal(again.chain, sampled.chain)
    assert again.rms_after == sampled.rms_after
