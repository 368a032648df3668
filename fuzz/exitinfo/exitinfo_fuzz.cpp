// EXITINFO.BBS as the BBS left it: the input (after its first byte) is the
// file. The kit's copy is
// read, the record is changed and written back as the sysop's keys do
// (in place and anew), and every byte the change leaves alone comes back
// as it was read.
#include "fuzz/support/fuzzpc.h"
#include "kit/state/doorstate.h"
#include "kit/state/exitinfofile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string ReadBack() {
    std::ifstream in(fuzz::ScratchDir() + "/EXITINFO.BBS", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Update() {
    kit::LoadKitExitInfo();
    kit::ExitInfoRecord tried;
    kit::TryReadExitInfo(tried);
    kit::UpdateExitInfo([](kit::ExitInfoRecord& r) { r.Security = 100; });
    kit::UpdateExitInfo(
        [](kit::ExitInfoRecord& r) { r.TimeLimit = static_cast<uint16_t>(r.TimeLimit + 5); },
        kit::ExitInfoWriteBack::Anew);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshPc(true);
    // The first byte, when odd, pads the rest with zeros to one record, so
    // that the contents get explored and not only short files.
    std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) && before.size() < sizeof(kit::ExitInfoRecord))
        before.resize(sizeof(kit::ExitInfoRecord), '\0');
    fuzz::PutFile("EXITINFO.BBS", before);
    if (fuzz::RunProgram(Update) != 0) return 0; // too short: a run-time error
    const std::string after = ReadBack();
    fuzz::Check(after.size() == sizeof(kit::ExitInfoRecord),
                "the record written back is not one record");
    kit::ExitInfoRecord was, now;
    std::memcpy(static_cast<void*>(&was), before.data(), sizeof was);
    std::memcpy(static_cast<void*>(&now), after.data(), sizeof now);
    was.Security = 100;
    was.TimeLimit = static_cast<uint16_t>(was.TimeLimit + 5);
    fuzz::Check(std::memcmp(&was, &now, sizeof was) == 0, "a byte the change left alone changed");
    return 0;
}
