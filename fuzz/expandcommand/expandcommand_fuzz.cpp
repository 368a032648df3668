// The command lines of the sysop commands, chat and the transfer protocol:
// the input gives, separated by 0 bytes, the template (from CONFIG.RA), the
// caller's first and last name, the door's two parameters and COMSPEC. The
// line is at most 255 characters and, as long as it is not cut, every
// value stands in it as one shell word: a shell sees the name in a *F as
// exactly the caller's first name.
#include "console/expandcommand.h"
#include "fuzz/support/fuzzpc.h"
#include "kit/state/doorstate.h"
#include "platform/runtime/dos.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How a POSIX shell reads text that should be one word: single quotes keep
// everything up to the next one, a backslash outside quotes keeps the next
// character, and any blank or other metacharacter outside quotes (or an
// unclosed quote) means it is not one plain word: nothing then.
std::optional<std::string> OneShellWord(std::string_view text) {
    constexpr std::string_view special = " \t\n|&;<>()$`\\\"'*?[#~={}";
    std::string word;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'') {
            size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (ch == '\\') {
            if (i + 1 >= text.size()) return std::nullopt;
            word += text[++i];
        } else if (special.find(ch) != std::string_view::npos) {
            return std::nullopt;
        } else {
            word += ch;
        }
    }
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshPc(true);
    fuzz::Pieces pieces(data, size, '\0');
    std::string templ(pieces.Next());
    kit::DoorState.UserFirstName = pieces.Next();
    kit::DoorState.UserLastName = pieces.Next();
    static std::vector<std::string> args;
    args = {"vexline", std::string(pieces.Next()), std::string(pieces.Next())};
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& a : args) argv.push_back(a.data());
    pc::SetArgs(static_cast<int>(argv.size()), argv.data());
    setenv("COMSPEC", std::string(pieces.Next()).c_str(), 1);

    const std::string line = console::ExpandCommand(templ);
    fuzz::Check(line.size() <= console::CommandLineMax, "a command line over 255 characters");
    // A template of just *F: a shell reads the line as one word, the name.
    const std::string word = console::ExpandCommand("*F");
    const std::string name = kit::DoorState.UserFirstName.str();
    if (word.size() < console::CommandLineMax) {
        const std::optional<std::string> read = OneShellWord(word);
        fuzz::Check(read.has_value(), "*F is not one shell word");
        fuzz::Check(name.empty() || *read == name, "*F reads as another name");
    }
    return 0;
}
