// The door's files and the BBS's as the door loads them at every wall
// drawing: the first byte of the input chooses which of vexline.dat,
// vexline.cfg, EXITINFO.BBS and CONFIG.RA the rest becomes (the others are
// sound), then the files are loaded and the wall is drawn for an ANSI
// caller with macros on, and the sysop's status pages are shown. Whatever
// the files hold, the caller gets no control character but the ESC of the
// door's own colour and cursor sequences.
#include "console/statuspage.h"
#include "fuzz/support/fuzzpc.h"
#include "kit/state/exitinfo.h"
#include "liner/linerstate.h"
#include "liner/wall.h"
#include "records/configra.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string DefaultConfig() {
    std::ifstream in(VEX_DEFAULT_CFG, std::ios::binary);
    std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cfg.size() != sizeof(liner::ConfigRecord)) fuzz::Fail("no default vexline.cfg");
    return cfg;
}

template <class Record> std::string Bytes(const Record& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

void Draw() {
    liner::LinerStateDefaults();
    liner::DrawWall();
}

// The sysop's status pages show the same records on the local screen.
void Pages() {
    for (uint16_t page = 1; page <= 11; ++page) console::ShowStatusPage(page);
}

// The first place where the stream holds a control character that is not
// the ESC of a CSI sequence; npos when there is none.
size_t ForeignControl(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 27 && i + 1 < s.size() && s[i + 1] == '[') continue;
        if (c < 32 || c == 127) return i;
    }
    return std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string config = DefaultConfig();
    if (size == 0) return 0;
    fuzz::FreshPc(true, true);
    setenv("RA", fuzz::ScratchDir().c_str(), 1);

    kit::ExitInfoRecord info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.Name = "John Smith";
    info.Handle = "Johnny";
    liner::ConfigRaRecord ra;
    std::memset(static_cast<void*>(&ra), 0, sizeof ra);
    liner::LinerStoreRecord wall{};
    wall.Names[0] = "Ann";
    wall.Lines[0] = "Hello @NAME@";
    wall.Colors[0] = "\x0c\x0c\x0c";

    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint8_t which = data[0] & 3;
    // Bit 2: the file is padded with zeros to its record's size, so that
    // the contents, not only the length, get explored.
    if (data[0] & 4) {
        const size_t sizes[] = {sizeof(liner::LinerStoreRecord), sizeof(liner::ConfigRecord),
                                sizeof(kit::ExitInfoRecord), sizeof(liner::ConfigRaRecord)};
        if (rest.size() < sizes[which]) rest.resize(sizes[which], '\0');
    }
    fuzz::PutFile("vexline.dat", which == 0 ? rest : Bytes(wall));
    fuzz::PutFile("vexline.cfg", which == 1 ? rest : config);
    fuzz::PutFile("EXITINFO.BBS", which == 2 ? rest : Bytes(info));
    fuzz::PutFile("CONFIG.RA", which == 3 ? rest : Bytes(ra));
    if (fuzz::RunProgram(Draw) != 0) return 0;
    fuzz::Check(ForeignControl(fuzz::Sent()) == std::string_view::npos,
                "a control character from a file reached the caller");
    fuzz::RunProgram(Pages);
    return 0;
}
