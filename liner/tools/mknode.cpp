// vexline-mknode: makes the files a BBS leaves for one node, so the door can
// be tried (and tested) without a BBS: DORINFO1.DEF and EXITINFO.BBS in the
// node directory, CONFIG.RA in the BBS directory.
//
//   vexline-mknode NODEDIR [--ra DIR] [--port COM0|COMn] [--ansi 0|1]
//                  [--time MINUTES] [--name "FIRST LAST"] [--handle HANDLE]
//                  [--sysop "FIRST LAST"] [--security LEVEL]
//
// The defaults make a local log-on (COM0) of an ANSI caller with 60 minutes;
// --ra defaults to NODEDIR. The BBS system directory in CONFIG.RA (where
// USERDOES.<node> goes) is the --ra directory.
#include "liner/tools/nodefiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

struct Options {
    std::string nodeDir, raDir, port = "COM0", ansi = "1", time = "60";
    std::string name = "Demo Caller", handle = "Newcomer", sysop = "Demo Sysop";
    std::string security = "100";
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: vexline-mknode NODEDIR [--ra DIR] [--port COM0|COMn] "
                         "[--ansi 0|1] [--time MINUTES] [--name \"FIRST LAST\"] "
                         "[--handle HANDLE] [--sysop \"FIRST LAST\"] [--security LEVEL]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        if (a == "--ra")
            o.raDir = value();
        else if (a == "--port")
            o.port = value();
        else if (a == "--ansi")
            o.ansi = value();
        else if (a == "--time")
            o.time = value();
        else if (a == "--name")
            o.name = value();
        else if (a == "--handle")
            o.handle = value();
        else if (a == "--sysop")
            o.sysop = value();
        else if (a == "--security")
            o.security = value();
        else if (!a.empty() && a[0] != '-' && o.nodeDir.empty())
            o.nodeDir = a;
        else
            Usage();
    }
    if (o.nodeDir.empty()) Usage();
    if (o.raDir.empty()) o.raDir = o.nodeDir;
    mkdir(o.nodeDir.c_str(), 0777);
    mkdir(o.raDir.c_str(), 0777);

    nodefiles::CallFacts call;
    call.sysop = o.sysop;
    call.port = o.port;
    call.name = o.name;
    call.handle = o.handle;
    call.ansi = o.ansi != "0";
    call.security = static_cast<uint16_t>(std::atoi(o.security.c_str()));
    call.minutesLeft = std::atoi(o.time.c_str());

    // A caller with a history, for the status pages and the macros.
    kit::ExitInfoRecord info = nodefiles::ExitInfoFor(call);
    info.SystemCalls = 1234;
    info.VoicePhone = "555-0100";
    info.DataPhone = "555-0199";
    info.LastDate = "12-01-26";
    info.LastTime = "20:15";
    info.NoCalls = 42;
    info.Uploads = 3;
    info.Downloads = 17;
    info.UploadsK = 120;
    info.DownloadsK = 2048;
    info.FirstDate = "01-05-26";
    info.BirthDate = "07-04-80";
    info.SubDate = "12-31-27";

    nodefiles::BbsSettings bbs;
    bbs.sysop = o.sysop;
    bbs.systemPath = o.raDir;
    if (bbs.systemPath.back() != '/') bbs.systemPath += '/';

    if (!nodefiles::WriteDropFiles(o.nodeDir, call, info) ||
        !nodefiles::WriteConfigRa(o.raDir, nodefiles::ConfigRaFor(bbs))) {
        std::fprintf(stderr, "vexline-mknode: cannot write the node's files\n");
        return 1;
    }
    return 0;
}
