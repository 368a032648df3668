#include "platform/runtime/nulldevice.h"

#include <fcntl.h>

namespace pc {

int NullDevice() {
    static int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

} // namespace pc
