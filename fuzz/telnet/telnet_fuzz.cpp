// The telnet filter of the driver: the input, cut into reads at arbitrary
// places (each piece's length comes from the input), is what a client sent.
// The filtered data is never longer than what came in, and every answer is
// a whole telnet command.
#include "fuzz/support/fuzzpc.h"
#include "platform/fossil/telnet.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::fossil::TelnetReader reader;
    std::string offered;
    reader.Offer(offered);
    std::string out, reply;
    size_t at = 0;
    while (at < size) {
        size_t piece = 1 + data[at] % 16;
        ++at;
        if (piece > size - at) piece = size - at;
        const size_t before = out.size();
        reader.Feed(data + at, piece, out, reply);
        fuzz::Check(out.size() - before <= piece, "more data out than came in");
        at += piece;
    }
    // Answers are IAC, a command, an option: three bytes each.
    fuzz::Check(reply.size() % 3 == 0, "an answer that is not a whole command");
    for (size_t i = 0; i < reply.size(); i += 3) {
        fuzz::Check(static_cast<uint8_t>(reply[i]) == pc::fossil::telnet::IAC,
                    "an answer without IAC");
        const uint8_t command = static_cast<uint8_t>(reply[i + 1]);
        fuzz::Check(command >= pc::fossil::telnet::WILL, "an answer that is not WILL/WONT/DO/DONT");
    }
    return 0;
}
