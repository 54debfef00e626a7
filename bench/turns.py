#!/usr/bin/env python3
"""The runs of one folder taking turns, for one or more builds side by side:

    bench/turns.py PROGRAM... [--runs N] [--bulletins N] [--rounds N] [--jobs N] [--folder DIR]
                   [--kinds loop,xargs,all]

For each PROGRAM (a tesserak beside its data/ folder), in a fresh folder each time:
- `loop`: N runs of `tesserak /ANEWS` one after another (a shell loop);
- `xargs -P4`: the same N runs started by `xargs -P4`, four at a time, each waiting for the
  folder's turn (the lock of TESSERA2.LOG);
- `/A*`: one `tesserak /A*` over N small bulletins (with --jobs N when given).
The builds and the three kinds run in turn, ROUNDS times (A B A B ...); every round's wall time
is printed, then the medians, with the load average before and after. Pin it with taskset."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402

DATA = ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL')


def folder(program, top, bulletins):
    where = tempfile.mkdtemp(prefix='turns-', dir=top)
    data = os.path.join(os.path.dirname(program), 'data')
    for f in DATA:
        shutil.copy(os.path.join(data, f), where)
    names = ['NEWS'] if bulletins == 0 else [f'B{i:04}' for i in range(bulletins)]
    for name in names:
        with open(os.path.join(where, name + '.TK'), 'wb') as f:
            f.write(tkfiles.bulletin(b'A small body\r\nof two lines\r\n', name=name))
    return where


def timed(command, where, shell=False):
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    start = time.monotonic()
    subprocess.run(command, cwd=where, env=env, shell=shell, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('programs', nargs='+')
    ap.add_argument('--runs', type=int, default=1000)
    ap.add_argument('--bulletins', type=int, default=1000)
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--jobs', type=int, default=0)
    ap.add_argument('--folder', default=None)
    ap.add_argument('--kinds', default='loop,xargs,all', help='which of loop, xargs, all (comma-separated)')
    args = ap.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    top = tempfile.mkdtemp(prefix='tk-turns-', dir=args.folder)
    print('load average %.2f %.2f %.2f, cores %s' % (os.getloadavg() + (sorted(os.sched_getaffinity(0)),)))
    names = {'loop': 'loop', 'xargs': 'xargs -P4', 'all': '/A*'}
    kinds = tuple(names[k] for k in args.kinds.split(','))
    times = {(p, k): [] for p in programs for k in kinds}
    try:
        for r in range(args.rounds):
            for p in programs:
                for kind in kinds:
                    where = folder(p, top, args.bulletins if kind == '/A*' else 0)
                    if kind == 'loop':
                        t = timed(f'for i in $(seq {args.runs}); do "{p}" /ANEWS; done', where, shell=True)
                    elif kind == 'xargs -P4':
                        t = timed(f'seq {args.runs} | xargs -P4 -I@ "{p}" /ANEWS', where, shell=True)
                    else:
                        t = timed([p, '/A*'] + (['--jobs', str(args.jobs)] if args.jobs else []), where)
                    times[p, kind].append(t)
                    print(f'round {r + 1}  {kind:<10} {t:7.2f} s  {p}', flush=True)
                    shutil.rmtree(where)
    finally:
        shutil.rmtree(top)
    print('load average %.2f %.2f %.2f at the end' % os.getloadavg())
    print(f'{"program":<50} ' + ' '.join(f'{k:>22}' for k in kinds))
    for p in programs:
        cells = []
        for k in kinds:
            t = times[p, k]
            cells.append(f'{statistics.median(t):.2f} ({min(t):.2f}-{max(t):.2f}) s')
        print(f'{p:<50} ' + ' '.join(f'{c:>22}' for c in cells))
    print(f'medians (fastest-slowest) of {args.rounds} rounds; loop and xargs: {args.runs} runs of /ANEWS,'
          f' /A*: {args.bulletins} bulletins')


main()
