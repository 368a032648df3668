#include "launcher/node.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace launcher {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True when dir holds a file whose name is name in any case.
bool HoldsAnyCase(const std::string& dir, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (Lower(entry.path().filename().string()) == Lower(name)) return true;
    return false;
}

// Removes the files in dir that are name in another case, so that the door
// finds the one the launcher writes.
void RemoveOtherCases(const std::string& dir, const std::string& name) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        if (file != name && Lower(file) == Lower(name)) stale.push_back(entry.path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

NodeFilesResult Failed(const std::string& what, const std::string& dir) {
    NodeFilesResult r;
    r.error = "cannot write " + what + " in " + dir + ": " + std::strerror(errno);
    return r;
}

} // namespace

std::string NodeDirectory(const std::string& named, const std::string& dropFile,
                          std::string& error) {
    fs::path given = named.empty() ? fs::path(dropFile).parent_path() : fs::path(named);
    if (given.empty()) given = ".";
    std::string dir = fs::absolute(given).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "the node directory " + dir + " is not there";
        return {};
    }
    return dir;
}

nodefiles::CallFacts CallFactsFor(const DropFacts& facts, const Settings& settings,
                                  const LinkChoice& link) {
    nodefiles::CallFacts call;
    call.bbsName = facts.bbsName.empty() ? settings.bbsName : facts.bbsName;
    call.sysop = !settings.sysop.empty() ? settings.sysop
                 : !facts.sysop.empty()  ? facts.sysop
                                         : "Sysop";
    call.port = link.port;
    call.baud = facts.baud;
    call.name = facts.name;
    call.handle = facts.handleName;
    call.location = facts.location;
    call.ansi = facts.ansi;
    call.security = facts.security;
    call.minutesLeft = facts.minutesLeft;
    call.screenLength = facts.screenLength;
    call.userRecord = facts.userRecord;
    return call;
}

NodeFilesResult WriteNodeFiles(const std::string& nodeDir, const nodefiles::CallFacts& call,
                               const Settings& settings, const std::string& bbsRa) {
    RemoveOtherCases(nodeDir, "DORINFO1.DEF");
    RemoveOtherCases(nodeDir, "EXITINFO.BBS");
    if (!nodefiles::WriteDropFiles(nodeDir, call, nodefiles::ExitInfoFor(call)))
        return Failed("DORINFO1.DEF and EXITINFO.BBS", nodeDir);
    NodeFilesResult r;
    r.ok = true;
    if (!bbsRa.empty() && HoldsAnyCase(bbsRa, "CONFIG.RA")) {
        r.ra = bbsRa;
        return r;
    }
    nodefiles::BbsSettings bbs;
    bbs.sysop = call.sysop;
    bbs.chatCommand = settings.chat;
    for (size_t k = 0; k < settings.commands.size(); ++k)
        bbs.sysopCommands[k] = settings.commands[k];
    // USERDOES.<node> goes into the node directory; a path too long for
    // the record is named relative to it (the door runs there).
    bbs.systemPath = nodeDir.size() < 60 ? nodeDir + "/" : ".\\";
    RemoveOtherCases(nodeDir, "CONFIG.RA");
    if (!nodefiles::WriteConfigRa(nodeDir, nodefiles::ConfigRaFor(bbs)))
        return Failed("CONFIG.RA", nodeDir);
    r.ra = nodeDir;
    return r;
}

} // namespace launcher
