#include "tests/kit/fixtures.h"

#include "platform/pc/bios.h"
#include "platform/runtime/dos.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace kittest {

namespace fs = std::filesystem;

TempDir::TempDir(bool enter) : entered_(enter) {
    std::string pattern = (fs::temp_directory_path() / "vextest-kit-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (entered_) {
        previous_ = fs::current_path().string();
        fs::current_path(path_);
    }
}

OwnEnvironment::OwnEnvironment(const std::string& root) {
    const std::pair<const char*, const char*> dirs[] = {
        {"VEX_RUN_DIR", "/run"}, {"TMPDIR", "/tmp"}, {"HOME", "/home"}};
    for (const auto& [name, dir] : dirs) {
        fs::create_directories(root + dir);
        const char* was = std::getenv(name);
        saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
        setenv(name, (root + dir).c_str(), 1);
    }
    fs::permissions(root + "/run", fs::perms::owner_all);
}

OwnEnvironment::~OwnEnvironment() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (entered_) fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::DosPath() const {
    std::string p = pc::DosPath(path_);
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

void WriteBytes(const std::string& hostPath, std::string_view bytes) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + hostPath);
}

std::string ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& hostPath) {
    return fs::exists(hostPath);
}

std::string ProgramDirHost() {
    return fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

std::vector<std::string> DorinfoFields::Lines() const {
    return {bbsName,   sysopFirst, sysopLast, port,     baud,     unused,
            firstName, lastName,   location,  graphics, security, timeLeft};
}

void WriteDorinfo(const std::string& dir, const DorinfoFields& fields) {
    WriteDorinfoLines(dir, fields.Lines());
}

void WriteDorinfoLines(const std::string& dir, const std::vector<std::string>& lines,
                       std::string_view ending) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + std::string(ending);
    WriteBytes(dir + "/DORINFO1.DEF", bytes);
}

std::vector<std::string> ReadDorinfoFile(const std::string& dir) {
    std::string bytes = ReadBytes(dir + "/DORINFO1.DEF");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

uint8_t FillerPattern(size_t offset) {
    return static_cast<uint8_t>(offset * 7 + 3);
}

kit::ExitInfoRecord SampleExitInfo() {
    kit::ExitInfoRecord rec;
    auto* bytes = reinterpret_cast<uint8_t*>(&rec);
    for (size_t i = 0; i < sizeof rec; ++i) bytes[i] = FillerPattern(i);
    rec.Baud = 38400;
    rec.SystemCalls = 1234;
    rec.Name = "John Smith";
    rec.Location = "Springfield";
    rec.Handle = "Johnny";
    rec.DataPhone = "555-0100";
    rec.VoicePhone = "555-0101";
    rec.LastDate = "12-20-26";
    rec.LastTime = "18:30";
    rec.Flags[0] = 0x01;
    rec.Flags[1] = 0x80;
    rec.Flags[2] = 0x05;
    rec.Flags[3] = 0x00;
    rec.Security = 100;
    rec.NoCalls = 42;
    rec.Elapsed = 10;
    rec.ScreenLength = 24;
    rec.TimeLimit = 60;
    rec.StatusLine = 1;
    return rec;
}

void WriteExitInfo(const std::string& dir, const kit::ExitInfoRecord& rec) {
    WriteExitInfoPrefix(dir, rec, sizeof rec);
}

void WriteExitInfoPrefix(const std::string& dir, const kit::ExitInfoRecord& rec, size_t size) {
    WriteBytes(dir + "/EXITINFO.BBS",
               std::string_view(reinterpret_cast<const char*>(&rec), std::min(size, sizeof rec)));
}

kit::ExitInfoRecord ReadExitInfoFile(const std::string& dir) {
    std::string bytes = ReadBytes(dir + "/EXITINFO.BBS");
    if (bytes.size() != sizeof(kit::ExitInfoRecord))
        throw std::runtime_error("EXITINFO.BBS is " + std::to_string(bytes.size()) + " bytes");
    kit::ExitInfoRecord rec;
    std::memcpy(static_cast<void*>(&rec), bytes.data(), sizeof rec);
    return rec;
}

void ConfigRaFile::PutString(size_t offset, std::string_view text) {
    bytes.at(offset) = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        bytes.at(offset + 1 + i) = static_cast<uint8_t>(text[i]);
}

void ConfigRaFile::PutByte(size_t offset, uint8_t value) {
    bytes.at(offset) = value;
}

void ConfigRaFile::PutWord(size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void WriteConfigRa(const std::string& dir, const ConfigRaFile& file) {
    WriteBytes(
        dir + "/CONFIG.RA",
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

void ResetPc() {
    pc::Machine() = pc::MachineAnswers{};
    pc::InstallPcServices();
    pc::SetStartupVideoMode(3);
}

} // namespace kittest
