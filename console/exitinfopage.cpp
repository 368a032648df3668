#include "console/exitinfopage.h"

#include "console/consolestate.h"
#include "kit/state/exitinfofile.h"

namespace console {

namespace {
constexpr uint8_t CdPage = 11;
}

void SetExitInfoPage(uint8_t page) {
    kit::UpdateExitInfo([page](kit::ExitInfoRecord& rec) { rec.StatusLine = page; },
                        kit::ExitInfoWriteBack::Anew);
    if (page != CdPage) CdPageActive = false;
}

} // namespace console
