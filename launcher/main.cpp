// vexline-launch: starts the door for a BBS that writes DOOR32.SYS or
// DOOR.SYS instead of the door's own drop files.
//
//   vexline-launch [--door PROGRAM] [--settings FILE] [--node-dir DIR]
//                  [--stdio] DROPFILE [DOOR-PARAMETER...]
//
// It reads the drop file, writes DORINFO1.DEF and EXITINFO.BBS (and a
// CONFIG.RA from its setting when $RA holds none) into the node directory
// (the drop file's directory unless --node-dir names one), chooses the
// caller's link from the comm type (--stdio: a caller on a line is on the
// standard streams), runs the door there with the node number
// as its first parameter, writes the caller's security and minutes left
// back into the drop file and ends with the door's exit code. A drop file
// or setting that is wrong ends it with a message on standard error and
// exit code 20 before anything is written.
#include "launcher/dropfile.h"
#include "launcher/hostos.h"
#include "launcher/link.h"
#include "launcher/settings.h"
#include "launcher/writeback.h"
#include "tools/nodefiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace launcher;

constexpr int LauncherFailed = 20;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "vexline-launch: %s\n", message.c_str());
    std::exit(LauncherFailed);
}

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: vexline-launch [--door PROGRAM] [--settings FILE] "
                         "[--node-dir DIR] [--stdio] DROPFILE [DOOR-PARAMETER...]\n"
                         "DROPFILE is a DOOR32.SYS or a DOOR.SYS (by its name, in any case)\n");
    std::exit(LauncherFailed);
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The file in dir whose name is name in any case, or "".
std::string FindAnyCase(const std::string& dir, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path().string();
    return {};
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

// The door program: beside the launcher (a door directory made by
// install-door.sh), else where a package puts it relative to the launcher.
std::string DefaultDoor() {
    const std::string own = OwnDirectory();
    if (fs::exists(own + "/vexline")) return own + "/vexline";
    return own + "/" VEX_LAUNCH_DOOR_FROM_BINDIR;
}

std::vector<std::string> DoorEnvironment(const std::string& ra, const std::string& fossil) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("RA=", 0) == 0 || var.rfind("VEX_FOSSIL=", 0) == 0) continue;
        env.push_back(var);
    }
    env.push_back("RA=" + ra);
    env.push_back("VEX_FOSSIL=" + fossil);
    return env;
}

} // namespace

int main(int argc, char** argv) {
    std::string door, settingsFile, nodeDir, dropFile;
    std::vector<std::string> doorParameters;
    bool stdio = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        if (!dropFile.empty())
            doorParameters.push_back(a);
        else if (a == "--door")
            door = value();
        else if (a == "--settings")
            settingsFile = value();
        else if (a == "--node-dir")
            nodeDir = value();
        else if (a == "--stdio")
            stdio = true;
        else if (!a.empty() && a[0] != '-')
            dropFile = a;
        else
            Usage();
    }
    if (dropFile.empty()) Usage();
    if (door.empty()) door = DefaultDoor();
    door = fs::absolute(door).lexically_normal().string();
    if (!fs::is_regular_file(door)) Fail("the door program " + door + " is not there (--door)");

    // The setting: named, or beside the door program, or the defaults.
    Settings settings;
    if (settingsFile.empty() && fs::exists(fs::path(door).parent_path() / "vexline-launch.conf"))
        settingsFile = (fs::path(door).parent_path() / "vexline-launch.conf").string();
    if (!settingsFile.empty()) {
        std::string text;
        if (!ReadFile(settingsFile, text))
            Fail("cannot read the setting " + settingsFile + ": " + std::strerror(errno));
        SettingsResult s = ReadSettings(text, settingsFile);
        if (!s.ok) Fail(s.error);
        settings = s.settings;
    }
    settings.stdio = stdio;

    DropFormat format;
    if (!FormatFromName(dropFile, format))
        Fail("'" + dropFile + "' is neither a DOOR32.SYS nor a DOOR.SYS");
    std::string dropText;
    if (!ReadFile(dropFile, dropText))
        Fail("cannot read the drop file " + dropFile + ": " + std::strerror(errno));
    DropResult drop = format == DropFormat::Door32 ? ReadDoor32(dropText) : ReadDoorSys(dropText);
    if (!drop.ok) Fail(dropFile + ": " + drop.error);
    const DropFacts& facts = drop.facts;

    if (nodeDir.empty()) nodeDir = fs::path(dropFile).parent_path().string();
    if (nodeDir.empty()) nodeDir = ".";
    nodeDir = fs::absolute(nodeDir).lexically_normal().string();
    if (nodeDir.size() > 1 && nodeDir.back() == '/') nodeDir.pop_back();
    if (!fs::is_directory(nodeDir)) Fail("the node directory " + nodeDir + " is not there");

    LinkChoice link = ChooseLink(facts, settings, ProcessDescriptors());
    if (!link.ok) Fail(link.error);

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

    RemoveOtherCases(nodeDir, "DORINFO1.DEF");
    RemoveOtherCases(nodeDir, "EXITINFO.BBS");
    if (!nodefiles::WriteDropFiles(nodeDir, call, nodefiles::ExitInfoFor(call)))
        Fail("cannot write DORINFO1.DEF and EXITINFO.BBS in " + nodeDir + ": " +
             std::strerror(errno));

    // The BBS's CONFIG.RA when RA names a directory that has one; else one
    // from the setting, in the node directory.
    std::string ra;
    if (const char* env = std::getenv("RA"); env && *env && !FindAnyCase(env, "config.ra").empty())
        ra = env;
    if (ra.empty()) {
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
            Fail("cannot write CONFIG.RA in " + nodeDir + ": " + std::strerror(errno));
        ra = nodeDir;
    }

    std::vector<std::string> args = {door, std::to_string(facts.node)};
    args.insert(args.end(), doorParameters.begin(), doorParameters.end());
    const auto started = std::chrono::steady_clock::now();
    std::string message;
    const int code = RunProgram(door, args, DoorEnvironment(ra, link.fossil), nodeDir, message);
    if (code < 0) Fail(message);
    const int spent = static_cast<int>(
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - started)
            .count());

    // What the door changed goes back into the host's drop file.
    std::string record;
    kit::ExitInfoRecord after;
    if (ReadFile(nodeDir + "/EXITINFO.BBS", record) && record.size() >= sizeof after) {
        std::memcpy(static_cast<void*>(&after), record.data(), sizeof after);
        std::string now;
        if (ReadFile(dropFile, now)) {
            const std::string back = WrittenBack(now, format, OutcomeOf(after, spent));
            if (back != now && !nodefiles::WriteWholeFile(dropFile, back.data(), back.size()))
                std::fprintf(stderr, "vexline-launch: cannot write back %s: %s\n", dropFile.c_str(),
                             std::strerror(errno));
        }
    } else {
        std::fprintf(stderr, "vexline-launch: the door left no EXITINFO.BBS; %s is unchanged\n",
                     dropFile.c_str());
    }
    return code;
}
