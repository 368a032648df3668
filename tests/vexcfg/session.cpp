#include "session.h"

#include "directvideo/directvideo.h"
#include "platform/display/keydecode.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "vexcfg/cfgmain.h"
#include "vexcfg/cfgstate.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexcfgtest {

namespace {

const Script* current = nullptr;
size_t nextStep = 0;

// Hands the program its next key when the keyboard buffer is empty, after
// running the checks that stand before it. A script that runs out ends the
// program with code 99, so a test never hangs.
void Pump() {
    if (!current || pc::BiosKeyWaiting()) return;
    while (nextStep < current->steps.size() && !current->steps[nextStep].key)
        current->steps[nextStep++].check();
    if (nextStep == current->steps.size()) {
        ADD_FAILURE() << "the key script ran out";
        current = nullptr;
        pc::Halt(99);
    }
    pc::PushBiosKey(current->steps[nextStep++].key);
}

} // namespace

Script& Script::Key(std::string_view name, int times) {
    uint16_t key = 0;
    if (!pc::KeyByName(name, key)) ADD_FAILURE() << "no key named " << name;
    for (int i = 0; i < times; ++i) steps.push_back({key, {}});
    return *this;
}

Script& Script::Word(uint16_t key) {
    steps.push_back({key, {}});
    return *this;
}

Script& Script::Type(std::string_view cp437) {
    for (char c : cp437) steps.push_back({pc::CharKey(static_cast<uint8_t>(c)), {}});
    return *this;
}

Script& Script::Check(std::function<void()> check) {
    steps.push_back({0, std::move(check)});
    return *this;
}

RawRecord& RawRecord::Text(size_t offset, std::string_view text) {
    bytes[offset] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(text[i]);
    return *this;
}

RawRecord& RawRecord::Int(size_t offset, int16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    return *this;
}

int16_t RawRecord::IntAt(size_t offset) const {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void VexCfgTest::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vextest-vexcfg-XXXXXX");
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    pc::SetClock(&clock);
    pc::InstallPcServices();
    pc::InitTextConsole();
    dv::InitDirectVideo();
    vexcfg::Config = {};
}

void VexCfgTest::TearDown() {
    pc::SetKeyPump(nullptr);
    current = nullptr;
    pc::SetClock(nullptr);
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
}

int VexCfgTest::Run(const Script& script) {
    current = &script;
    nextStep = 0;
    pc::SetKeyPump(Pump);
    testing::internal::CaptureStdout();
    int code = pc::RunAsProgram(vexcfg::VexCfgMain);
    output = testing::internal::GetCapturedStdout();
    pc::SetKeyPump(nullptr);
    if (current && nextStep != script.steps.size())
        ADD_FAILURE() << "the program ended with " << script.steps.size() - nextStep
                      << " script steps left";
    current = nullptr;
    return code;
}

std::vector<uint8_t> VexCfgTest::ReadFile(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void VexCfgTest::WriteFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

liner::ConfigRecord VexCfgTest::LoadAsDoor() {
    liner::ConfigRecord r;
    pc::FileRec f;
    pc::Assign(f, "vexline.cfg");
    pc::IoCheckOff off;
    pc::Reset(f, sizeof r);
    pc::BlockRead(f, &r, 1);
    pc::Close(f);
    EXPECT_EQ(pc::IOResult(), 0) << "the door could not read vexline.cfg";
    return r;
}

namespace {

constexpr uint32_t OverrideCaps =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool SetEffective(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (on)
        data[0].effective |= OverrideCaps & data[0].permitted;
    else
        data[0].effective &= ~OverrideCaps;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionsApply::PermissionsApply() {
    if (geteuid() != 0) return;
    ok_ = SetEffective(false);
    dropped_ = ok_;
}

PermissionsApply::~PermissionsApply() {
    if (dropped_) SetEffective(true);
}

uint8_t CharAt(int column, int row) {
    return pc::Mem(dv::DirectVideo.VideoSeg,
                   static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2));
}

uint8_t AttrAt(int column, int row) {
    return pc::Mem(dv::DirectVideo.VideoSeg,
                   static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2 + 1));
}

std::string TextAt(int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(CharAt(column + i, row));
    return s;
}

} // namespace vexcfgtest
