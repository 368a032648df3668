// The node directory the door runs in and the RemoteAccess files the
// launcher leaves there for it: DORINFO1.DEF and EXITINFO.BBS from the
// caller's facts, and a CONFIG.RA from the setting when the BBS has none.
#pragma once
#include "launcher/dropfile.h"
#include "launcher/link.h"
#include "launcher/settings.h"
#include "tools/nodefiles.h"

#include <string>

namespace launcher {

// The node directory: named (--node-dir), else the drop file's directory;
// absolute, without a trailing slash. "" with error set when it is not a
// directory.
std::string NodeDirectory(const std::string& named, const std::string& dropFile,
                          std::string& error);

// The call as the node files tell it: the drop file's facts, the setting's
// BBS name when the drop file has none, the setting's sysop before the drop
// file's, and the port of the caller's link.
nodefiles::CallFacts CallFactsFor(const DropFacts& facts, const Settings& settings,
                                  const LinkChoice& link);

struct NodeFilesResult {
    bool ok = false;
    std::string ra; // the directory the door's RA names
    std::string error;
};

// Writes DORINFO1.DEF and EXITINFO.BBS into nodeDir, removing the same
// names in another case first so that the door finds these. When bbsRa
// (the launcher's RA) names a directory with a CONFIG.RA, that one is the
// door's; else a CONFIG.RA from the setting goes into nodeDir and RA names
// nodeDir.
NodeFilesResult WriteNodeFiles(const std::string& nodeDir, const nodefiles::CallFacts& call,
                               const Settings& settings, const std::string& bbsRa);

} // namespace launcher
