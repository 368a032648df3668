#include "launcher/link.h"

namespace launcher {

namespace {

LinkChoice Error(std::string text) {
    LinkChoice c;
    c.error = std::move(text);
    return c;
}

LinkChoice Port1(const std::string& link, bool telnet, const Settings& settings) {
    LinkChoice c;
    c.ok = true;
    c.port = "COM1";
    c.fossil =
        "COM1=" + link + (telnet ? ",telnet" : "") + (settings.utf8 ? ",utf8" : "") + ";*=none";
    return c;
}

std::string NotOpen(int fd) {
    return "descriptor " + std::to_string(fd) +
           " (DOOR32.SYS line 2) is not open in the launcher: the BBS must start it with the "
           "caller's handle inherited";
}

} // namespace

LinkChoice ChooseLink(const DropFacts& facts, const Settings& settings,
                      const Descriptors& descriptors) {
    if (facts.comm == CommType::Local) {
        LinkChoice c;
        c.ok = true;
        c.port = "COM0";
        c.fossil = "none";
        return c;
    }
    if (settings.stdio) return Port1("stdio", false, settings);
    if (facts.format == DropFormat::DoorSys) {
        const std::string& link = settings.doorsysLink;
        if (link.rfind("fd:", 0) == 0) {
            const std::string digits = link.substr(3);
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return Error("doorsys-link '" + link + "': fd:N with a descriptor number expected");
            if (!descriptors.IsOpen(std::stoi(digits)))
                return Error("doorsys-link '" + link + "': descriptor " + digits + " is not open");
        } else if (link != "stdio" && link.rfind("/", 0) != 0) {
            return Error("doorsys-link '" + link + "': stdio, fd:N or a device path expected");
        }
        return Port1(link, settings.telnet, settings);
    }
    if (!descriptors.IsOpen(facts.handle)) return Error(NotOpen(facts.handle));
    const std::string fd = "fd:" + std::to_string(facts.handle);
    if (facts.comm == CommType::Telnet) return Port1(fd, true, settings);
    // A serial line: the device itself, so that the driver sets the line up
    // and watches its carrier.
    const std::string device = descriptors.Target(facts.handle);
    if (device.rfind("/dev/", 0) == 0 && device.find_first_of(",;") == std::string::npos)
        return Port1(device, false, settings);
    return Port1(fd, false, settings);
}

} // namespace launcher
