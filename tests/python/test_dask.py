"""Many profiles on a Dask cluster: a LocalCluster of 4 workers maps the search over 200
profiles and gets korvelan-fit -j's results."""

import pytest

import korvelan
from conftest import sphere_points, write_data

distributed = pytest.importorskip("distributed")


def fit_file(path):
    return korvelan.search(korvelan.read_data(path), models=("sphere",)).to_dict()


def test_a_local_cluster_maps_the_search_as_korvelan_fit_j_does(tmp_path, fit_tool):
    files = [write_data(tmp_path / f"L{k:03d}.DAT",
                        *sphere_points(x0=100.0 + k, h=15.0 + k % 20, angle=k * 7 % 360,
                                       seed=k))
             for k in range(200)]
    # Threads in this process: the searches let go of the GIL, and no worker has to start
    # an interpreter of its own or be sent the module.
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        mapped = client.gather(client.map(fit_file, [str(f) for f in files]))
    expected = fit_tool("--data", "--bodies", "sphere", "-j", "4", *files)
    assert mapped == [{k: v for k, v in e.items() if k != "file"} for e in expected]
