// The inter-BBS one-liner: one echomail message per line of the wall, in
// the form the walls of the echo read today, and the retraction that takes
// a line back. docs/ftn.md describes both.
//
//   From    the signer's name          To       IBBS1LINE
//   Subject InterBBS Oneliner
//   AREA:FSX_DAT, MSGID, TZUTC, CHRS CP437 2, PID
//   Author: <name>
//   Source: <BBS name>
//   Oneliner: <text with pipe codes>   (more such lines for a long text)
//   tear line, origin line, SEEN-BY, PATH
//
// A retraction goes to VEXLINE with the subject "Oneliner retraction"
// and names the line's MSGID in its REPLY kludge and in a "Retract:" line;
// it has no Oneliner line, so a wall that does not know it shows nothing.
#pragma once
#include "ftn/address.h"
#include "ftn/packet.h"
#include "platform/runtime/pstring.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

constexpr std::string_view DefaultArea = "FSX_DAT";
constexpr std::string_view LineTo = "IBBS1LINE";
constexpr std::string_view LineSubject = "InterBBS Oneliner";
constexpr std::string_view RetractTo = "VEXLINE";
constexpr std::string_view RetractSubject = "Oneliner retraction";

constexpr size_t TextLength = 65;    // the wall's line
constexpr size_t AuthorLength = 25;  // the wall's name
constexpr size_t BbsNameLength = 40; // the name of the BBS a line comes from
constexpr size_t MsgidLength = 80;

// This system in the echo.
struct Station {
    std::string area = std::string(DefaultArea);
    Address address;     // the door's own address: a point of its BBS, or an AKA
    std::string bbsName; // the Source line and the origin line
};

// A line of the wall going out.
struct OutgoingLine {
    std::string_view text;   // CP437, at most 65 characters
    std::string_view colors; // the colour 1..15 of each character
    std::string_view author; // the signer's name, at most 25 characters
    int64_t utcSeconds = 0;
    int offsetMinutes = 0; // local time less UTC
};

// The message of a line, for the node dest (the node the packet goes to).
// serial makes its MSGID (msgid.h).
Message ComposeLine(const Station& station, const OutgoingLine& line, uint32_t serial,
                    const Address& dest);

// The retraction of the line whose MSGID is lineMsgid.
Message ComposeRetraction(const Station& station, std::string_view lineMsgid, uint32_t serial,
                          int64_t utcSeconds, int offsetMinutes, const Address& dest);

// A message of the wall's echo as the wall takes it. No field holds a
// control character.
struct WallMessage {
    enum class Kind : uint8_t { Line, Retraction };
    Kind kind = Kind::Line;
    Address origin;                     // the origin line's address, else the MSGID's
    pc::PString<BbsNameLength> bbsName; // the Source line, else the origin line's text
    pc::PString<AuthorLength> author;   // the Author line, else the From field
    pc::PString<TextLength> text;       // the Oneliner lines joined with blanks
    pc::PString<TextLength> colors;     // the colour 1..15 of each character of text
    pc::PString<MsgidLength> msgid;     // "" when the message has none
    pc::PString<MsgidLength> reply;     // a retraction: the MSGID of its line
    int64_t utcSeconds = 0;             // when it was written, when timeKnown
    int16_t offsetMinutes = 0;          // its writer's local time less UTC, when offsetKnown
    bool timeKnown = false, offsetKnown = false;
};

// The message as the wall takes it, when it is in the area (any case) and
// has the form of a line or a retraction; nullopt for every other message.
std::optional<WallMessage> ReadWallMessage(const Message& m, std::string_view area);

} // namespace ftn
