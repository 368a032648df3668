#include "console/exitinfopage.h"

#include "console/consolestate.h"
#include "console/statuspage.h"
#include "kit/state/exitinfo.h"
#include "platform/dos.h"

namespace console {

void SetExitInfoPage(uint8_t page) {
    kit::ExitInfoRecord record;
    pc::FileRec f;
    pc::Assign(f, "EXITINFO.BBS");
    pc::Reset(f, sizeof(record));
    pc::BlockRead(f, &record, 1);
    pc::Close(f);
    record.StatusLine = page;
    pc::Rewrite(f, sizeof(record));
    pc::BlockWrite(f, &record, 1);
    pc::Close(f);
    if (page != CdPage) CdPageActive = false;
}

} // namespace console
