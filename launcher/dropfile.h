// The drop files of BBSes that start native Linux doors: DOOR32.SYS (11
// lines) and DOOR.SYS (the 52-line form, and its older first 31 lines).
// Reading one gives the caller's facts the door needs, or a message naming
// the line that is wrong; nothing is guessed for a line the door depends on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

enum class DropFormat { Door32, DoorSys };

// How the caller is connected, as the drop file says.
enum class CommType { Local, Serial, Telnet };

struct DropFacts {
    DropFormat format = DropFormat::Door32;
    CommType comm = CommType::Local;
    int handle = -1; // DOOR32.SYS: the inherited descriptor (serial or socket)
    int comPort = 0; // DOOR.SYS: the COM port number (0 is a local log-on)
    uint32_t baud = 0;
    std::string bbsName; // DOOR32.SYS only
    std::string name;    // the caller's real name
    std::string handleName;
    std::string location; // DOOR.SYS only
    std::string sysop;    // DOOR.SYS only (line 35 of the 52-line form)
    uint16_t security = 0;
    int minutesLeft = 0;
    bool ansi = true;
    uint16_t screenLength = 24;
    uint16_t userRecord = 0;
    int node = 1;
};

struct DropResult {
    bool ok = false;
    DropFacts facts;
    std::string path;  // the file read: the name given, in the case it has on disk
    std::string error; // when !ok: what is wrong, naming the line
    // The comm type was read (and a DOOR32.SYS handle when facts.handle is
    // not -1); they stand in facts even when a later line is wrong.
    bool commRead = false;
};

// Whether DOOR32.SYS line 2, the caller's handle, is read: not when the
// caller is on the launcher's standard streams (--stdio), where hosts write
// -1 or nothing there. A local log-on (comm type 0) never has one.
enum class HandleUse { Checked, NotUsed };

// The format a drop file's name gives (door32.sys or door.sys in any case);
// false for another name.
bool FormatFromName(const std::string& path, DropFormat& format);

// The lines of a text file: LF or CR LF ends a line; a last line without an
// end counts.
std::vector<std::string> SplitLines(const std::string& text);
// The text without blanks and tabs at either end.
std::string Trimmed(const std::string& s);

DropResult ReadDoor32(const std::string& text, HandleUse handle = HandleUse::Checked);
DropResult ReadDoorSys(const std::string& text);

// The drop file a host names: path as given when it is there, else the
// entry of its directory whose name is the same in another case (the host
// may write DOOR32.SYS where the sysop wrote door32.sys, as a DOS host's
// names are case-blind); path itself when there is neither.
std::string FindDropFile(const std::string& path);

// The drop file at path (found by FindDropFile): its format by its name,
// then read as that format. A file that cannot be read (missing, a
// directory, no permission) is an error like a malformed one; the error
// names the file.
DropResult LoadDropFile(const std::string& path, HandleUse handle);

// A host's text as the door's CP437: valid UTF-8 with characters above
// 7Fh is translated (what CP437 lacks becomes '?'); anything else is taken
// as CP437 already. Control characters become blanks, then the blanks at
// either end go, so a text of controls alone is empty.
std::string DoorText(const std::string& hostText);

} // namespace launcher
