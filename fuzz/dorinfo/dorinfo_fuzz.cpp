// DORINFO1.DEF as the BBS left it: the input is the file, read by the
// drop-file reader together with a sound EXITINFO.BBS. Whatever the lines
// hold, the reader ends with a result or an exit code, the minutes left are
// a number and the graphics mode is 0 or 1.
#include "fuzz/support/fuzzpc.h"
#include "kit/context/dropfiles.h"
#include "kit/state/exitinfo.h"
#include "kit/state/terminalstate.h"

#include <cstring>

namespace {

void Read() {
    kit::GetDorinfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshPc(true);
    kit::ExitInfoRecord rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.Name = "John Smith";
    rec.ScreenLength = 24;
    fuzz::PutFile("EXITINFO.BBS",
                  std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
    fuzz::PutFile("DORINFO1.DEF", std::string_view(reinterpret_cast<const char*>(data), size));
    int code = fuzz::RunProgram(Read);
    if (code == 0)
        fuzz::Check(kit::TerminalState.GraphicsMode <= 1, "graphics mode neither plain nor ANSI");
    return 0;
}
