// vexline-origins.txt, next to the wall: the BBSes lines came from, by the
// FTN address of each, with the name of the BBS its newest line gave and
// the times the lines of the last hour arrived (for the sysop's hourly
// limit). Written whole, under the wall's lock, by the save that takes the
// lines in; read by whatever shows a line's origin.
//
//   21:1/100.1<TAB>Alpha BBS<TAB>1767402000 1767402030
//
// The texts are CP437 without control characters.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace liner {

constexpr const char* OriginBookFileName = "vexline-origins.txt";
// The most origins the book keeps; the one heard from longest ago goes.
constexpr size_t OriginBookSize = 2000;

struct KnownOrigin {
    std::string bbsName;
    std::vector<int64_t> arrivals; // of the shown lines of the last hour, oldest first
    int64_t lastHeard = 0;
};

class OriginBook {
  public:
    // A missing or unreadable file is an empty book.
    void Load(const std::string& path);
    // Replaces the file whole; false when it could not be written.
    bool Save(const std::string& path) const;

    // The BBS name an origin gave, "" when it is not known.
    std::string NameOf(std::string_view address) const;
    void Heard(const std::string& address, std::string_view bbsName, int64_t nowUtc);
    // Lines of the origin shown within the hour before nowUtc.
    int ShownInHour(const std::string& address, int64_t nowUtc) const;
    void Shown(const std::string& address, int64_t nowUtc);
    bool Changed() const { return changed_; }

  private:
    std::map<std::string, KnownOrigin, std::less<>> origins_;
    bool changed_ = false;
};

} // namespace liner
