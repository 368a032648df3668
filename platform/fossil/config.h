// The driver's configuration: which Linux connection answers which FOSSIL
// port. Syntax (the VEX_FOSSIL environment variable) in README.md.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pc::fossil {

enum class LinkKind : uint8_t {
    Stdio,      // the program's standard input and output
    Descriptor, // inherited file descriptors
    Device,     // a serial or pseudo-terminal device opened by path
    None,       // no link: the port stays unanswered
};

struct PortSetting {
    LinkKind kind = LinkKind::Stdio;
    int inFd = 0, outFd = 1; // Stdio and Descriptor
    std::string path;        // Device
    bool telnet = false;
    bool utf8 = false;

    bool operator==(const PortSetting&) const = default;
};

// The highest port number; 00FFh addresses no port.
constexpr int MaxPort = 254;

struct FossilConfig {
    PortSetting others; // every port not named
    std::map<int, PortSetting> ports;

    const PortSetting& For(int port) const {
        auto it = ports.find(port);
        return it == ports.end() ? others : it->second;
    }
};

// Reads a configuration text. On a mistake returns false with a message
// naming the entry; the configuration is then left as the default.
bool ParseFossilConfig(std::string_view text, FossilConfig& config, std::string& error);

// The port name for messages: "COM1" for port 0.
std::string PortName(int port);

} // namespace pc::fossil
