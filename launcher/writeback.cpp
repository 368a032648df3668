#include "launcher/writeback.h"

#include "kit/state/exitinfofile.h"
#include "launcher/textfile.h"
#include "platform/files/wholefile.h"

#include <cerrno>
#include <cstring>

namespace launcher {

DoorOutcome OutcomeOf(const kit::ExitInfoRecord& after, int minutesSpent) {
    DoorOutcome o;
    o.security = after.Security;
    // The launcher wrote the minutes left as the record's time limit; the
    // sysop's keys move both by the same minutes.
    const uint16_t limit = after.TimeLimit;
    const int left = static_cast<int16_t>(limit) - minutesSpent;
    o.minutesLeft = left < 0 ? 0 : left;
    return o;
}

std::string ReplaceLine(const std::string& text, size_t n, const std::string& value) {
    size_t start = 0;
    for (size_t line = 1; line < n; ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) return text;
        start = end + 1;
    }
    if (start >= text.size()) return text;
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(0, start) + value + text.substr(end);
}

std::string WrittenBack(const std::string& text, DropFormat format, const DoorOutcome& outcome) {
    const std::string security = std::to_string(outcome.security);
    if (format == DropFormat::Door32)
        return ReplaceLine(ReplaceLine(text, 8, security), 9, std::to_string(outcome.minutesLeft));
    std::string out = ReplaceLine(text, 15, security);
    out = ReplaceLine(out, 18, std::to_string(outcome.minutesLeft * 60));
    return ReplaceLine(out, 19, std::to_string(outcome.minutesLeft));
}

WriteBackResult WriteBack(const std::string& dropFile, DropFormat format,
                          const std::string& exitInfo, int minutesSpent) {
    WriteBackResult r;
    kit::ExitInfoRecord after;
    std::string reason;
    if (!kit::ReadExitInfoFile(exitInfo, after, reason)) {
        r.end = WriteBackEnd::NoRecord;
        r.message = "the door left no EXITINFO.BBS that can be read (" + reason + "); " + dropFile +
                    " is unchanged";
        return r;
    }
    std::string now;
    if (!ReadTextFile(dropFile, now, reason)) {
        r.message = "cannot read " + dropFile + " to write it back: " + reason;
        return r;
    }
    const std::string back = WrittenBack(now, format, OutcomeOf(after, minutesSpent));
    const bool changed = back != now;
    // A new file in the old one's place, so that the BBS finds the old drop
    // file or the new one whatever happens to the launcher; a replacement
    // killed half-way leaves its temporary file, which the next write-back
    // of this node's drop file (the node's only writer) removes.
    const bool replaced = !changed || pc::ReplaceWholeFile(dropFile, back.data(), back.size());
    const int err = errno;
    pc::RemoveLeftoverTemporaries(dropFile);
    if (!replaced) {
        r.message = "cannot write back " + dropFile + ": " + std::strerror(err);
        return r;
    }
    r.end = changed ? WriteBackEnd::Written : WriteBackEnd::Unchanged;
    return r;
}

} // namespace launcher
