#include "platform/privatefile.h"

#include <sys/stat.h>

namespace pc {

bool MakePrivate(FileRec& f) {
    return fchmod(f.fd, 0600) == 0;
}

} // namespace pc
