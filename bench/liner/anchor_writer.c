/* The door benchmark's anchor: the least a program can do to send a screen.
 * anchor_writer FILE writes the bytes of FILE to descriptor 3 in one write
 * and ends. anchor_writer with no argument waits until descriptor 0 is
 * closed (a bare C program, for its resident memory). */
#include <fcntl.h>
#include <unistd.h>

static char buffer[1 << 16];

int main(int argc, char** argv) {
    if (argc < 2) {
        char ch;
        while (read(0, &ch, 1) > 0) {
        }
        return 0;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    for (ssize_t put = 0; n > 0 && put < n;) {
        ssize_t w = write(3, buffer + put, (size_t)(n - put));
        if (w <= 0) return 1;
        put += w;
    }
    return 0;
}
