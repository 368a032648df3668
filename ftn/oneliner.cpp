#include "ftn/oneliner.h"

#include "ftn/charset.h"
#include "ftn/echomail.h"
#include "ftn/ftntime.h"
#include "ftn/msgid.h"
#include "ftn/pipecodes.h"
#include "platform/runtime/nocase.h"

#include <cctype>
#include <vector>

namespace ftn {

namespace {

constexpr std::string_view Program = "vexline " VEX_VERSION;
constexpr std::string_view AuthorKey = "Author:", SourceKey = "Source:", TextKey = "Oneliner:";
constexpr std::string_view RetractKey = "Retract:";
// The room for text on an Oneliner line of 79 characters.
constexpr size_t TextRoom = 79 - TextKey.size() - 1;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The value of a "Key: value" line, when the line has that key (any case).
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
    if (line.size() < key.size() || !pc::EqualNoCase(line.substr(0, key.size()), key))
        return std::nullopt;
    line.remove_prefix(key.size());
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool KitCodeAt(std::string_view s, size_t i) {
    return s[i] == '\x0b' && i + 3 < s.size() && s[i + 1] == '[' && IsHex(s[i + 2]) &&
           IsHex(s[i + 3]);
}

// The text without control characters, and without the door's embedded
// colour codes (Ctrl-K, "[", two hexadecimal digits), which a name from the
// BBS's user record may hold and which mean nothing elsewhere.
std::string Printable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (KitCodeAt(s, i)) {
            i += 3;
            continue;
        }
        if (!IsControl(s[i])) out += s[i];
    }
    return out;
}

// The text with pipe codes on as many Oneliner lines as it needs, cut at
// blanks that follow a character other than a blank (the reader puts a
// blank back where a line ends). A stretch without such a blank stays on
// one line, however long, so nothing is lost.
std::vector<std::string> TextLines(std::string_view coded) {
    std::vector<std::string> lines;
    while (coded.size() > TextRoom) {
        size_t cut = 0;
        for (size_t p = TextRoom; p >= 1 && cut == 0; --p)
            if (coded[p] == ' ' && coded[p - 1] != ' ') cut = p;
        for (size_t p = TextRoom + 1; p < coded.size() && cut == 0; ++p)
            if (coded[p] == ' ' && coded[p - 1] != ' ') cut = p;
        if (cut == 0) break;
        lines.push_back(std::string(TextKey) + " " + std::string(coded.substr(0, cut)));
        coded.remove_prefix(cut + 1);
    }
    lines.push_back(std::string(TextKey) + " " + std::string(coded));
    return lines;
}

std::vector<Address> SeenBy(const Address& from, const Address& dest) {
    std::vector<Address> list{BossOf(from)};
    if (!(BossOf(dest) == BossOf(from))) list.push_back(BossOf(dest));
    for (Address& a : list) a.zone = 0;
    return list;
}

Message Envelope(const Station& station, int64_t utcSeconds, int offsetMinutes,
                 const Address& dest) {
    Message m;
    m.orig = {0, station.address.net, station.address.node, 0};
    m.dest = {0, dest.net, dest.node, 0};
    m.dateTime = FormatMessageTime(LocalCivil(utcSeconds, offsetMinutes));
    return m;
}

EchomailParts Parts(const Station& station, uint32_t serial, int offsetMinutes,
                    const Address& dest) {
    EchomailParts p;
    p.area = station.area;
    p.msgid = FormatMsgid(station.address, serial);
    p.tzutcMinutes = offsetMinutes;
    p.pid = Program;
    p.tear = Program;
    p.originText = Printable(station.bbsName);
    p.originAddress = station.address;
    p.seenBy = SeenBy(station.address, dest);
    p.path = {BossOf(station.address)};
    p.path[0].zone = 0;
    return p;
}

template <size_t N> void PutPlain(pc::PString<N>& field, std::string_view text, Charset cs) {
    field = Trim(PlainText(ToCp437(text, cs), 4 * N));
}

} // namespace

Message ComposeLine(const Station& station, const OutgoingLine& line, uint32_t serial,
                    const Address& dest) {
    Message m = Envelope(station, line.utcSeconds, line.offsetMinutes, dest);
    const std::string author = Printable(line.author).substr(0, AuthorLength);
    m.to = LineTo;
    m.from = author;
    m.subject = LineSubject;
    std::string text, colors;
    for (size_t i = 0; i < line.text.size() && text.size() < TextLength; ++i) {
        if (KitCodeAt(line.text, i)) {
            i += 3;
            continue;
        }
        if (IsControl(line.text[i])) continue;
        text += line.text[i];
        colors += i < line.colors.size() ? line.colors[i] : '\0';
    }
    EchomailParts p = Parts(station, serial, line.offsetMinutes, dest);
    p.lines = {std::string(AuthorKey) + " " + author,
               std::string(SourceKey) + " " + Printable(station.bbsName)};
    for (std::string& l : TextLines(EncodePipeText(text, colors))) p.lines.push_back(std::move(l));
    m.text = ComposeEchomail(p);
    return m;
}

Message ComposeRetraction(const Station& station, std::string_view lineMsgid, uint32_t serial,
                          int64_t utcSeconds, int offsetMinutes, const Address& dest) {
    Message m = Envelope(station, utcSeconds, offsetMinutes, dest);
    m.to = RetractTo;
    m.from = Printable(station.bbsName);
    m.subject = RetractSubject;
    EchomailParts p = Parts(station, serial, offsetMinutes, dest);
    p.reply = Printable(lineMsgid);
    p.lines = {std::string(RetractKey) + " " + p.reply};
    m.text = ComposeEchomail(p);
    return m;
}

std::optional<WallMessage> ReadWallMessage(const Message& m, std::string_view area) {
    const EchomailView view = ReadEchomail(m.text);
    if (view.area.empty() || !pc::EqualNoCase(Trim(view.area), area)) return std::nullopt;
    const Charset cs = CharsetOf(view.chrs);
    WallMessage w;
    const std::string_view to = Trim(m.to);
    if (pc::EqualNoCase(to, LineTo)) {
        std::string author(m.from), source, text;
        bool haveText = false;
        for (std::string_view l : view.lines) {
            if (auto v = ValueOf(l, AuthorKey)) {
                if (!Trim(*v).empty()) author = *v;
            } else if (auto s = ValueOf(l, SourceKey)) {
                source = *s;
            } else if (auto t = ValueOf(l, TextKey)) {
                if (haveText) text += ' ';
                text += *t;
                haveText = true;
            }
        }
        if (!haveText) return std::nullopt;
        const ColouredText coloured = DecodePipeText(ToCp437(text, cs), TextLength);
        w.text = coloured.text;
        w.colors = coloured.colors;
        PutPlain(w.author, author, cs);
        PutPlain(w.bbsName, source.empty() ? OriginName(view.origin) : source, cs);
    } else if (pc::EqualNoCase(to, RetractTo)) {
        w.kind = WallMessage::Kind::Retraction;
        PutPlain(w.reply, view.reply, cs);
        if (w.reply.empty()) return std::nullopt; // it names no line
        PutPlain(w.bbsName, OriginName(view.origin), cs);
    } else {
        return std::nullopt;
    }
    PutPlain(w.msgid, view.msgid, cs);
    if (auto a = OriginAddress(view.origin))
        w.origin = *a;
    else if (auto b = MsgidAddress(w.msgid.view()))
        w.origin = *b;
    if (auto local = ParseMessageTime(m.dateTime)) {
        w.timeKnown = true;
        w.utcSeconds = SecondsFromCivil(*local);
        if (auto offset = ParseTzutc(Trim(view.tzutc))) {
            w.offsetKnown = true;
            w.offsetMinutes = static_cast<int16_t>(*offset);
            w.utcSeconds -= int64_t{*offset} * 60;
        }
    }
    return w;
}

} // namespace ftn
