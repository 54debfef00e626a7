#!/usr/bin/env python3
"""/A* over N small bulletins against N single automatic runs, in one folder each:

    bench/allbulletins.py BUILD-DIR [N] [ROUNDS]     (default N = 1000, ROUNDS = 3)

The two run in turn, ROUNDS times each (A B A B ...); prints the load average and the median
wall time of both, and of one run on average."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402


def bulletin(name):
    return tkfiles.bulletin(b'A small body\r\nof two lines\r\n', name=name)
def folder(build, n):
    where = tempfile.mkdtemp(prefix='tk-bench-all-')
    for f in ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL'):
        shutil.copy(os.path.join(build, 'data', f), where)
    for i in range(n):
        with open(os.path.join(where, f'B{i:04}.TK'), 'wb') as f:
            f.write(bulletin(f'B{i:04}'))
    return where


def main():
    build = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    program = os.path.abspath(os.path.join(build, 'tesserak'))
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    print('load average %.2f %.2f %.2f' % os.getloadavg())
    all_times, single_times = [], []
    for _ in range(rounds):
        a = folder(build, n)
        t = time.monotonic()
        subprocess.run([program, '/A*'], cwd=a, env=env, check=True, stdin=subprocess.DEVNULL)
        all_times.append(time.monotonic() - t)
        b = folder(build, n)
        t = time.monotonic()
        for i in range(n):
            subprocess.run([program, f'/AB{i:04}'], cwd=b, env=env, check=True, stdin=subprocess.DEVNULL)
        single_times.append(time.monotonic() - t)
        for where in (a, b):
            shutil.rmtree(where)
    all_time, single_time = statistics.median(all_times), statistics.median(single_times)
    print(f'/A* over {n} bulletins: {all_time:.2f} s ({1000 * all_time / n:.2f} ms a bulletin), median of {rounds}')
    print(f'{n} single runs:        {single_time:.2f} s ({1000 * single_time / n:.2f} ms a bulletin), median of {rounds}')


if __name__ == '__main__':
    main()
