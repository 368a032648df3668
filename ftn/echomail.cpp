#include "ftn/echomail.h"

#include "ftn/ftntime.h"

namespace ftn {

namespace {

constexpr char Kludge = 0x01;
constexpr size_t MaxLine = 79;
constexpr std::string_view OriginPrefix = " * Origin: ";
constexpr std::string_view SeenByPrefix = "SEEN-BY: ";

void Line(std::string& out, std::string_view text) {
    out += text;
    out += '\r';
}

void KludgeLine(std::string& out, std::string_view name, std::string_view value) {
    out += Kludge;
    out += name;
    out += ": ";
    Line(out, value);
}

// SEEN-BY or PATH lines of at most 79 characters.
void AddressLines(std::string& out, std::string_view prefix, const std::vector<Address>& list,
                  bool kludge) {
    size_t at = 0;
    while (at < list.size()) {
        std::vector<Address> part;
        std::string body;
        while (at < list.size()) {
            part.push_back(list[at]);
            std::string longer = Format2DList(part);
            if (!body.empty() && prefix.size() + longer.size() > MaxLine) {
                part.pop_back();
                break;
            }
            body = std::move(longer);
            ++at;
        }
        if (kludge) out += Kludge;
        out += prefix;
        Line(out, body);
    }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

void TakeKludge(EchomailView& view, std::string_view line) {
    const size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : TrimLeft(line.substr(colon + 1));
    if (name == "MSGID")
        view.msgid = value;
    else if (name == "REPLY")
        view.reply = value;
    else if (name == "CHRS" || name == "CHARSET")
        view.chrs = value;
    else if (name == "TZUTC")
        view.tzutc = value;
    else if (name == "PID")
        view.pid = value;
    else if (name == "PATH")
        view.path.push_back(value);
}

} // namespace

std::string ComposeEchomail(const EchomailParts& p) {
    std::string out;
    Line(out, "AREA:" + p.area);
    KludgeLine(out, "MSGID", p.msgid);
    if (!p.reply.empty()) KludgeLine(out, "REPLY", p.reply);
    KludgeLine(out, "TZUTC", FormatTzutc(p.tzutcMinutes));
    KludgeLine(out, "CHRS", p.chrs);
    KludgeLine(out, "PID", p.pid);
    for (const std::string& l : p.lines) Line(out, l);
    Line(out, "--- " + p.tear);
    const std::string address = " (" + FormatAddress(p.originAddress) + ")";
    const size_t room = MaxLine - OriginPrefix.size() - address.size();
    Line(out, std::string(OriginPrefix) + p.originText.substr(0, room) + address);
    if (!p.seenBy.empty()) AddressLines(out, SeenByPrefix, p.seenBy, false);
    if (!p.path.empty()) AddressLines(out, "PATH: ", p.path, true);
    return out;
}

EchomailView ReadEchomail(std::string_view text) {
    EchomailView view;
    bool first = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end;
        if (at < text.size() && text[at++] == '\r' && at < text.size() && text[at] == '\n') ++at;
        if (first) {
            first = false;
            std::string_view area = line;
            if (!area.empty() && area.front() == Kludge) area.remove_prefix(1);
            if (StartsWith(area, "AREA:")) {
                view.area = TrimLeft(area.substr(5));
                continue;
            }
        }
        if (!line.empty() && line.front() == Kludge) {
            TakeKludge(view, line.substr(1));
        } else if (StartsWith(line, OriginPrefix)) {
            view.origin = line.substr(OriginPrefix.size());
        } else if (StartsWith(line, "SEEN-BY:")) {
            view.seenBy.push_back(TrimLeft(line.substr(8)));
        } else if (line == "---" || StartsWith(line, "--- ")) {
            // the tear line
        } else {
            view.lines.push_back(line);
        }
    }
    return view;
}

std::optional<Address> OriginAddress(std::string_view origin) {
    while (!origin.empty() && origin.back() == ' ') origin.remove_suffix(1);
    if (origin.empty() || origin.back() != ')') return std::nullopt;
    const size_t open = origin.rfind('(');
    if (open == std::string_view::npos) return std::nullopt;
    return ParseAddress(origin.substr(open + 1, origin.size() - open - 2));
}

std::string_view OriginName(std::string_view origin) {
    if (OriginAddress(origin)) origin = origin.substr(0, origin.rfind('('));
    while (!origin.empty() && origin.back() == ' ') origin.remove_suffix(1);
    return origin;
}

} // namespace ftn
