// The launcher's command line:
//
//   vexline-launch [--door PROGRAM] [--settings FILE] [--node-dir DIR]
//                  [--stdio] DROPFILE [DOOR-PARAMETER...]
//   vexline-launch [--door PROGRAM] [--settings FILE] --telnet-node TEMPLATE
//
// Options come before the drop file; everything after it is the door's.
// The second form is one caller of the stand-alone telnet node
// (telnetcall.h).
#pragma once
#include <string>
#include <vector>

namespace launcher {

struct Arguments {
    std::string door;           // --door: "" for the default door
    std::string settingsFile;   // --settings: "" for the one beside the door
    std::string nodeDir;        // --node-dir: "" for the drop file's directory
    bool stdio = false;         // --stdio
    std::string telnetTemplate; // --telnet-node: the node's template
    std::string dropFile;
    std::vector<std::string> doorParameters;
};

struct ArgumentsResult {
    bool ok = false; // false: the command line is wrong, show the usage
    Arguments arguments;
};

// Reads the command line without the program's name.
ArgumentsResult ReadArguments(const std::vector<std::string>& args);

// What the launcher shows for a wrong command line.
extern const char* const UsageText;

} // namespace launcher
