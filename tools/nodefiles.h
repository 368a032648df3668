// The files a BBS leaves for one node, made from a few facts about the
// caller: the DORINFO1.DEF lines, the EXITINFO.BBS record and a CONFIG.RA
// record, and writing them (each file through the module that owns its
// form: kit/state/dorinfofile, kit/state/exitinfofile; every file replaced
// whole). Used by vexline-mknode (a demo node) and by vexline-launch (a
// node made from another BBS's drop file).
#pragma once
#include "kit/state/dorinfofile.h"
#include "kit/state/exitinfo.h"
#include "records/configra.h"

#include <array>
#include <cstdint>
#include <string>

namespace nodefiles {

// What the door learns about the call. Texts are CP437 as the door shows
// them; they must hold no line ends (Sanitized does that).
struct CallFacts {
    std::string bbsName = "VEXLINE DEMO BOARD";
    std::string sysop = "Demo Sysop";
    std::string port = "COM0"; // "COM0" a local log-on, "COM1".. a caller on a line
    uint32_t baud = 38400;     // EXITINFO.BBS keeps at most 65535
    std::string name = "Demo Caller";
    std::string handle = "Newcomer";
    std::string location = "Demo City";
    bool ansi = true;
    uint16_t security = 100;
    int minutesLeft = 60;
    uint16_t screenLength = 24;
    uint16_t userRecord = 0;
};

// The BBS's own settings that the door reads from CONFIG.RA.
struct BbsSettings {
    std::string sysop = "Demo Sysop";
    std::string systemPath;  // where USERDOES.<node> goes, DOS or Linux form
    std::string chatCommand; // Alt-C
    std::array<std::string, liner::SysopCommandCount> sysopCommands{}; // Alt-F1..Alt-F10
    uint8_t statusForeground = 0;                                      // black on cyan
    uint8_t statusBackground = 3;
};

// The text with every control character (CR, LF, NUL, ...) made a blank, so
// that it stays on its one line of a drop file.
std::string Sanitized(const std::string& text);

// DORINFO1.DEF's twelve lines.
kit::DorinfoLines DorinfoFor(const CallFacts& facts);
// The caller's EXITINFO.BBS record; the facts the call does not know are
// left zero.
kit::ExitInfoRecord ExitInfoFor(const CallFacts& facts);
liner::ConfigRaRecord ConfigRaFor(const BbsSettings& bbs);

// DORINFO1.DEF and EXITINFO.BBS into the node directory.
bool WriteDropFiles(const std::string& nodeDir, const CallFacts& facts,
                    const kit::ExitInfoRecord& info);
bool WriteConfigRa(const std::string& raDir, const liner::ConfigRaRecord& ra);

} // namespace nodefiles
