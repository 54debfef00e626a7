#!/usr/bin/env python3
"""An automatic /T run for every body shape against its floor, three cp runs of the body (on
the disk each followed by sync of that copy, as the program flushes its saves; in tmpfs plain
cp), runs interleaved (floor, run, floor, run, ...), medians, the load average printed; and
the bytes each run writes, counted with strace, so the number of body copies is checked:

    python3 bench/shapes.py PROGRAM [--mb N] [--runs N] [--gb] [--where DIR ...] [--cores LIST]

Prints one line per shape and folder: median run, median floor, run / (3 x cp), target, verdict,
peak memory, and the copies of the body written (bytes written to files / body size). Then the
byte floor: two cp runs of the run's own bulletin file (the saved NEWS.TK, each with sync on the
disk), taken in the same rounds; run / (2 x cp of NEWS.TK), target <= 1.1 in tmpfs, <= 1.2 on the
disk (every 100 MB shape). Both sides run pinned to the cores of --cores (taskset, default 0-3);
the spread of each figure is its fastest and slowest round."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import perfile  # noqa: E402
import tkfiles  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument('program')
ap.add_argument('--mb', type=int, default=100)
ap.add_argument('--runs', type=int, default=5)
ap.add_argument('--gb', action='store_true', help='add a 1 GB body of CR LF lines')
ap.add_argument('--where', nargs='*', default=None)
ap.add_argument('--cores', default='0-3', help='taskset core list for both sides')
a = ap.parse_args()
pin = ['taskset', '-c', a.cores]
prog = os.path.abspath(a.program)
data = os.path.join(os.path.dirname(prog), 'data')
env = {k: v for k, v in os.environ.items() if k != 'TERM'}


def bulletin():
    return tkfiles.bulletin(b'old body\r\n')
def timed(words, cwd):
    # The peak memory is GNU time's: ru_maxrss seen from Python would count the forked
    # interpreter as well.
    s = time.perf_counter()
    r = subprocess.run(pin + ['/usr/bin/time', '-o', 'peak.txt', '-f', '%M'] + words, cwd=cwd, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.perf_counter() - s
    if r.returncode != 0:
        raise SystemExit('%s failed (%d)' % (' '.join(words), r.returncode))
    return t, int(open(os.path.join(cwd, 'peak.txt')).read().split()[-1])


def copies(cwd, source, count, disk):
    """count cp of source in the folder (each followed by sync of the copy on a disk), timed."""
    s = time.perf_counter()
    for i in range(count):
        subprocess.run(pin + ['cp', source, 'copy%d.txt' % i], cwd=cwd, check=True)
        if disk:
            subprocess.run(pin + ['sync', 'copy%d.txt' % i], cwd=cwd, check=True)
    t = time.perf_counter() - s
    for i in range(count):
        os.remove(os.path.join(cwd, 'copy%d.txt' % i))
    return t


def floor(cwd, disk):
    """Three copies of the body, as the floor to compare with."""
    return copies(cwd, 'body.txt', 3, disk)


def byte_floor(cwd, disk):
    """Two copies of the bulletin file the run saved, as the floor of the bytes it writes."""
    return copies(cwd, 'NEWS.TK', 2, disk)


def bytes_written(cwd):
    """Bytes the run writes to each file (writes and kernel copies), from strace."""
    if not shutil.which('strace'):
        return None
    log = os.path.join(cwd, 'strace.txt')
    subprocess.run(['strace', '-f', '-o', log, prog, '/ANEWS', '/Tbody.txt'], cwd=cwd, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    total = {}
    for name, s in perfile.per_file(log):
        put = sum(s.get(k, (0, 0))[1] for k in ('write', 'copy_file_range to'))
        if put > 0:
            total[name] = total.get(name, 0) + put
    os.remove(log)
    return total


# (label, repeated unit, size, target of run / (3 x cp) or None, runs)
shapes = [
    ('1 KB of CR LF lines', b'x' * 78 + b'\r\n', 1 << 10, None, a.runs),
    ('1 MB of CR LF lines', b'x' * 78 + b'\r\n', 1 << 20, None, a.runs),
    ('CR LF lines of 80', b'x' * 78 + b'\r\n', a.mb << 20, 1.0),
    ('LF-only lines of 80', b'y' * 79 + b'\n', a.mb << 20, 1.0),
    ('empty lines, CR LF', b'\r\n', a.mb << 20, 1.0),
    ('empty lines, LF', b'\n', a.mb << 20, 1.2),
    ('one line', b'z' * 4096, a.mb << 20, 1.0),
]
shapes = [s[:4] + (a.runs,) if len(s) == 4 else s for s in shapes]
if a.gb:
    shapes.append(('1 GB of CR LF lines', b'x' * 78 + b'\r\n', 1 << 30, 1.0, max(3, a.runs // 2)))
wheres = a.where or ['/tmp'] + (['/dev/shm'] if os.access('/dev/shm', os.W_OK) else [])
commit = subprocess.run(['git', '-C', os.path.dirname(os.path.abspath(__file__)), 'rev-parse', '--short',
                         'HEAD'], capture_output=True, text=True).stdout.strip() or '?'
print('commit %s, load average %.2f %.2f %.2f, %d cores, both sides on cores %s' % (
    (commit,) + os.getloadavg() + (os.cpu_count(), a.cores)))
print('%-10s %-22s %9s %9s %8s %7s %-7s %8s %s' % ('folder', 'body', 'run_ms', '3cp_ms', 'ratio',
                                                  'target', 'verdict', 'peak_KB', 'body copies written'))
for where in wheres:
    disk = not where.startswith('/dev/shm')
    kind = subprocess.run(['df', '--output=fstype', where], capture_output=True, text=True).stdout.split()[-1]
    peaks, byte_lines = [], []
    byte_target = 1.2 if disk else 1.1
    for label, unit, size, target, nruns in shapes:
        d = tempfile.mkdtemp(prefix='tk-shapes-', dir=where)
        try:
            for f in ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL'):
                shutil.copy(os.path.join(data, f), d)
            tkfiles.write_shape(os.path.join(d, 'body.txt'), unit, size)
            runs, floors, floors2, peak = [], [], [], 0
            for i in range(nruns):
                floors.append(floor(d, disk))
                # Both sides write into files that do not exist yet: the floor's copies are
                # removed after each round, and so is the display file of the run before (its
                # 100 MB would otherwise be freed inside the run, at the rename over it).
                open(os.path.join(d, 'NEWS.TK'), 'wb').write(bulletin())
                if os.path.exists(os.path.join(d, 'NEWS.BBS')):
                    os.remove(os.path.join(d, 'NEWS.BBS'))
                t, rss = timed([prog, '/ANEWS', '/Tbody.txt'], d)
                runs.append(t)
                peak = max(peak, rss)
                floors2.append(byte_floor(d, disk))
            r, f = statistics.median(runs) * 1000, statistics.median(floors) * 1000
            f2 = statistics.median(floors2) * 1000
            byte_lines.append('%-10s %-22s %9.1f %9.1f %8.2f %7s %-7s (runs %s, floors %s ms)' % (
                kind, label, r, f2, r / f2, '' if target is None else '<= %.1f' % byte_target,
                '' if target is None else 'ok' if r / f2 <= byte_target else 'MISSED',
                ' '.join('%.0f' % (x * 1000) for x in runs), ' '.join('%.0f' % (x * 1000) for x in floors2)))
            open(os.path.join(d, 'NEWS.TK'), 'wb').write(bulletin())
            w = bytes_written(d)
            written = '' if w is None else '%.2f (%s)' % (
                sum(w.values()) / size, ', '.join('%s %d B' % kv for kv in sorted(w.items())))
            peaks.append((label, peak))
            verdict = '' if target is None else 'ok' if r / f <= target else 'MISSED'
            print('%-10s %-22s %9.1f %9.1f %8.2f %7s %-7s %8d %s; spread run %.0f-%.0f, 3cp %.0f-%.0f ms' % (
                kind, label, r, f, r / f, '' if target is None else '<= %.1f' % target, verdict,
                peak, written, min(runs) * 1000, max(runs) * 1000, min(floors) * 1000,
                max(floors) * 1000), flush=True)
        finally:
            shutil.rmtree(d, ignore_errors=True)
    print('%-10s %-22s %9s %9s %8s %7s %s' % ('folder', 'byte floor: body', 'run_ms', '2cpTK_ms',
                                              'ratio', 'target', 'verdict'))
    for line in byte_lines:
        print(line)
    # Peak memory must not grow with the body: every run under 6 MB, and the largest body of CR
    # LF lines no more than 256 KB above the 1 KB one (the shapes differ by the build buffer a
    # block needs, which does not grow with the body either).
    sizes = [p for label, p in peaks if 'CR LF lines' in label and ' of ' in label]
    worst = max(p for _, p in peaks)
    flat = sizes[-1] - sizes[0] <= 256
    print('%-10s peak memory: %s KB; target under 6144 KB, and flat from 1 KB to %s of CR LF lines '
          '(%d KB -> %d KB): %s' % (kind, ' / '.join(str(p) for _, p in peaks),
                                    '1 GB' if a.gb else '%d MB' % a.mb, sizes[0], sizes[-1],
                                    'ok' if worst < 6144 and flat else 'MISSED'), flush=True)
