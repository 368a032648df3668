#include "echo/doorecho.h"

#include "echo/sendline.h"
#include "echo/takein.h"
#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "records/history.h"
#include "records/wallrules.h"

namespace echo {

namespace {

std::string SettingsPath() {
    return pc::HostPath(kit::DoorState.ProgramDir.str() + EchoSettingsFileName);
}

void Log(const std::string& text) {
    if (!text.empty()) kit::WriteLog("Echo: " + text);
}

} // namespace

std::optional<EchoSettings> DoorEchoSettings() {
    EchoSettings settings;
    const SettingsRead read = ReadEchoSettings(SettingsPath(), settings);
    for (const std::string& problem : read.problems) Log(problem);
    if (!read.usable) return std::nullopt;
    return settings;
}

void SendSavedLine(const liner::WallEntry& entry, const liner::LineFacts& facts, uint32_t serial,
                   const std::function<void()>& eachStep) {
    if (const auto settings = DoorEchoSettings())
        Log(SendLine(*settings, entry, facts, serial, eachStep).text);
}

void SendRemoval(uint32_t number, int64_t nowUtc, int offsetMinutes,
                 const std::function<void()>& eachStep) {
    const auto settings = DoorEchoSettings();
    if (!settings) return;
    liner::HistoryFile history;
    liner::HistoryEntry e;
    if (!history.OpenToRead(liner::DoorWallFiles().history) || !history.Read(number, e) ||
        !e.intact)
        return;
    Log(SendRetraction(*settings, e.record, nowUtc, offsetMinutes, eachStep).text);
}

void TakeInAtStart(int64_t nowUtc, int16_t offsetMinutes) {
    const auto settings = DoorEchoSettings();
    if (!settings || !settings->importAtStart || !settings->TakesLines()) return;
    const TakenIn in =
        TakeInPackets(liner::DoorWallFiles(), *settings, liner::DoorWallRules(), nowUtc,
                      offsetMinutes, [](const std::string& line) { Log(line); });
    if (in.read.packets > 0) Log("taken in: " + in.Summary());
}

} // namespace echo
