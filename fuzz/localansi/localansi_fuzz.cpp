// The local ANSI interpreter: each line of the input as one sequence handed
// to it directly (from the "[" on, as the output's scanner and the file
// display hand them), then the whole input as text for the local screen,
// where the scanner cuts the sequences out. The cursor stays on the screen.
#include "fuzz/support/fuzzpc.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/localansi.h"
#include "platform/display/textcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshPc(false);
    fuzz::Pieces lines(data, size, '\n');
    while (!lines.Done()) {
        kit::LocalAnsi(lines.Next());
        fuzz::Check(pc::WhereX() >= 1 && pc::WhereX() <= 80, "local cursor column off the screen");
        fuzz::Check(pc::WhereY() >= 1 && pc::WhereY() <= 25, "local cursor row off the screen");
    }
    kit::SendString(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Check(pc::WhereX() >= 1 && pc::WhereX() <= 80, "local cursor column off the screen");
    fuzz::Check(pc::WhereY() >= 1 && pc::WhereY() <= 25, "local cursor row off the screen");
    return 0;
}
