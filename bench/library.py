#!/usr/bin/env python3
"""Peak memory of an automatic run (`tesserak /ANEWS`, no /T) with the shipped design library and
with a large one, and the system calls of the small run, for one or more builds side by side:

    python3 bench/library.py PROGRAM [PROGRAM...] [--designs N] [--runs N] [--timed N] [--core C]
                             [--folder DIR]

Each PROGRAM is a tesserak beside its data/ folder (a build folder). The large library is the
shipped TESSERA2.TDL's records over and over, N of them (100,000: 71 MB). The runs are
interleaved by program; peak memory is GNU time's maximum resident size, the largest of the
runs and their median. The time of the small run with either library is tk-bench-run's (beside
the program in bench/), the two folders in turn on one core. The system calls are counted by `strace -c -f` of one small run. Working folders go
under DIR (default /dev/shm, so the disk is out of the figures) and are removed at the end."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402

RECORD = 714
TARGET_KB = 6144  # peak memory with the large library
TARGET_MS = 1.0  # the small run's time with the large library, above the shipped one
DATA = ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL')


def body():
    """About 2 KB of typical body lines."""
    lines = [f'Line {n:2} of the news: the board is up, the files are new and the doors are open'
             for n in range(1, 26)]
    return ('\r\n'.join(lines) + '\r\n').encode('latin-1')


def lay_out(where, program, designs):
    os.makedirs(where)
    data = os.path.join(os.path.dirname(program), 'data')
    for f in DATA:
        shutil.copy(os.path.join(data, f), where)
    if designs:
        with open(os.path.join(data, 'TESSERA2.TDL'), 'rb') as f:
            shipped = f.read()
        records = [shipped[r * RECORD:(r + 1) * RECORD] for r in range(len(shipped) // RECORD)]
        with open(os.path.join(where, 'TESSERA2.TDL'), 'wb') as f:
            for r in range(designs):
                f.write(records[r % len(records)])
    with open(os.path.join(where, 'NEWS.TK'), 'wb') as f:
        f.write(tkfiles.bulletin(body(), header_lines=['TESSERAK NEWS', 'Today'],
                                 footer_lines=['Press a key']))


def peak_kb(program, where):
    """GNU time's maximum resident size: a child forked from this interpreter would count the
    interpreter's own pages."""
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    out = os.path.join(where, '..', os.path.basename(where) + '.time')
    run = subprocess.run(['/usr/bin/time', '-f', '%M', '-o', out, program, '/ANEWS'], cwd=where,
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    if run.returncode != 0:
        sys.exit(f'{program} /ANEWS in {where} ended with status {run.returncode}')
    with open(out) as f:
        return int(f.read().split()[-1])


def syscalls(program, where):
    """strace -c -f of one run: the total and the calls of each name."""
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    out = os.path.join(where, '..', os.path.basename(where) + '.strace')
    subprocess.run(['strace', '-c', '-f', '-o', out, program, '/ANEWS'], cwd=where, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    calls = {}
    total = 0
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r'[\d.]+', fields[0]):
                name = fields[-1]
                count = int(fields[3])
                if name == 'total':
                    total = count
                else:
                    calls[name] = count
    return total, calls


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('programs', nargs='+')
    ap.add_argument('--designs', type=int, default=100000)
    ap.add_argument('--runs', type=int, default=20)
    ap.add_argument('--timed', type=int, default=300, help='timed runs of each library')
    ap.add_argument('--core', default='1', help='the core the timed runs are pinned to')
    ap.add_argument('--folder', default='/dev/shm' if os.path.isdir('/dev/shm') else None)
    args = ap.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    top = tempfile.mkdtemp(prefix='tk-library-', dir=args.folder)
    try:
        folders = {}
        for i, p in enumerate(programs):
            for designs in (0, args.designs):
                where = os.path.join(top, f'p{i}-{designs or "shipped"}')
                lay_out(where, p, designs)
                folders[p, designs] = where
        peaks = {key: [] for key in folders}
        for _ in range(args.runs):
            for key, where in folders.items():
                peaks[key].append(peak_kb(key[0], where))
        with open(os.path.join(os.path.dirname(programs[0]), 'data', 'TESSERA2.TDL'), 'rb') as f:
            shipped = len(f.read()) // RECORD
        print(f'peak memory of tesserak /ANEWS, {args.runs} runs each, interleaved (KB: largest / median)')
        print(f'{"program":<50} {"shipped (" + str(shipped) + ")":>22} {str(args.designs) + " designs":>22}')
        for p in programs:
            cells = []
            for designs in (0, args.designs):
                kb = peaks[p, designs]
                cells.append(f'{max(kb)} / {int(statistics.median(kb))}')
            verdict = 'ok' if max(peaks[p, args.designs]) < TARGET_KB else 'MISSED'
            print(f'{p:<50} {cells[0]:>22} {cells[1]:>22}   {verdict}')
        print(f'target: under {TARGET_KB} KB with the large library, as with the shipped one')
        runner = os.path.join(os.path.dirname(programs[0]), 'bench', 'tk-bench-run')
        if os.access(runner, os.X_OK):
            # Both folders' runs in turn on one core, each started by env -C (the same on both
            # sides), medians of tk-bench-run.
            print(f'\ntime of tesserak /ANEWS, shipped library against {args.designs} designs, '
                  f'{args.timed} runs each, interleaved, on core {args.core} (ms: median, fastest)')
            for p in programs:
                sides = []
                for designs in (0, args.designs):
                    sides += ['--', 'env', '-C', folders[p, designs], p, '/ANEWS']
                out = subprocess.run(['taskset', '-c', args.core, runner, '-n', str(args.timed), '-w', '20']
                                     + sides[1:], capture_output=True, text=True, check=True).stdout.split('\n')
                (m0, f0), (m1, f1) = [tuple(float(x) for x in line.split()[:2]) for line in out[:2]]
                verdict = 'ok' if m1 - m0 <= TARGET_MS else 'MISSED'
                print(f'{p:<50} {m0:.2f} / {f0:.2f}   {m1:.2f} / {f1:.2f}   +{m1 - m0:.2f} ms   {verdict}')
            print(f'target: the large library within +{TARGET_MS} ms of the shipped one')
        if shutil.which('strace'):
            print('\nsystem calls of one small run (strace -c -f, shipped library)')
            names = ('openat', 'newfstatat', 'fstat', 'read', 'pread64', 'lseek', 'close')
            print(f'{"program":<50} {"total":>6} ' + ' '.join(f'{n:>10}' for n in names))
            for p in programs:
                total, calls = syscalls(p, folders[p, 0])
                print(f'{p:<50} {total:>6} ' + ' '.join(f'{calls.get(n, 0):>10}' for n in names))
    finally:
        shutil.rmtree(top)


main()
