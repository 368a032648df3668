#include "launcher/arguments.h"

namespace launcher {

const char* const UsageText =
    "usage: vexline-launch [--door PROGRAM] [--settings FILE] [--node-dir DIR] [--stdio]\n"
    "                      DROPFILE [DOOR-PARAMETER...]\n"
    "       vexline-launch [--door PROGRAM] [--settings FILE] --telnet-node TEMPLATE\n"
    "DROPFILE is a DOOR32.SYS or a DOOR.SYS (by its name, in any case)\n";

ArgumentsResult ReadArguments(const std::vector<std::string>& args) {
    ArgumentsResult r;
    Arguments& a = r.arguments;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!a.dropFile.empty()) {
            a.doorParameters.push_back(arg);
            continue;
        }
        std::string* value = arg == "--door"          ? &a.door
                             : arg == "--settings"    ? &a.settingsFile
                             : arg == "--node-dir"    ? &a.nodeDir
                             : arg == "--telnet-node" ? &a.telnetTemplate
                                                      : nullptr;
        if (value) {
            if (i + 1 >= args.size()) return r;
            *value = args[++i];
        } else if (arg == "--stdio") {
            a.stdio = true;
        } else if (!arg.empty() && arg[0] != '-') {
            a.dropFile = arg;
        } else {
            return r;
        }
    }
    // A drop file, or the telnet node's template (alone: the node runs on
    // the standard streams and takes no drop file).
    if (a.telnetTemplate.empty())
        r.ok = !a.dropFile.empty();
    else
        r.ok = a.dropFile.empty() && !a.stdio && a.nodeDir.empty();
    return r;
}

} // namespace launcher
