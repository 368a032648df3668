// vexline-origins.txt, next to the wall: the BBSes lines came from, by the
// FTN address of each, with the name of the BBS its newest line gave, the
// times the lines of the last hour arrived (for the sysop's hourly limit),
// and the retractions that came before their lines (a line and its
// retraction may travel by different routes), kept for 30 days. Written
// whole, under the wall's lock, by the save that takes the lines in; read
// by whatever shows a line's origin.
//
//   21:1/100.1<TAB>Alpha BBS<TAB>1767402000 1767402030<TAB>6b2b4d80@1767402100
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
// How long, and how many, retractions wait for their line.
constexpr int64_t RetractionWaitSeconds = 30 * 24 * 3600;
constexpr size_t RetractionsWaiting = 200;

struct KnownOrigin {
    std::string bbsName;
    std::vector<int64_t> arrivals; // of the shown lines of the last hour, oldest first
    struct Waiting {
        uint32_t serial = 0;
        int64_t since = 0;
    };
    std::vector<Waiting> retractions; // that came before their lines, oldest first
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
    // A retraction of a line not here yet, kept for the line.
    void RetractionWaits(const std::string& address, uint32_t serial, int64_t nowUtc);
    // True (and the retraction no longer waits) when one waits for the line.
    bool TakeWaitingRetraction(const std::string& address, uint32_t serial);
    bool Changed() const { return changed_; }

  private:
    std::map<std::string, KnownOrigin, std::less<>> origins_;
    bool changed_ = false;
};

} // namespace liner
