#!/usr/bin/env python3
"""The body's character set on the /T path: automatic runs of two builds (BASE, NEW) and the
floor (three cp runs of the body, on the disk each followed by sync) interleaved round by round
(floor, BASE, NEW, floor, ...), medians and GNU time's peak memory, for bodies of plain ASCII
(read where they are, the kernel-copy path), code page 437 art, and UTF-8 (converted); and
/T- with the body piped in (cat body | tesserak /ANEWS /T-) beside /T:

    python3 bench/charset.py BASE NEW [--mb N] [--runs N] [--where DIR]

A BASE of "-" runs NEW alone (a build without /T- cannot run the /T- rows)."""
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

ap = argparse.ArgumentParser()
ap.add_argument('base')
ap.add_argument('new')
ap.add_argument('--mb', type=int, default=100)
ap.add_argument('--runs', type=int, default=7)
ap.add_argument('--where', default='/tmp')
a = ap.parse_args()
progs = [('NEW', os.path.abspath(a.new))] + ([] if a.base == '-' else [('BASE', os.path.abspath(a.base))])
data = os.path.join(os.path.dirname(progs[0][1]), 'data')
env = {k: v for k, v in os.environ.items() if k not in ('TERM', 'TESSERAK_CHARSET')}
disk = not a.where.startswith('/dev/shm')


def timed(cmd, cwd):
    s = time.perf_counter()
    r = subprocess.run(['/usr/bin/time', '-o', 'peak.txt', '-f', '%M', 'sh', '-c', cmd], cwd=cwd,
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    t = time.perf_counter() - s
    if r.returncode != 0:
        raise SystemExit('%s failed (%d)' % (cmd, r.returncode))
    return t, int(open(os.path.join(cwd, 'peak.txt')).read().split()[-1])


def floor(cwd):
    s = time.perf_counter()
    for i in range(3):
        subprocess.run(['cp', 'body.txt', 'copy%d.txt' % i], cwd=cwd, check=True)
        if disk:
            subprocess.run(['sync', 'copy%d.txt' % i], cwd=cwd, check=True)
    t = time.perf_counter() - s
    for i in range(3):
        os.remove(os.path.join(cwd, 'copy%d.txt' % i))
    return t


size = a.mb << 20
shapes = [
    ('ASCII, CR LF lines of 80', b'x' * 78 + b'\r\n', '/Tbody.txt'),
    ('CP437 art, CR LF lines', b'\xcd' * 39 + b'\xdb' * 39 + b'\r\n', '/Tbody.txt'),
    ('UTF-8, LF lines', ('\u2550' * 20 + ' caf\u00e9 ' * 6 + '\n').encode(), '/Tbody.txt'),
    ('ASCII, /T- from a pipe', b'x' * 78 + b'\r\n', '/T-'),
    ('UTF-8, /T- from a pipe', ('\u2550' * 20 + ' caf\u00e9 ' * 6 + '\n').encode(), '/T-'),
]
print('load average %.2f %.2f %.2f, %d cores, %s, %d MB bodies, %d rounds' % (
    os.getloadavg() + (os.cpu_count(), a.where, a.mb, a.runs)))
print('%-28s %-5s %9s %9s %7s %8s' % ('body', 'build', 'run_ms', '3cp_ms', 'ratio', 'peak_KB'))
for label, unit, how in shapes:
    d = tempfile.mkdtemp(prefix='tk-charset-', dir=a.where)
    try:
        for f in ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL'):
            shutil.copy(os.path.join(data, f), d)
        tkfiles.write_shape(os.path.join(d, 'body.txt'), unit, size)
        times = {n: [] for n, _ in progs}
        peaks = {n: 0 for n, _ in progs}
        floors = []
        for i in range(a.runs):
            floors.append(floor(d))
            for name, prog in (progs if i % 2 == 0 else progs[::-1]):
                if how == '/T-' and name == 'BASE':
                    continue
                open(os.path.join(d, 'NEWS.TK'), 'wb').write(tkfiles.bulletin(b'old body\r\n'))
                if os.path.exists(os.path.join(d, 'NEWS.BBS')):
                    os.remove(os.path.join(d, 'NEWS.BBS'))
                cmd = ("cat body.txt | '%s' /ANEWS /T-" % prog) if how == '/T-' else \
                    "'%s' /ANEWS /Tbody.txt" % prog
                t, rss = timed(cmd, d)
                times[name].append(t)
                peaks[name] = max(peaks[name], rss)
        f = statistics.median(floors) * 1000
        for name, _ in progs:
            if not times[name]:
                continue
            r = statistics.median(times[name]) * 1000
            print('%-28s %-5s %9.1f %9.1f %7.2f %8d' % (label, name, r, f, r / f, peaks[name]), flush=True)
    finally:
        shutil.rmtree(d, ignore_errors=True)
