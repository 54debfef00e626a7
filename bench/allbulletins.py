#!/usr/bin/env python3
"""/A* over N small bulletins against N single automatic runs, in one folder each:

    bench/allbulletins.py BUILD-DIR [N]        (default N = 1000)

Prints the wall time of both, and of one run on average."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time


def bulletin(name):
    b = bytearray(b' ' * 773)
    b[0:12] = b'Tesserak 2.1'
    b[12:20] = name.encode().ljust(8)
    b[20] = ord('Y')
    for at, v in ((21, 0), (23, 0), (25, 0), (27, 0), (757, 7), (759, 15), (761, 0)):
        b[at:at + 2] = struct.pack('<h', v)
    for base in (29, 393):
        for i, v in enumerate([14, 7, 15, 8, 2, 1, 177]):
            b[base + 2 * i:base + 2 * i + 2] = struct.pack('<h', v)
    return bytes(b) + b'A small body\r\nof two lines\r\n'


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
    a = folder(build, n)
    t = time.monotonic()
    subprocess.run([program, '/A*'], cwd=a, env=env, check=True, stdin=subprocess.DEVNULL)
    all_time = time.monotonic() - t
    b = folder(build, n)
    t = time.monotonic()
    for i in range(n):
        subprocess.run([program, f'/AB{i:04}'], cwd=b, env=env, check=True, stdin=subprocess.DEVNULL)
    single_time = time.monotonic() - t
    for where in (a, b):
        shutil.rmtree(where)
    print(f'/A* over {n} bulletins: {all_time:.2f} s ({1000 * all_time / n:.2f} ms a bulletin)')
    print(f'{n} single runs:        {single_time:.2f} s ({1000 * single_time / n:.2f} ms a bulletin)')


main()
