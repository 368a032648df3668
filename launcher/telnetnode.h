// The stand-alone telnet node's rules for one caller, without the system's
// calls (telnetcall.h runs them): the handle the caller types at its prompt
// and whether it may be taken, the caller's address and the one wall line
// it may leave per interval, and the node's files made from the template
// with the caller's handle.
#pragma once
#include "kit/state/exitinfo.h"
#include "launcher/settings.h"
#include "records/linerstore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// A handle takes 2 to 25 characters, the most a wall name holds.
constexpr size_t HandleShortest = 2;
constexpr size_t HandleLongest = 25;

// The names nobody may take (CP437): the setting's reserved names and the
// sysop's names. They are compared without regard to case or to blanks at
// either end, and with runs of blanks counted as one.
struct HandleRules {
    std::vector<std::string> refused;
};
HandleRules RulesFor(const Settings& settings, const std::vector<std::string>& sysopNames);

// Why a handle (as typed, CP437) is not taken, said to the caller; "" when
// it is taken. Blanks at either end do not count.
std::string HandleRefusal(const std::string& handle, const HandleRules& rules);

// The handle as it is kept: blanks at either end removed.
std::string CleanHandle(const std::string& handle);

// A name as names are compared: upper case (CP437's letters too), no
// blanks at either end, one blank for a run of them.
std::string ComparableName(const std::string& name);

// One handle typed at the prompt, byte by byte as the caller's link gives
// them (CP437, telnet commands removed). The characters a wall line takes
// are typed (codes 32 to 255 but 127, up to HandleLongest); Backspace or
// DEL takes the last one back; a cursor or function key's escape sequence
// is dropped whole; other control characters are not typed; CR or LF ends
// the handle (the LF of a CR LF is not a second Enter).
class HandleEntry {
  public:
    // Takes one byte; appends what the caller's screen shows for it to
    // echo. True when the byte ended the handle.
    bool Feed(uint8_t byte, std::string& echo);
    const std::string& Text() const { return text_; }
    // A new handle, after one that was not taken.
    void Clear() { text_.clear(); }

  private:
    enum class Escape : uint8_t { None, Begun, Sequence };
    std::string text_;
    Escape escape_ = Escape::None;
    bool afterCr_ = false;
};

// The caller's address: the connection's peer (peer, "" when the line is
// not a network socket), else REMOTE_ADDR (systemd), else SOCAT_PEERADDR
// (socat); null or empty variables do not count. "" when none is known.
std::string CallerAddress(const std::string& peer, const char* remoteAddr, const char* socatPeer);

// An address as it names the caller's files in the node's state directory:
// an IPv4 address mapped into IPv6 as the IPv4 one, and only the characters
// of an address (hexadecimal digits, '.' and ':', at most 45); "local" for
// none, and "other" for anything else.
std::string SourceKey(const std::string& address);

// Minutes a source whose last line went onto the wall at lastLine (seconds,
// 0: never) must still wait at now, rounded up; 0 when it may add one.
int MinutesToWait(int64_t lastLine, int64_t now, int intervalMinutes);

// True when after holds an entry signed with handle (without regard to
// case) that before does not hold, counting equal entries.
bool LineAdded(const liner::LinerStoreRecord& before, const liner::LinerStoreRecord& after,
               const std::string& handle);

// The template's DORINFO1.DEF with the caller's name (lines 7 and 8) made
// the handle; its other lines and line ends are kept.
std::string DorinfoWithName(const std::string& dorinfo, const std::string& handle);
// The template's EXITINFO.BBS with the handle as the caller's name and
// handle.
void SetCallerName(kit::ExitInfoRecord& info, const std::string& handle);

// The sysop's names a template gives: DORINFO1.DEF lines 2 and 3, and the
// sysop of its CONFIG.RA (sysopInConfigRa).
std::vector<std::string> TemplateSysops(const std::string& dorinfo,
                                        const std::string& sysopInConfigRa);

} // namespace launcher
