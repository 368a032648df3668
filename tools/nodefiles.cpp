#include "tools/nodefiles.h"

#include "kit/state/exitinfofile.h"
#include "platform/files/wholefile.h"

namespace nodefiles {

namespace {

std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}
std::string RestWords(const std::string& s) {
    size_t blank = s.find(' ');
    return blank == std::string::npos ? std::string{} : s.substr(blank + 1);
}

} // namespace

std::string Sanitized(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

kit::DorinfoLines DorinfoFor(const CallFacts& f) {
    const std::string sysop = Sanitized(f.sysop), name = Sanitized(f.name);
    const int minutes = f.minutesLeft < 0 ? 0 : f.minutesLeft;
    const std::string lines[kit::DorinfoLineCount] = {Sanitized(f.bbsName),
                                                      FirstWord(sysop),
                                                      RestWords(sysop),
                                                      Sanitized(f.port),
                                                      std::to_string(f.baud) + " BAUD,N,8,1",
                                                      "0",
                                                      FirstWord(name),
                                                      RestWords(name),
                                                      Sanitized(f.location),
                                                      f.ansi ? "1" : "0",
                                                      std::to_string(f.security),
                                                      std::to_string(minutes)};
    kit::DorinfoLines out;
    for (int i = 0; i < kit::DorinfoLineCount; ++i) out.Line[i] = lines[i];
    return out;
}

kit::ExitInfoRecord ExitInfoFor(const CallFacts& f) {
    kit::ExitInfoRecord info;
    info.Baud = static_cast<uint16_t>(f.baud > 65535 ? 65535 : f.baud);
    info.Name = Sanitized(f.name);
    info.Location = Sanitized(f.location);
    info.Handle = Sanitized(f.handle);
    info.Security = f.security;
    info.ScreenLength = f.screenLength;
    info.TimeLimit = static_cast<uint16_t>(f.minutesLeft < 0 ? 0 : f.minutesLeft);
    info.UserRecord = f.userRecord;
    info.StatusLine = 1;
    return info;
}

liner::ConfigRaRecord ConfigRaFor(const BbsSettings& bbs) {
    liner::ConfigRaRecord ra;
    ra.Sysop = bbs.sysop;
    ra.StatusForeground = bbs.statusForeground;
    ra.StatusBackground = bbs.statusBackground;
    ra.SystemPath = bbs.systemPath;
    ra.ExternalChat = bbs.chatCommand;
    for (int i = 0; i < liner::SysopCommandCount; ++i)
        ra.SysopCommand[i] = bbs.sysopCommands[static_cast<size_t>(i)];
    return ra;
}

bool WriteDropFiles(const std::string& nodeDir, const CallFacts& facts,
                    const kit::ExitInfoRecord& info) {
    return kit::WriteDorinfoFile(nodeDir + "/DORINFO1.DEF", DorinfoFor(facts)) &&
           kit::WriteExitInfoFile(nodeDir + "/EXITINFO.BBS", info);
}

bool WriteConfigRa(const std::string& raDir, const liner::ConfigRaRecord& ra) {
    return pc::ReplaceWholeFile(raDir + "/CONFIG.RA", &ra, sizeof ra);
}

} // namespace nodefiles
