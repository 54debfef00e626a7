#!/usr/bin/env python3
"""The reads, writes and kernel copies of a traced run, per file:

    strace -f -o TRACE tesserak /ANEWS /TBODY && python3 bench/perfile.py TRACE

An unnamed file (a save before its rename) is named by the hidden name it is linked under;
descriptors duplicated with F_DUPFD_CLOEXEC count for the file they duplicate. bench/shapes.py
counts the bytes a run writes with per_file()."""
import re
import sys


def per_file(trace):
    """[(file, {kind: (calls, bytes)})] in the order the files were opened; kind is read, write,
    'copy_file_range to' or 'copy_file_range from'."""
    inst, label, stats, n = {}, {}, {}, 0

    def count(fd, kind, nbytes):
        s = stats.setdefault(inst[fd], {})
        calls, total = s.get(kind, (0, 0))
        s[kind] = (calls + 1, total + nbytes)

    for line in open(trace):
        line = re.sub(r'^\d+ +', '', line)
        m = re.match(r'openat\(AT_FDCWD, "([^"]*)", ([^)]*)\) *= (\d+)', line)
        if m:
            n += 1
            inst[m.group(3)] = n
            label[n] = m.group(1) + (' (unnamed)' if 'O_TMPFILE' in m.group(2) else '')
            continue
        m = re.match(r'fcntl\((\d+), F_DUPFD_CLOEXEC, 0\) *= (\d+)', line)
        if m and m.group(1) in inst:
            inst[m.group(2)] = inst[m.group(1)]
            continue
        # An unnamed file takes its hidden name through /proc, or from its descriptor itself.
        m = (re.match(r'linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", AT_FDCWD, "\.([^"]*)\.\w{6}"', line) or
             re.match(r'linkat\((\d+), "", AT_FDCWD, "\.([^"]*)\.\w{6}", AT_EMPTY_PATH\) *= 0', line))
        if m and m.group(1) in inst:
            label[inst[m.group(1)]] = m.group(2)
            continue
        m = re.match(r'(write|read|pread64|pwrite64)\((\d+), .*\) *= (\d+)', line)
        if m and m.group(2) in inst:
            count(m.group(2), {'pread64': 'read', 'pwrite64': 'write'}.get(m.group(1), m.group(1)),
                  int(m.group(3)))
            continue
        m = re.match(r'copy_file_range\((\d+), [^,]*, (\d+), .*\) *= (\d+)', line)
        if m:
            count(m.group(2), 'copy_file_range to', int(m.group(3)))
            count(m.group(1), 'copy_file_range from', int(m.group(3)))
    return [(label[i], s) for i, s in sorted(stats.items())]


if __name__ == '__main__':
    for name, s in per_file(sys.argv[1]):
        print('%-14s %s' % (name, '   '.join('%s: %d calls, %d bytes' % (k, c, b)
                                             for k, (c, b) in sorted(s.items()))))
