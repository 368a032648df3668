// A stand-in for the door in the launcher's tests: writes what it was given
// into seen.txt in its current directory (the directory, the parameters,
// RA, VEX_FOSSIL, DORINFO1.DEF, whether CONFIG.RA is in RA), then changes
// the caller in EXITINFO.BBS as the sysop's keys would (security
// FAKE_DOOR_SECURITY, FAKE_DOOR_MINUTES more minutes) and ends with exit
// code FAKE_DOOR_EXIT.
#include "kit/state/exitinfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    std::ofstream seen("seen.txt", std::ios::binary);
    seen << "cwd=" << std::filesystem::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i) seen << "arg" << i << "=" << argv[i] << "\n";
    seen << "RA=" << Env("RA") << "\nVEX_FOSSIL=" << Env("VEX_FOSSIL") << "\n";
    seen << "configra=" << (std::filesystem::exists(Env("RA") + "/CONFIG.RA") ? "yes" : "no")
         << "\n";
    seen << "DORINFO1.DEF\n" << Read("DORINFO1.DEF");
    seen.close();

    std::string bytes = Read("EXITINFO.BBS");
    kit::ExitInfoRecord info;
    if (bytes.size() != sizeof info) return 99;
    std::memcpy(static_cast<void*>(&info), bytes.data(), sizeof info);
    if (!Env("FAKE_DOOR_SECURITY").empty())
        info.Security = static_cast<uint16_t>(std::atoi(Env("FAKE_DOOR_SECURITY").c_str()));
    info.TimeLimit =
        static_cast<uint16_t>(info.TimeLimit + std::atoi(Env("FAKE_DOOR_MINUTES").c_str()));
    std::ofstream out("EXITINFO.BBS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    return std::atoi(Env("FAKE_DOOR_EXIT").c_str());
}
