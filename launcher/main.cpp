// vexline-launch: starts the door for a BBS that writes DOOR32.SYS or
// DOOR.SYS instead of the door's own drop files.
//
//   vexline-launch [--door PROGRAM] [--settings FILE] [--node-dir DIR]
//                  [--stdio] DROPFILE [DOOR-PARAMETER...]
//   vexline-launch [--door PROGRAM] [--settings FILE] --telnet-node TEMPLATE
//
// The second form serves one caller of the stand-alone telnet node
// (telnetcall.h); what follows is the first.
//
// Its steps, each in its own file: the command line (arguments.h); the
// door program and the setting (rundoor.h, settings.h); the drop file
// (dropfile.h); the caller's link from the comm type (link.h; --stdio: a
// caller on a line is on the standard streams); DORINFO1.DEF and
// EXITINFO.BBS (and a CONFIG.RA from the setting when $RA holds none) in
// the node directory, the drop file's directory unless --node-dir names one
// (node.h); the door run there with the node number as its first parameter
// (rundoor.h); the caller's security and minutes left written back into
// the drop file, which is replaced whole (writeback.h). It ends with the
// door's exit code. A command line, drop file or setting that is wrong ends
// it with exit code 20 before anything is written; the reason goes to the
// system log and to standard error, and the caller gets one line
// (refusal.h).
#include "launcher/arguments.h"
#include "launcher/dropfile.h"
#include "launcher/hostos.h"
#include "launcher/link.h"
#include "launcher/node.h"
#include "launcher/refusal.h"
#include "launcher/rundoor.h"
#include "launcher/settings.h"
#include "launcher/telnetcall.h"
#include "launcher/writeback.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace launcher;

constexpr int LauncherFailed = 20;

// The caller's line as far as it is known; every refusal is told there too.
int caller = -1;

[[noreturn]] void Fail(const std::string& message, const std::string& details = {}) {
    Refuse(message, caller, ProcessDescriptors(), ProcessReporting(), details);
    std::exit(LauncherFailed);
}

} // namespace

int main(int argc, char** argv) {
    const ArgumentsResult read = ReadArguments(std::vector<std::string>(argv + 1, argv + argc));
    const Arguments& args = read.arguments;
    const Descriptors& descriptors = ProcessDescriptors();
    caller = CallerLine(args.stdio, nullptr, nullptr, descriptors);
    if (!read.ok) Fail("the command line is not one it takes", UsageText);
    if (!args.telnetTemplate.empty()) return RunTelnetCall(args, VEX_LAUNCH_DOOR_FROM_BINDIR);

    std::string error;
    const std::string door =
        FindDoor(args.door, OwnDirectory(), VEX_LAUNCH_DOOR_FROM_BINDIR, error);
    if (door.empty()) Fail(error);
    const SettingsResult setting = LoadSettings(args.settingsFile, door, args.stdio);
    if (!setting.ok) Fail(setting.error);
    const Settings& settings = setting.settings;
    const DropResult drop =
        LoadDropFile(args.dropFile, settings.stdio ? HandleUse::NotUsed : HandleUse::Checked);
    caller = CallerLine(args.stdio, &drop, &settings, descriptors);
    if (!drop.ok) Fail(drop.error);
    const DropFacts& facts = drop.facts;
    const std::string nodeDir = NodeDirectory(args.nodeDir, drop.path, error);
    if (nodeDir.empty()) Fail(error);
    const LinkChoice link = ChooseLink(facts, settings, descriptors);
    if (!link.ok) Fail(link.error);

    const char* bbsRa = std::getenv("RA");
    const NodeFilesResult node =
        WriteNodeFiles(nodeDir, CallFactsFor(facts, settings, link), settings, bbsRa ? bbsRa : "");
    if (!node.ok) Fail(node.error);

    const DoorRun run =
        RunDoor(DoorCommandFor(door, facts.node, args.doorParameters, ProcessEnvironment(), node.ra,
                               link.fossil, nodeDir));
    if (!run.ok) Fail(run.error);

    const WriteBackResult back =
        WriteBack(drop.path, facts.format, nodeDir + "/EXITINFO.BBS", run.minutesSpent);
    if (!back.message.empty()) std::fprintf(stderr, "vexline-launch: %s\n", back.message.c_str());
    return run.code;
}
