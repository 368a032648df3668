#include "console/exitinfopage.h"

#include "console/consolestate.h"
#include "console/statuspage.h"
#include "kit/state/exitinfofile.h"

namespace console {

void SetExitInfoPage(uint8_t page) {
    kit::UpdateExitInfo([page](kit::ExitInfoRecord& rec) { rec.StatusLine = page; },
                        kit::ExitInfoWriteBack::Anew);
    if (page != CdPage) CdPageActive = false;
}

} // namespace console
