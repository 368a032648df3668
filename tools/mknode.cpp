// vexline-mknode: makes the files a BBS leaves for one node, so the door can
// be tried (and tested) without a BBS: DORINFO1.DEF and EXITINFO.BBS in the
// node directory, CONFIG.RA in the BBS directory.
//
//   vexline-mknode NODEDIR [--ra DIR] [--port COM0|COMn] [--ansi 0|1]
//                  [--time MINUTES] [--name "FIRST LAST"] [--handle HANDLE]
//                  [--sysop "FIRST LAST"] [--security LEVEL]
//
// The defaults make a local log-on (COM0) of an ANSI caller with 60 minutes;
// --ra defaults to NODEDIR, and a relative --ra is relative to NODEDIR (the
// door's directory when it runs). The BBS system directory in CONFIG.RA
// (where USERDOES.<node> goes) is the --ra directory as written, which the
// door, running in NODEDIR, finds there.
#include "tools/nodefiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct Options {
    std::string nodeDir, raDir, port = "COM0", ansi = "1", time = "60";
    std::string name = "Demo Caller", handle = "Newcomer", sysop = "Demo Sysop";
    std::string security = "100";
};

constexpr const char* UsageLine =
    "usage: vexline-mknode NODEDIR [--ra DIR] [--port COM0|COMn] [--ansi 0|1]\n"
    "         [--time MINUTES] [--name \"FIRST LAST\"] [--handle HANDLE]\n"
    "         [--sysop \"FIRST LAST\"] [--security LEVEL]\n";

[[noreturn]] void Usage() {
    std::fputs(UsageLine, stderr);
    std::exit(2);
}

[[noreturn]] void Help() {
    std::fputs(UsageLine, stdout);
    std::fputs("Makes the files a BBS leaves for one node, to try the vexline door without\n"
               "a BBS: DORINFO1.DEF and EXITINFO.BBS in NODEDIR, and CONFIG.RA (the sysop's\n"
               "name, the status colours, the BBS system directory where the door writes\n"
               "USERDOES.<node>) in the --ra directory. Existing files are overwritten.\n"
               "\n"
               "  --ra DIR          the BBS directory for CONFIG.RA (default NODEDIR); a\n"
               "                    relative DIR is relative to NODEDIR (--ra . is NODEDIR);\n"
               "                    the door finds it through the variable RA\n"
               "  --port COM0|COMn  line 4 of DORINFO1.DEF: COM0 a local log-on of the\n"
               "                    sysop (default), COM1.. a caller on that port\n"
               "  --ansi 0|1        the caller's terminal: plain text or ANSI (default 1)\n"
               "  --time MINUTES    minutes left (default 60)\n"
               "  --name NAME       the caller's name (default \"Demo Caller\")\n"
               "  --handle HANDLE   the caller's handle (default \"Newcomer\")\n"
               "  --sysop NAME      the sysop's name (default \"Demo Sysop\")\n"
               "  --security LEVEL  the caller's security level (default 100)\n"
               "  --help            show this text and end\n"
               "  --version         show the version and end\n"
               "\n"
               "Exit codes: 0 made, 1 the files cannot be written, 2 bad parameters.\n",
               stdout);
    std::exit(0);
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
        if (a == "--help") Help();
        if (a == "--version") {
            std::printf("vexline-mknode (vexline %s)\n", VEX_VERSION);
            return 0;
        }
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
    // Where CONFIG.RA goes: a relative --ra from the node directory, as the
    // door running there reads the system directory it names.
    const std::string raPlace = o.raDir[0] == '/' ? o.raDir : o.nodeDir + "/" + o.raDir;
    std::error_code ignored; // a directory that cannot be made fails the writes below
    std::filesystem::create_directory(o.nodeDir, ignored);
    std::filesystem::create_directory(raPlace, ignored);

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
        !nodefiles::WriteConfigRa(raPlace, nodefiles::ConfigRaFor(bbs))) {
        std::fprintf(stderr, "vexline-mknode: cannot write the node's files\n");
        return 1;
    }
    return 0;
}
