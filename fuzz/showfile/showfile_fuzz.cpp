// The file display: the input is an art file with the text-file control
// codes (pauses, clears, colour codes, caller and system codes, ANSI
// sequences), shown to a remote caller. The first byte chooses ANSI or
// plain and whether the kit's status line is on.
#include "fuzz/support/fuzzpc.h"
#include "kit/state/exitinfo.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/showfile.h"

#include <cstring>

namespace {

void Show() {
    kit::ShowFile("FUZZ.ASC", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    fuzz::FreshPc(true, (mode & 1) != 0);
    kit::TerminalState.StatusLineOn = (mode & 2) != 0;
    kit::ExitInfoRecord rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.Name = "John Smith";
    rec.Handle = "Johnny";
    rec.ScreenLength = 24;
    rec.DateFormat = mode >> 4;
    fuzz::PutFile("EXITINFO.BBS",
                  std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
    fuzz::PutFile("FUZZ.ASC", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    fuzz::RunProgram(Show);
    return 0;
}
