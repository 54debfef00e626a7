#!/usr/bin/env python3
"""The runs of one folder taking turns, for one or more builds side by side:

    bench/turns.py PROGRAM... [--runs N] [--bulletins N] [--rounds N] [--jobs N[,N...]]
                   [--folder DIR[,DIR...]] [--kinds loop,xargs,all] [--target X]

For each PROGRAM (a tesserak beside its data/ folder), in a fresh folder each time:
- `loop`: N runs of `tesserak /ANEWS` one after another (a shell loop);
- `xargs -P4`: the same N runs started by `xargs -P4`, four at a time, each waiting for the
  folder's turn (the lock of TESSERA2.LOG);
- `/A*`: one `tesserak /A*` over N small bulletins (with --jobs N when given; with several
  numbers, one `/A*` for each, and the speed-up of each against the first).
With several folders (say /dev/shm,/tmp) each round runs everything in each of them in turn.
With two builds or more, each /A* of the last build is set against the first build's first
/A* (its base), round by round, and held to --target; with loop and xargs, xargs -P4 is set
against the loop.
The builds and the kinds run in turn, ROUNDS times (A B A B ...); every round's wall time is
printed, then the medians, with the load average before and after. Pin it with taskset, e.g.
`taskset -c 4-7 bench/turns.py build/tesserak --kinds all --jobs 1,4 --folder /dev/shm,/tmp`."""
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
    ap.add_argument('--jobs', default='0', help='workers of /A* (comma-separated: one /A* for each)')
    ap.add_argument('--folder', default=None, help='where the folders are made (comma-separated: each in turn)')
    ap.add_argument('--kinds', default='loop,xargs,all', help='which of loop, xargs, all (comma-separated)')
    ap.add_argument('--target', type=float, default=None,
                    help='the speed-up the last build\'s /A* must reach against the first build\'s')
    args = ap.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    jobs = [int(j) for j in args.jobs.split(',')]
    tops = [tempfile.mkdtemp(prefix='tk-turns-', dir=f) for f in (args.folder.split(',') if args.folder else [None])]
    print('load average %.2f %.2f %.2f, cores %s' % (os.getloadavg() + (sorted(os.sched_getaffinity(0)),)))
    names = {'loop': ['loop'], 'xargs': ['xargs -P4'],
             'all': ['/A*' + (f' --jobs {j}' if j else '') for j in jobs]}
    kinds = tuple(k for name in args.kinds.split(',') for k in names[name])
    times = {(t, p, k): [] for t in tops for p in programs for k in kinds}
    try:
        for r in range(args.rounds):
            for top in tops:
                for p in programs:
                    for kind in kinds:
                        where = folder(p, top, args.bulletins if kind.startswith('/A*') else 0)
                        if kind == 'loop':
                            t = timed(f'for i in $(seq {args.runs}); do "{p}" /ANEWS; done', where, shell=True)
                        elif kind == 'xargs -P4':
                            t = timed(f'seq {args.runs} | xargs -P4 -I@ "{p}" /ANEWS', where, shell=True)
                        else:
                            t = timed([p] + kind.split(), where)
                        times[top, p, kind].append(t)
                        print(f'round {r + 1}  {kind:<12} {t:7.2f} s  {p}  in {top}', flush=True)
                        shutil.rmtree(where)
    finally:
        for top in tops:
            shutil.rmtree(top)
    print('load average %.2f %.2f %.2f at the end' % os.getloadavg())
    for top in tops:
        print(f'in {top} ({os.path.dirname(top)}):')
        print(f'{"program":<50} ' + ' '.join(f'{k:>22}' for k in kinds))
        for p in programs:
            cells = []
            for k in kinds:
                t = times[top, p, k]
                cells.append(f'{statistics.median(t):.2f} ({min(t):.2f}-{max(t):.2f}) s')
            print(f'{p:<50} ' + ' '.join(f'{c:>22}' for c in cells))
            alls = [k for k in kinds if k.startswith('/A*')]
            for k in alls[1:]:
                # The speed-up of each round against the first /A* of the same round, so that a
                # slow round (load beside it) weighs on both sides alike.
                ratios = [a / b for a, b in zip(times[top, p, alls[0]], times[top, p, k])]
                print(f'{"":<50} {k} against {alls[0]}: {statistics.median(ratios):.2f} x '
                      f'({min(ratios):.2f}-{max(ratios):.2f}) by round')
        if 'loop' in kinds and 'xargs -P4' in kinds:
            for p in programs:
                ratios = [x / l for l, x in zip(times[top, p, 'loop'], times[top, p, 'xargs -P4'])]
                print(f'{p:<50} xargs -P4 against loop: {statistics.median(ratios):.2f} x '
                      f'({min(ratios):.2f}-{max(ratios):.2f}) by round')
        alls = [k for k in kinds if k.startswith('/A*')]
        if len(programs) > 1 and alls:
            # The last build's /A* runs against the first build's first /A* (the base's runs one
            # at a time), round by round.
            base, new = programs[0], programs[-1]
            for k in alls:
                ratios = [a / b for a, b in zip(times[top, base, alls[0]], times[top, new, k])]
                m = statistics.median(ratios)
                verdict = '' if args.target is None or k == alls[0] else '   target >= %.1f x   %s' % (
                    args.target, 'ok' if m >= args.target else 'MISSED')
                print(f'{new} {k} against {base} {alls[0]}: {m:.2f} x '
                      f'({min(ratios):.2f}-{max(ratios):.2f}) by round{verdict}')
    print(f'medians (fastest-slowest) of {args.rounds} rounds; loop and xargs: {args.runs} runs of /ANEWS,'
          f' /A*: {args.bulletins} bulletins')

main()
