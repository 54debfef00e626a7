/* Preloaded by bench/durability.py: fsync and fdatasync return at once, so one build of the
   program can be timed with and without its flushes. Only for measuring. */
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
