#!/usr/bin/env python3
"""A bulletin with a 10,000-line body exported as an HTML page and as a PNG picture:

    bench/export.py BUILD-DIR [LINES] [RUNS]     (default 10000 lines, 5 runs)

BUILD-DIR holds tesserak and, from a build with -DTK_BENCH=ON, bench/tk-bench-run, which gives
the median wall time and the peak memory of the runs. Prints one line per format, then the
picture's size and the memory it may take at most: its pixels (one byte each, as the drawing
library's palette picture holds them) and 16 MB. The picture is drawn by a second program the
first starts (tesserak-draw), so its line also gives the largest sum, sampled every 5 ms, of the
proportional set sizes (each shared page counted once in all) of tesserak and the processes
under it: the memory the export takes of the machine, held to the same limit."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402


def bulletin(name, lines):
    # Colour changes on every line, as a busy bulletin has them.
    body = b''.join(b'@%X%X@Line %05d of the body @0F@with \xb0\xb1\xb2\xdb and <&> to escape\r\n'
                    % (i % 8, 15 - i % 8, i) for i in range(lines))
    return tkfiles.bulletin(body, name=name, header_lines=('WELCOME',))


def pss(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_tree(pid):
    try:
        with open(f'/proc/{pid}/task/{pid}/children') as f:
            children = [int(c) for c in f.read().split()]
    except OSError:
        children = []
    return [pid] + [p for c in children for p in process_tree(c)]


def tree_peak(command, cwd, env):
    """The largest sum of the PSS of the command's process tree, in KB, and its parts."""
    run = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best, parts = 0, []
    while run.poll() is None:
        sizes = [pss(p) for p in process_tree(run.pid)]
        if sum(sizes) > best:
            best, parts = sum(sizes), sizes
        time.sleep(0.005)
    return best, parts


def main():
    build = os.path.abspath(sys.argv[1])
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    runs = sys.argv[3] if len(sys.argv) > 3 else '5'
    program = os.path.join(build, 'tesserak')
    runner = os.path.join(build, 'bench', 'tk-bench-run')
    if not os.path.exists(runner):
        sys.exit(f'{runner} is missing: configure {build} with -DTK_BENCH=ON and build it')
    where = tempfile.mkdtemp(prefix='tk-bench-export-')
    for f in ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL'):
        shutil.copy(os.path.join(build, 'data', f), where)
    with open(os.path.join(where, 'BIG.TK'), 'wb') as f:
        f.write(bulletin('BIG', lines))
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    peak = 0
    for fmt in ('html', 'png'):
        out = subprocess.run([runner, '-n', runs, '-w', '1', program, '--export', fmt, 'BIG'],
                             cwd=where, env=env, check=True, capture_output=True, text=True).stdout.split()
        size = os.path.getsize(os.path.join(where, f'BIG.{fmt}'))
        peak = int(out[2])
        print(f'{fmt:4} {lines} body lines: median {float(out[0]):.0f} ms, fastest {float(out[1]):.0f} ms, '
              f'peak {peak // 1024} MB ({peak} KB), file {size // 1024} KB')
        if fmt == 'html':
            print(f'html target: at most 16384 KB for any body ({"met" if peak <= 16384 else "missed"})')
    with open(os.path.join(where, 'BIG.png'), 'rb') as f:
        width, height = struct.unpack('>II', f.read(24)[16:24])
    limit = width * height // 1024 + 16 * 1024
    print(f'png  picture {width} x {height} = {width * height} pixels: at most {limit} KB '
          f'({"met" if peak <= limit else "missed"})')
    tree, parts = tree_peak([program, '--export', 'png', 'BIG'], where, env)
    print(f'png  all its processes at once: {tree} KB of PSS ({" + ".join(str(p) for p in parts)}), '
          f'at most {limit} KB ({"met" if tree <= limit else "missed"})')
    err = subprocess.run([program, '--export', 'png', 'BIG'], cwd=where, env=env,
                         capture_output=True, text=True).stderr.strip()
    print(f'png  message: {err}')
    shutil.rmtree(where)


main()
