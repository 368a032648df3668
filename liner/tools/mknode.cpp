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
#include "kit/state/exitinfo.h"
#include "liner/records/configra.h"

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
               "  --ra DIR          the BBS directory for CONFIG.RA (default NODEDIR); the\n"
               "                    door finds it through the variable RA\n"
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

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}
std::string RestWords(const std::string& s) {
    size_t blank = s.find(' ');
    return blank == std::string::npos ? std::string{} : s.substr(blank + 1);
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
    mkdir(o.nodeDir.c_str(), 0777);
    mkdir(o.raDir.c_str(), 0777);

    const std::string dorinfo = "VEXLINE DEMO BOARD\r\n" + FirstWord(o.sysop) + "\r\n" +
                                RestWords(o.sysop) + "\r\n" + o.port + "\r\n" +
                                "38400 BAUD,N,8,1\r\n0\r\n" + FirstWord(o.name) + "\r\n" +
                                RestWords(o.name) + "\r\nDemo City\r\n" + o.ansi + "\r\n" +
                                o.security + "\r\n" + o.time + "\r\n";

    kit::ExitInfoRecord info;
    info.Baud = 38400;
    info.SystemCalls = 1234;
    info.Name = o.name;
    info.Location = "Demo City";
    info.Handle = o.handle;
    info.VoicePhone = "555-0100";
    info.DataPhone = "555-0199";
    info.LastDate = "12-01-26";
    info.LastTime = "20:15";
    info.Security = static_cast<uint16_t>(std::atoi(o.security.c_str()));
    info.NoCalls = 42;
    info.Uploads = 3;
    info.Downloads = 17;
    info.UploadsK = 120;
    info.DownloadsK = 2048;
    info.ScreenLength = 24;
    info.FirstDate = "01-05-26";
    info.BirthDate = "07-04-80";
    info.SubDate = "12-31-27";
    info.TimeLimit = static_cast<uint16_t>(std::atoi(o.time.c_str()));
    info.StatusLine = 1;

    liner::ConfigRaRecord ra;
    ra.Sysop = o.sysop;
    ra.StatusForeground = 0; // black on cyan
    ra.StatusBackground = 3;
    std::string sysPath = o.raDir;
    if (sysPath.back() != '/') sysPath += '/';
    ra.SystemPath = sysPath;

    if (!WriteFile(o.nodeDir + "/DORINFO1.DEF", dorinfo.data(), dorinfo.size()) ||
        !WriteFile(o.nodeDir + "/EXITINFO.BBS", &info, sizeof info) ||
        !WriteFile(o.raDir + "/CONFIG.RA", &ra, sizeof ra)) {
        std::fprintf(stderr, "vexline-mknode: cannot write the node's files\n");
        return 1;
    }
    return 0;
}
