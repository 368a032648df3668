/* The scale benchmark's anchor: the least a node can do to save a shared
 * file of the wall's size at the same moment as every other node.
 *
 *   anchor_save DIR SIZE
 *
 * waits until its standard input reaches its end (the benchmark closes the
 * pipe of all anchors at once), then takes the exclusive fcntl lock on
 * DIR/anchor.lck (waiting in the kernel), reads DIR/anchor.dat (SIZE bytes),
 * writes a changed copy to a temporary file in DIR, flushes it, renames it
 * over the file, flushes the directory and lets the lock go. It then writes
 * the monotonic clock's time of its end (nanoseconds, 8 bytes) to its
 * standard output and ends. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static char data[1 << 16];

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* dir = argv[1];
    size_t size = (size_t)atol(argv[2]);
    if (size > sizeof data) return 2;
    char lockPath[4096], dataPath[4096], tempPath[4096];
    snprintf(lockPath, sizeof lockPath, "%s/anchor.lck", dir);
    snprintf(dataPath, sizeof dataPath, "%s/anchor.dat", dir);
    snprintf(tempPath, sizeof tempPath, "%s/.anchor.dat.XXXXXX", dir);

    char go;
    while (read(0, &go, 1) > 0) {
    }

    int lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return 1;
    struct flock fl = {0};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(lock, F_SETLKW, &fl) != 0) return 1;

    int in = open(dataPath, O_RDONLY | O_CLOEXEC);
    ssize_t got = in < 0 ? 0 : read(in, data, size);
    if (in >= 0) close(in);
    if (got < 0) got = 0;
    data[0]++; /* the change: one slot moves */
    int out = mkostemp(tempPath, O_CLOEXEC);
    if (out < 0) return 1;
    if (write(out, data, size) != (ssize_t)size || fsync(out) != 0) return 1;
    close(out);
    if (rename(tempPath, dataPath) != 0) return 1;
    int d = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    close(lock);

    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
    return write(1, &ns, sizeof ns) == sizeof ns ? 0 : 1;
}
