// vexline-ftn: the inter-BBS wall's messages from the command line. post
// writes one line of the wall as a packet, retract the retraction of one,
// read prints the wall's messages of the packets that arrived.
//
//   vexline-ftn post --address ADDR --uplink ADDR --bbs NAME --author NAME
//               --text TEXT [--colors DIGITS] --serial-file FILE
//               (--inbound DIR | --outbound DIR --zone ZONE [--flavour f|c|d|h])
//               [--password PW] [--area TAG] [--utc SECONDS --offset MINUTES]
//   vexline-ftn retract ... --msgid "ADDR SERIAL" (the same places, no text)
//   vexline-ftn read --address ADDR (--dir DIR | --outbound DIR --zone ZONE)
//               [--password PW] [--area TAG]
//
// read prints one line a message, fields parted by tabs: kind (line or
// retract), origin address, BBS name, author, MSGID, REPLY, UTC seconds,
// text (UTF-8), colours (one hexadecimal digit a character).
#include "ftn/ftntime.h"
#include "ftn/inbound.h"
#include "ftn/msgid.h"
#include "ftn/oneliner.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "platform/pc/cp437.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char* UsageText =
    "usage: vexline-ftn post --address ADDR --uplink ADDR --bbs NAME --author NAME\n"
    "         --text TEXT [--colors DIGITS] --serial-file FILE\n"
    "         (--inbound DIR | --outbound DIR --zone ZONE [--flavour f|c|d|h])\n"
    "         [--password PW] [--area TAG] [--utc SECONDS --offset MINUTES]\n"
    "       vexline-ftn retract ... --msgid \"ADDR SERIAL\" (as post, without the text)\n"
    "       vexline-ftn read --address ADDR (--dir DIR | --outbound DIR --zone ZONE)\n"
    "         [--password PW] [--area TAG]\n";

[[noreturn]] void Usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "vexline-ftn: %s\n", why.c_str());
    std::fputs(UsageText, stderr);
    std::exit(2);
}

[[noreturn]] void Help() {
    std::fputs(UsageText, stdout);
    std::fputs("\n"
               "post writes one line of the wall as an echomail message of the area (default\n"
               "FSX_DAT) in a packet from --address (the door's point or AKA) to --uplink: into\n"
               "the tosser's inbound directory, or into binkd's outbound for the uplink. It\n"
               "prints the line's MSGID. --colors gives the colour (1-9, a-f) of each character;\n"
               "--serial-file keeps the MSGID serials of every node of the BBS.\n"
               "retract writes the retraction of the line --msgid names.\n"
               "read takes the packets for --address from a directory (--dir) or from the\n"
               "outbound where the tosser leaves them for the point, prints the wall's messages\n"
               "and removes the packets; bad packets are renamed .bad and named on stderr.\n"
               "\n"
               "Exit codes: 0 done, 1 the packet could not be written or the outbound was busy,\n"
               "2 bad parameters.\n",
               stdout);
    std::exit(0);
}

using Options = std::map<std::string, std::string>;

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc) Usage("bad parameter " + key);
        o[key.substr(2)] = argv[++i];
    }
    return o;
}

std::string Need(const Options& o, const std::string& key) {
    auto it = o.find(key);
    if (it == o.end()) Usage("--" + key + " is missing");
    return it->second;
}

std::string Get(const Options& o, const std::string& key, const std::string& fallback = "") {
    auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

ftn::Address AddressOption(const Options& o, const std::string& key) {
    auto a = ftn::ParseAddress(Need(o, key));
    if (!a) Usage("--" + key + " is no FTN address");
    return *a;
}

long NumberOption(const Options& o, const std::string& key, long fallback) {
    const std::string text = Get(o, key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') Usage("--" + key + " is no number");
    return v;
}

// The colour digits 1-9, a-f as colour numbers.
std::string ColoursOf(const std::string& digits) {
    std::string colours;
    for (char c : digits) {
        const char* hex = "0123456789abcdef";
        const char* at = std::strchr(hex, std::tolower(static_cast<unsigned char>(c)));
        if (at == nullptr || c == '\0') Usage("--colors holds a character other than 0-9, a-f");
        colours += static_cast<char>(at - hex);
    }
    return colours;
}

// Command-line texts are UTF-8; the wall's are CP437.
std::string Cp437Of(const std::string& utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = 0;
        uint8_t ch = '?';
        if (!pc::NextUtf8(utf8, at, cp) || !pc::UnicodeToCp437(cp, ch)) ch = '?';
        out += cp < 0x80 ? static_cast<char>(cp) : static_cast<char>(ch);
    }
    return out;
}

std::string Utf8Of(std::string_view cp437) {
    std::string out;
    for (char c : cp437) pc::AppendUtf8(out, pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

int64_t NowUtc() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int Hand(const Options& o, const ftn::Address& from, const ftn::Address& uplink,
         const ftn::Message& message, int64_t utc, int offset) {
    ftn::Handing handing;
    handing.from = from;
    handing.to = uplink;
    handing.password = Get(o, "password");
    if (o.count("inbound")) {
        handing.inbound = Need(o, "inbound");
    } else {
        handing.bso.outbound = Need(o, "outbound");
        handing.bso.defaultZone = static_cast<uint16_t>(NumberOption(o, "zone", uplink.zone));
        handing.bso.uplink = uplink;
        handing.bso.flavour = static_cast<ftn::Flavour>(Get(o, "flavour", "f")[0]);
        if (std::strchr("fcdh", static_cast<char>(handing.bso.flavour)) == nullptr)
            Usage("--flavour is one of f, c, d, h");
    }
    const ftn::HandResult r = ftn::HandMessage(handing, message, utc, offset, 2000, nullptr);
    if (r.outcome == ftn::Handed::Busy) {
        std::fprintf(stderr, "vexline-ftn: the outbound for %s is busy\n",
                     ftn::FormatAddress(uplink).c_str());
        return 1;
    }
    if (r.outcome != ftn::Handed::Written) {
        std::fprintf(stderr, "vexline-ftn: the packet cannot be written: %s\n",
                     std::strerror(r.error));
        return 1;
    }
    std::fprintf(stderr, "vexline-ftn: wrote %s\n", r.path.c_str());
    return 0;
}

int Post(const Options& o, bool retract) {
    ftn::Station station;
    station.address = AddressOption(o, "address");
    station.bbsName = Cp437Of(Need(o, "bbs"));
    station.area = Get(o, "area", std::string(ftn::DefaultArea));
    const ftn::Address uplink = AddressOption(o, "uplink");
    if (!o.count("inbound") && !o.count("outbound")) Usage("--inbound or --outbound is missing");
    const int64_t utc = NumberOption(o, "utc", NowUtc());
    const int offset = static_cast<int>(NumberOption(o, "offset", ftn::LocalOffsetMinutes(utc)));
    const auto serial = ftn::TakeSerial(Need(o, "serial-file"), utc);
    if (!serial) {
        std::fprintf(stderr, "vexline-ftn: no MSGID serial from %s\n",
                     Need(o, "serial-file").c_str());
        return 1;
    }
    ftn::Message message;
    if (retract) {
        message = ftn::ComposeRetraction(station, Need(o, "msgid"), *serial, utc, offset, uplink);
    } else {
        const std::string text = Cp437Of(Need(o, "text"));
        const std::string author = Cp437Of(Need(o, "author"));
        const std::string colours = ColoursOf(Get(o, "colors"));
        ftn::OutgoingLine line{text, colours, author, utc, offset};
        message = ftn::ComposeLine(station, line, *serial, uplink);
    }
    const int rc = Hand(o, station.address, uplink, message, utc, offset);
    if (rc == 0) std::printf("%s\n", ftn::FormatMsgid(station.address, *serial).c_str());
    return rc;
}

int Read(const Options& o) {
    ftn::ReadOptions options;
    options.ourAddress = AddressOption(o, "address");
    options.password = Get(o, "password");
    options.area = Get(o, "area", std::string(ftn::DefaultArea));
    const auto take = [](const std::vector<ftn::WallMessage>& messages) {
        for (const ftn::WallMessage& m : messages) {
            std::string colours;
            for (char c : m.colors.view()) colours += "0123456789abcdef"[c & 15];
            std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%lld\t%s\t%s\n",
                        m.kind == ftn::WallMessage::Kind::Line ? "line" : "retract",
                        ftn::FormatAddress(m.origin).c_str(), Utf8Of(m.bbsName.view()).c_str(),
                        Utf8Of(m.author.view()).c_str(), Utf8Of(m.msgid.view()).c_str(),
                        Utf8Of(m.reply.view()).c_str(), static_cast<long long>(m.utcSeconds),
                        Utf8Of(m.text.view()).c_str(), colours.c_str());
        }
        return true;
    };
    const auto log = [](const std::string& line) {
        std::fprintf(stderr, "vexline-ftn: %s\n", line.c_str());
    };
    ftn::ReadTotals t;
    if (o.count("dir")) {
        t = ftn::ReadPacketDirectory(Need(o, "dir"), options, take, log);
    } else {
        const auto zone = static_cast<uint16_t>(NumberOption(o, "zone", options.ourAddress->zone));
        t = ftn::PickUpFromOutbound(Need(o, "outbound"), zone, options, take, log);
    }
    std::fprintf(stderr, "vexline-ftn: %d packets, %d bad, %d messages\n", t.packets, t.bad,
                 t.messages);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage("");
    const std::string command = argv[1];
    if (command == "--help") Help();
    if (command == "--version") {
        std::printf("vexline-ftn %s\n", VEX_VERSION);
        return 0;
    }
    const Options o = ParseOptions(argc, argv);
    if (command == "post") return Post(o, false);
    if (command == "retract") return Post(o, true);
    if (command == "read") return Read(o);
    Usage("unknown command " + command);
}
