#include "kit/state/exitinfo.h"

#include "platform/dos.h"

namespace kit {

void ReadExitInfo(ExitInfoRecord& rec) {
    ExitInfoRecord read;
    pc::FileRec f;
    pc::FileMode = pc::ReadWriteDenyNone;
    pc::Assign(f, ExitInfoFileName);
    pc::Reset(f, sizeof(ExitInfoRecord));
    pc::BlockRead(f, &read, 1);
    pc::Close(f);
    rec = read;
}

} // namespace kit
