#!/usr/bin/env python3
"""What the durable saves cost: an automatic /T run of 1 KB, 1 MB and 100 MB bodies, runs
interleaved (A B A B), medians, on the disk (/tmp) and in tmpfs (/dev/shm):

    python3 bench/durability.py BEFORE/tesserak NOW/tesserak
    python3 bench/durability.py --nofsync NOW/tesserak

With two builds, BEFORE is a build from before the saves were flushed (commit dba5c95). With
--nofsync the one build runs with its flushes (NOW) and without them (BEFORE: bench/nofsync.c,
compiled here and preloaded, makes fsync return at once), which prices the flushes alone."""
import os, shutil, subprocess, statistics, sys, time, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tkfiles  # noqa: E402
preload = None
if sys.argv[1] == '--nofsync':
    new = os.path.abspath(sys.argv[2]); base = new + ' (no fsync)'
    preload = os.path.join(tempfile.mkdtemp(), 'nofsync.so')
    subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', preload,
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nofsync.c')], check=True)
else:
    base, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
def b21(body):
    return tkfiles.bulletin(body)
env={k:v for k,v in os.environ.items() if k!='TERM'}
print("load", os.getloadavg()[0])
for where in ('/tmp/fsb','/dev/shm/fsb'):
    os.makedirs(where, exist_ok=True)
    for size,runs in ((1<<10,41),(1<<20,21),(100<<20,7)):
        for f in ('TESSERA2.API','TESSERA2.HLP','TESSERA2.TDL'): shutil.copy(os.path.join(os.path.dirname(new), 'data', f), where)
        line=b'x'*78+b'\r\n'; body=line*(size//80+1)
        open(where+'/body.txt','wb').write(body[:size])
        t={base:[],new:[]}
        for i in range(runs):
            for prog in (base,new):
                open(where+'/NEWS.TK','wb').write(b21(b'old\r\n'))
                s=time.perf_counter()
                e = dict(env, LD_PRELOAD=preload) if prog == base and preload else env
                subprocess.run([new if preload else prog,'/ANEWS','/Tbody.txt'],cwd=where,env=e,stdin=subprocess.DEVNULL,stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL,check=True)
                t[prog].append(time.perf_counter()-s)
        mb,mn=statistics.median(t[base])*1000,statistics.median(t[new])*1000
        print(f"{where:14} {size:>10} B  before {mb:8.2f} ms  now {mn:8.2f} ms  +{mn-mb:7.2f} ms")
