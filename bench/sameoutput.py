#!/usr/bin/env python3
"""Compares the bulletin files and display files two builds write for every body shape, byte
for byte, and says what each build wrote:

    python3 bench/sameoutput.py BASE/tesserak NEW/tesserak [MEGABYTES] [FOLDER]

Each shape (CR LF lines of about 80 characters, LF-only lines, empty lines with CR LF and with
LF, one line of the whole size, a body without a final line end, mixed ends) is run three ways
with a "B" bulletin (both display files): the body given with /T, the body stored in NEWS.TK,
and the body stored in a NEWS.TK that has a second hard link (LINK.TK, which the new build
must leave showing the saved file). The large shapes are MEGABYTES
big (default 100), the rest small. FOLDER (default /dev/shm, else /tmp) holds the runs. The
exit status is 1 when any file differs."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402

base, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
mb = int(sys.argv[3]) if len(sys.argv) > 3 else 100
where = sys.argv[4] if len(sys.argv) > 4 else ('/dev/shm' if os.access('/dev/shm', os.W_OK) else '/tmp')
data = os.path.join(os.path.dirname(os.path.abspath(new)), 'data')


def bulletin(body):
    # A "B" bulletin (both display files) with box text; output folder 1, which the
    # configuration leaves blank: the current folder.
    return tkfiles.bulletin(body, mode='B', output_dir=1, header_lines=('Fresh news',),
                            footer_lines=('Fresh news',))
def sized(unit, size):
    return (unit * (size // len(unit) + 1))[:size]


size = mb << 20
shapes = {
    'crlf-lines': sized(b'x' * 78 + b'\r\n', size),
    'lf-lines': sized(b'y' * 79 + b'\n', size),
    'empty-crlf': sized(b'\r\n', size),
    'empty-lf': sized(b'\n', size),
    'one-line': b'z' * size,
    'no-final-end': b'first line\r\nsecond line\nlast line without end',
    'mixed-ends': b'crlf\r\nlf\ncr\rcr-lf-lf\r\n\nlone-cr-at-end\r' + b'\r\n\n\r' * 1000 + b'tail\n\n',
}
failed = False
root = tempfile.mkdtemp(prefix='tk-same-', dir=where)
env = {k: v for k, v in os.environ.items() if k != 'TERM'}
try:
    for name, body in shapes.items():
        for way in ('/T', 'stored', 'stored, hard-linked'):
            outs = []
            for prog in (base, new):
                d = os.path.join(root, os.path.basename(os.path.dirname(os.path.abspath(prog))) + '-' +
                                 str(len(outs)))
                shutil.rmtree(d, ignore_errors=True)
                os.makedirs(d)
                for f in ('TESSERA2.API', 'TESSERA2.HLP', 'TESSERA2.TDL'):
                    shutil.copy(os.path.join(data, f), d)
                words = [prog, '/ANEWS']
                if way == '/T':
                    open(os.path.join(d, 'NEWS.TK'), 'wb').write(bulletin(b'old body\r\n'))
                    open(os.path.join(d, 'BODY.TXT'), 'wb').write(body)
                    words.append('/TBODY.TXT')
                else:
                    open(os.path.join(d, 'NEWS.TK'), 'wb').write(bulletin(body))
                    if way.endswith('linked'):
                        os.link(os.path.join(d, 'NEWS.TK'), os.path.join(d, 'LINK.TK'))
                r = subprocess.run(words, cwd=d, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                outs.append((d, r.returncode))
            (da, ra), (db, rb) = outs
            names = sorted(set(os.listdir(da)) | set(os.listdir(db)))
            # The second name of a hard-linked bulletin file is not compared between the builds (a
            # build from before saves kept hard links parts them); it must show the new file.
            written = [n for n in names if n not in ('BODY.TXT', 'LINK.TK') and not n.startswith('TESSERA2.')]
            same = ra == rb
            if way.endswith('linked') and not filecmp.cmp(os.path.join(db, 'NEWS.TK'),
                                                          os.path.join(db, 'LINK.TK'), shallow=False):
                print('%-13s %-20s LINK.TK does not show the saved NEWS.TK' % (name, way))
                same = False
            for n in written:
                pa, pb = os.path.join(da, n), os.path.join(db, n)
                if not (os.path.exists(pa) and os.path.exists(pb) and filecmp.cmp(pa, pb, shallow=False)):
                    same = False
            sizes = ' '.join('%s %d' % (n, os.path.getsize(os.path.join(db, n)))
                             for n in written if os.path.exists(os.path.join(db, n)))
            print('%-13s %-20s %s  status %d/%d  %s' % (name, way, 'identical' if same else 'DIFFERENT',
                                                       ra, rb, sizes))
            failed |= not same
            for d, _ in outs:
                shutil.rmtree(d, ignore_errors=True)
finally:
    shutil.rmtree(root, ignore_errors=True)
sys.exit(1 if failed else 0)
