// The text of an echomail message: the AREA line first, the kludge lines
// (a ^A, a name, a colon) and the message's own lines, then the tear line,
// the origin line, the SEEN-BY lines and the PATH kludge. Lines end with a
// CR; a reader takes CR LF and a lone LF for one as well.
#pragma once
#include "ftn/address.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftn {

struct EchomailParts {
    std::string area;
    std::string msgid;            // "address serial"
    std::string reply;            // the MSGID of the message this one answers; "" none
    int tzutcMinutes = 0;         // the writer's local time less UTC
    std::string chrs = "CP437 2"; // the character set
    std::string pid;              // the program that wrote it
    std::vector<std::string> lines;
    std::string tear;       // the text after "--- "
    std::string originText; // cut so the origin line fits in 79 characters
    Address originAddress;
    std::vector<Address> seenBy, path; // net/node
};

// The message's text, every line ended by a CR.
std::string ComposeEchomail(const EchomailParts& parts);

// What a reader finds in a message's text. The views point into the text.
struct EchomailView {
    std::string_view area; // "" for a message without an AREA line (netmail)
    std::string_view msgid, reply, chrs, tzutc, pid;
    std::vector<std::string_view> lines; // the message's own lines, kludges and trailer left out
    std::string_view origin;             // after " * Origin: "; the last one counts
    std::vector<std::string_view> seenBy, path; // after "SEEN-BY: " and "^APATH: "
};

EchomailView ReadEchomail(std::string_view text);

// The address in parentheses at the end of an origin line's text.
std::optional<Address> OriginAddress(std::string_view origin);
// The origin line's text before that address.
std::string_view OriginName(std::string_view origin);

} // namespace ftn
