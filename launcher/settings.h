// The launcher's own setting, vexline-launch.conf: what a BBS that keeps no
// CONFIG.RA cannot say (the sysop's name and commands), and how a DOOR.SYS
// caller is reached. Lines "key = value"; blank lines and lines starting
// with '#' are skipped.
//
//   sysop      = Jane Doe           the sysop's name (CONFIG.RA)
//   bbs-name   = My Board           DORINFO1.DEF line 1 when the drop file has none
//   chat       = /usr/bin/mychat    the chat program (Alt-C)
//   command1   = ... command10      the sysop commands (Alt-F1 .. Alt-F10)
//   doorsys-link = stdio            a DOOR.SYS caller's link (stdio, fd:N, a device)
//   telnet     = no                 the DOOR.SYS link is a raw telnet connection
//   utf8       = no                 the caller's terminal speaks UTF-8
//   telnet-reserved-name = Admin    a handle no telnet-node caller may take
//                                   (one line each; the sysop's always)
//   telnet-line-interval = 10       one wall line per caller's address in
//                                   this many minutes at the telnet node
//                                   (0: no limit)
#pragma once
#include <array>
#include <string>
#include <vector>

namespace launcher {

struct Settings {
    std::string sysop; // empty: DOOR.SYS line 35, else "Sysop"
    std::string bbsName = "VEXLINE BBS";
    std::string chat;
    std::array<std::string, 10> commands{};
    std::string doorsysLink = "stdio";
    bool telnet = false;
    bool utf8 = false;
    std::vector<std::string> reservedNames; // the telnet node's
    int lineIntervalMinutes = 10;           // the telnet node's; 0: no limit
    // Set by the launcher's --stdio: a caller on a line is on the standard
    // streams, whatever handle the drop file names (hosts that hand native
    // doors their caller on stdio and handle telnet themselves).
    bool stdio = false;
};

struct SettingsResult {
    bool ok = false;
    Settings settings;
    std::string error;
};

// Reads the setting's text; an unknown key, a line without '=' or a value
// that does not fit is an error naming the line.
SettingsResult ReadSettings(const std::string& text, const std::string& fileName);

// The launcher's setting: the file named (--settings), else
// vexline-launch.conf in the door program's directory, else the defaults;
// stdio is the launcher's --stdio. A named file that cannot be read is an
// error.
SettingsResult LoadSettings(const std::string& named, const std::string& door, bool stdio);

} // namespace launcher
