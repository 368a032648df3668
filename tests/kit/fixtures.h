// Test fixtures of the door kit and the door: a temporary working directory
// and writers for the BBS files a door finds there (DORINFO1.DEF,
// EXITINFO.BBS, CONFIG.RA), with chosen fields. Files are written with the
// host's own file functions, byte for byte, so a test sees exactly what a
// BBS would have left.
//
//   kittest::TempDir dir;                 // a fresh directory, made current
//   kittest::DorinfoFields d;             // sensible defaults, change any line
//   d.port = "COM0";
//   kittest::WriteDorinfo(dir.Path(), d);
//   kit::ExitInfoRecord rec = kittest::SampleExitInfo();
//   rec.ScreenLength = 300;
//   kittest::WriteExitInfo(dir.Path(), rec);
//   ... kit::GetDorinfo() ...
//   auto back = kittest::ReadExitInfoFile(dir.Path());
#pragma once
#include "kit/state/exitinfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kittest {

// A fresh directory under the system's temporary directory. With enter set
// (the default) it is the current directory until the object goes, and the
// previous one is restored then. The directory and its content are removed.
class TempDir {
  public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; } // host form, no trailing '/'
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // The directory as the system names it (DOS form), with a trailing backslash.
    std::string DosPath() const;

  private:
    std::string path_, previous_;
    bool entered_;
};

// The test's own run directory, temporary directory and home below root
// (root/run, root/tmp, root/home) as VEX_RUN_DIR, TMPDIR and HOME of the
// test process while the object lives, for what the test runs in process
// (a door that shares its console) and the programs it starts; the values
// before are put back. A test door so never shows in the viewer of the user
// who runs the tests.
class OwnEnvironment {
  public:
    explicit OwnEnvironment(const std::string& root);
    ~OwnEnvironment();
    OwnEnvironment(const OwnEnvironment&) = delete;
    OwnEnvironment& operator=(const OwnEnvironment&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Host file helpers.
void WriteBytes(const std::string& hostPath, std::string_view bytes);
std::string ReadBytes(const std::string& hostPath); // empty when missing
bool Exists(const std::string& hostPath);
// The test program's own directory, host form, ending with '/'.
std::string ProgramDirHost();

// --- DORINFO1.DEF ---------------------------------------------------------------

// The twelve lines, as the BBS writes them.
struct DorinfoFields {
    std::string bbsName = "The Test Board"; // line 1
    std::string sysopFirst = "SYSOP";       // line 2
    std::string sysopLast = "PERSON";       // line 3
    std::string port = "COM1";              // line 4, "COM0" for a local log-on
    std::string baud = "38400 BAUD";        // line 5
    std::string unused = "0";               // line 6
    std::string firstName = "JOHN";         // line 7
    std::string lastName = "SMITH";         // line 8
    std::string location = "Springfield";   // line 9
    std::string graphics = "1";             // line 10, "0" plain, else ANSI
    std::string security = "100";           // line 11
    std::string timeLeft = "60";            // line 12

    std::vector<std::string> Lines() const;
};

// Writes dir/DORINFO1.DEF with the twelve lines, each ended by CR LF.
void WriteDorinfo(const std::string& dir, const DorinfoFields& fields = {});
// Writes dir/DORINFO1.DEF with exactly these lines and this line ending
// (for short, long or odd files).
void WriteDorinfoLines(const std::string& dir, const std::vector<std::string>& lines,
                       std::string_view ending = "\r\n");
// The lines of dir/DORINFO1.DEF split at CR LF (a last line without CR LF
// is kept; check the raw bytes with ReadBytes when the ending matters).
std::vector<std::string> ReadDorinfoFile(const std::string& dir);

// --- EXITINFO.BBS ----------------------------------------------------------------

// A record with the fields of a typical caller set (name, handle, security
// 100, time limit 60, screen length 24, flags) and every unnamed byte
// filled with a recognisable pattern, so a test sees whether it comes back.
kit::ExitInfoRecord SampleExitInfo();
// The byte the sample record holds at an offset no field names.
uint8_t FillerPattern(size_t offset);

void WriteExitInfo(const std::string& dir, const kit::ExitInfoRecord& rec);
// Writes dir/EXITINFO.BBS with the first size bytes of rec (a short file).
void WriteExitInfoPrefix(const std::string& dir, const kit::ExitInfoRecord& rec, size_t size);
kit::ExitInfoRecord ReadExitInfoFile(const std::string& dir);

// --- CONFIG.RA ------------------------------------------------------------------

constexpr size_t ConfigRaSize = 6331;
constexpr size_t ConfigRaSysopName = 1374; // string: the system operator's name
constexpr size_t ConfigRaSystemDir = 3027; // string: the BBS system directory, with '\'

// The 6331 bytes of CONFIG.RA, zero except what a test puts in.
struct ConfigRaFile {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(ConfigRaSize, 0);

    void PutString(size_t offset, std::string_view text); // length byte, then text
    void PutByte(size_t offset, uint8_t value);
    void PutWord(size_t offset, uint16_t value); // little-endian
};

// Writes dir/CONFIG.RA.
void WriteConfigRa(const std::string& dir, const ConfigRaFile& file);

// --- the PC -----------------------------------------------------------------------------

// A known machine: the PC services installed afresh, the default machine
// answers (DOS 6.22, VGA, nothing else), start-up video mode 3.
void ResetPc();

} // namespace kittest
