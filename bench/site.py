#!/usr/bin/env python3
"""tesserak --site over N small bulletins (a page each, index.html, feed.xml):

    bench/site.py BUILD-DIR [N] [ROUNDS]     (default N = 1000, ROUNDS = 3)

Prints the load average, then each round's wall time and peak memory (the largest resident set
of the program and of its export runs, from wait4), and the median wall time. --png adds a
picture per bulletin when the word is given after ROUNDS."""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from allbulletins import folder  # noqa: E402  the same folder of small bulletins


def main():
    build = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    png = '--png' in sys.argv[4:]
    program = os.path.abspath(os.path.join(build, 'tesserak'))
    env = {k: v for k, v in os.environ.items() if k != 'TERM'}
    print('load average %.2f %.2f %.2f' % os.getloadavg())
    times = []
    for r in range(rounds):
        where = folder(build, n)
        args = [program, '--site', 'www', '--site-url', 'https://bbs.example/'] + (['--png'] if png else [])
        start = time.monotonic()
        p = subprocess.Popen(args, cwd=where, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        took = time.monotonic() - start
        children = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        pages = len([f for f in os.listdir(os.path.join(where, 'www')) if f.endswith('.html')])
        print(f'round {r + 1}: {took:.2f} s, exit {os.waitstatus_to_exitcode(status)}, {pages} pages, '
              f'peak memory {usage.ru_maxrss / 1024:.1f} MB (largest run so far {children / 1024:.1f} MB)')
        times.append(took)
        shutil.rmtree(where)
    print(f'--site over {n} bulletins: median {statistics.median(times):.2f} s, '
          f'{statistics.median(times) / n * 1000:.1f} ms a bulletin')


if __name__ == '__main__':
    main()
