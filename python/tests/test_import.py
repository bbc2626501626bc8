"""An import of qelsplit reads the settings and makes no folder: not the data
folder below the documents folder (only the window makes that), nothing up to
the home folder."""

import os
import subprocess
import sys

import pytest

from conftest import BUILD


@pytest.mark.parametrize("documents", [False, True])
def test_an_import_makes_no_folder(tmp_path, documents):
    home = tmp_path / "home"
    if documents:
        (home / "Documents").mkdir(parents=True)
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
    done = subprocess.run([sys.executable, "-c", "import qelsplit, qelsplit._native"], env=env, cwd=BUILD / "python",
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    made = sorted(p.relative_to(tmp_path).as_posix() for p in tmp_path.rglob("*"))
    assert made == (["home", "home/Documents"] if documents else [])
