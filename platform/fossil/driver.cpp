// The interrupt 14h handler and the port table.
#include "platform/fossil/fossil.h"

#include "platform/fossil/config.h"
#include "platform/fossil/link.h"
#include "platform/fossil/relay.h"
#include "platform/pc/idle.h"
#include "platform/pc/intr.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace pc {

namespace {

using fossil::Link;
using fossil::LinkKind;
using fossil::MaxPort;
using fossil::PortSetting;

constexpr uint16_t Signature = 0x1954;
constexpr uint16_t DriverInfo = 0x051C; // BH revision 5, BL highest function 1Ch
constexpr uint16_t NoPort = 0x00FF;
// Time the end of the program waits for queued output to leave.
constexpr int ExitFlushMs = 2000;

class Driver : public IdleClient {
  public:
    std::vector<std::unique_ptr<Link>> links;
    Link* ports[MaxPort + 1] = {};

    void Want(std::vector<pollfd>& fds) override {
        for (auto& link : links) link->Want(fds);
    }
    // A serial line's carrier is seen only by asking for the modem lines.
    int WakeWithinMs() override {
        for (auto& link : links)
            if (link->WatchesModemLines()) return IdleSliceMs;
        return -1;
    }
    void Ready(const pollfd* fds, size_t count) override {
        size_t at = 0; // each link takes back the entries it added, in order
        for (auto& link : links) {
            size_t n = link->Wanted();
            if (at + n > count) return;
            link->Ready(n ? fds + at : nullptr, n);
            at += n;
        }
    }

    Link* Find(const PortSetting& setting) {
        for (auto& link : links)
            if (link->Setting() == setting) return link.get();
        return nullptr;
    }
};

// Never destroyed: other parts may still wait (idle) while static objects
// go away at the end of the program. The exit handler below puts the
// terminals back instead.
Driver& TheDriver() {
    static Driver* driver = new Driver;
    return *driver;
}

void AtExit() {
    for (auto& link : TheDriver().links) {
        link->Finish(ExitFlushMs);
        link->Close();
    }
}

void WriteBlock(Link& link, Registers& r) {
    if (!r.far) {
        r.ax = 0;
        return;
    }
    r.ax = static_cast<uint16_t>(link.Write(static_cast<const uint8_t*>(r.far), r.cx));
}

void ReadBlock(Link& link, Registers& r) {
    if (!r.far) {
        r.ax = 0;
        return;
    }
    r.ax = static_cast<uint16_t>(link.Read(static_cast<uint8_t*>(r.far), r.cx));
}

void Int14(Registers& r) {
    uint8_t function = Hi(r.ax);
    bool activation = function == 0x04 || function == 0x1C;
    if (activation && r.dx == NoPort) {
        r.ax = Signature;
        r.bx = DriverInfo;
        return;
    }
    Link* link = r.dx <= MaxPort ? TheDriver().ports[r.dx] : nullptr;
    if (!link) return; // not answered: the registers stay as they were
    if (activation) {
        link->Activate();
        r.ax = Signature;
        r.bx = DriverInfo;
        return;
    }
    if (!link->Active()) return;
    link->Call(function);
    switch (function) {
    case 0x00: r.ax = link->Status(); break; // the line speed is the OS's
    case 0x01:
        while (!link->PutChar(Lo(r.ax))) Idle(IdleSliceMs);
        r.ax = link->Status();
        break;
    case 0x02: {
        int ch = link->WaitChar();
        r.ax = ch < 0 ? 0 : static_cast<uint16_t>(ch);
        break;
    }
    case 0x03: r.ax = link->Status(); break;
    case 0x05: link->Deactivate(); break;
    case 0x06: link->SetDtr(Lo(r.ax) != 0); break;
    case 0x08: link->WaitDrained(); break;
    case 0x09: link->PurgeOutput(); break;
    case 0x0A: link->PurgeInput(); break;
    case 0x0B: r.ax = link->PutChar(Lo(r.ax)) ? 1 : 0; break;
    case 0x0C: {
        int ch = link->Peek();
        r.ax = ch < 0 ? 0xFFFF : static_cast<uint16_t>(ch);
        break;
    }
    case 0x0F: link->SetFlowControl((Lo(r.ax) & 0x02) != 0); break;
    case 0x18: ReadBlock(*link, r); break;
    case 0x19: WriteBlock(*link, r); break;
    default: break;
    }
}

// Builds the links for a configuration; returns the messages.
std::string Build(const fossil::FossilConfig& config) {
    Driver& d = TheDriver();
    std::string messages;
    auto linkFor = [&](const PortSetting& setting, const std::string& name) -> Link* {
        if (setting.kind == LinkKind::None) return nullptr;
        if (Link* known = d.Find(setting)) return known->Connected() ? known : nullptr;
        auto link = std::make_unique<Link>(setting);
        std::string error;
        if (!link->Open(error))
            messages += "FOSSIL driver: " + name + ": " + error + "; the port is not answered\n";
        d.links.push_back(std::move(link));
        return d.links.back()->Connected() ? d.links.back().get() : nullptr;
    };
    for (const auto& [port, setting] : config.ports)
        d.ports[port] = linkFor(setting, fossil::PortName(port));
    Link* others = nullptr;
    bool othersUsed = config.ports.size() < MaxPort + 1;
    if (othersUsed) others = linkFor(config.others, "every port not named");
    for (int port = 0; port <= MaxPort; ++port)
        if (!config.ports.count(port)) d.ports[port] = others;
    return messages;
}

} // namespace

fossil::Link* fossil::PortLink(uint8_t port) {
    return port <= MaxPort ? TheDriver().ports[port] : nullptr;
}

void ResetFossilDriver() {
    FossilTakeBack(); // a relay must not outlive its link
    Driver& d = TheDriver();
    UnregisterIdleClient(&d);
    d.links.clear(); // each link closes and puts its terminal back
    for (Link*& p : d.ports) p = nullptr;
}

bool ConfigureFossilDriver(std::string_view text, std::string* messages) {
    static bool exitHandler = false;
    if (!exitHandler) exitHandler = std::atexit(AtExit) == 0;
    ResetFossilDriver();
    SetIntHandler(0x14, Int14);
    fossil::FossilConfig config;
    std::string error, report;
    if (!fossil::ParseFossilConfig(text, config, error)) {
        report = "FOSSIL driver: VEX_FOSSIL: " + error + "; no port is answered\n";
    } else {
        report = Build(config);
        RegisterIdleClient(&TheDriver());
    }
    if (messages)
        *messages = report;
    else
        std::fputs(report.c_str(), stderr);
    return report.empty();
}

void InstallFossilDriver() {
    const char* text = std::getenv("VEX_FOSSIL");
    ConfigureFossilDriver(text ? text : "");
}

bool FossilPortUsesStandardStreams(uint8_t port) {
    Link* link = port <= MaxPort ? TheDriver().ports[port] : nullptr;
    return link && link->UsesStandardStreams();
}

bool FossilPortDescriptors(uint8_t port, int& in, int& out) {
    Link* link = port <= MaxPort ? TheDriver().ports[port] : nullptr;
    if (!link) return false;
    if (link->UsesStandardStreams()) {
        in = 0, out = 1;
        return true;
    }
    return link->Descriptors(in, out);
}

bool FossilUsesStandardStreams() {
    for (Link* link : TheDriver().ports)
        if (link && link->UsesStandardStreams()) return true;
    return false;
}

bool FossilSharesStandardError() {
    struct stat err {};
    if (fstat(2, &err) != 0) return false;
    for (int port = 0; port <= MaxPort; ++port) {
        int in = -1, out = -1;
        if (!FossilPortDescriptors(static_cast<uint8_t>(port), in, out)) continue;
        for (int fd : {in, out}) {
            struct stat st {};
            if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == err.st_dev &&
                st.st_ino == err.st_ino && st.st_rdev == err.st_rdev)
                return true;
        }
    }
    return false;
}

FossilCounters FossilStats() {
    return fossil::Counters();
}
void ResetFossilStats() {
    fossil::Counters() = FossilCounters{};
}

} // namespace pc
