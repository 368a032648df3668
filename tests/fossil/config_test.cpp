#include "platform/fossil/config.h"

#include <gtest/gtest.h>

namespace pc::fossil {
namespace {

PortSetting Stdio(bool telnet = false, bool utf8 = false) {
    PortSetting p;
    p.telnet = telnet, p.utf8 = utf8;
    return p;
}
PortSetting Fds(int in, int out, bool telnet = false) {
    PortSetting p;
    p.kind = LinkKind::Descriptor;
    p.inFd = in, p.outFd = out, p.telnet = telnet;
    return p;
}
PortSetting Device(const char* path, bool utf8 = false) {
    PortSetting p;
    p.kind = LinkKind::Device;
    p.path = path, p.utf8 = utf8;
    return p;
}
PortSetting None() {
    PortSetting p;
    p.kind = LinkKind::None;
    return p;
}

struct GoodCase {
    const char* name;
    const char* text;
    PortSetting others;
    std::map<int, PortSetting> ports;
};

class ConfigAccepted : public testing::TestWithParam<GoodCase> {};

TEST_P(ConfigAccepted, GivesEachPortItsLink) {
    const GoodCase& c = GetParam();
    FossilConfig config;
    std::string error;
    ASSERT_TRUE(ParseFossilConfig(c.text, config, error)) << error;
    EXPECT_EQ(config.others, c.others);
    EXPECT_EQ(config.ports, c.ports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigAccepted,
    testing::Values(
        GoodCase{"EmptyIsStdioEverywhere", "", Stdio(), {}},
        GoodCase{"OptionsForEveryPort", " stdio , telnet , UTF8 ", Stdio(true, true), {}},
        GoodCase{"NamedPorts",
                 "COM1=fd:3,telnet; com2=/dev/ttyS1",
                 Stdio(),
                 {{0, Fds(3, 3, true)}, {1, Device("/dev/ttyS1")}}},
        GoodCase{"NumberedPortWithTwoDescriptors", "1=fd:5/6", Stdio(), {{1, Fds(5, 6)}}},
        GoodCase{"OthersNone", "*=none;0=stdio", None(), {{0, Stdio()}}},
        GoodCase{"PathKeepsCase",
                 "COM3=/dev/pts/Ab,utf-8;;",
                 Stdio(),
                 {{2, Device("/dev/pts/Ab", true)}}},
        GoodCase{"Cp437UndoesUtf8", "0=stdio,utf8,cp437", Stdio(), {{0, Stdio()}}},
        GoodCase{
            "HighestPorts", "253=none;COM255=stdio", Stdio(), {{253, None()}, {254, Stdio()}}}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

struct BadCase {
    const char* name;
    const char* text;
    const char* mentions; // part of the message
};

class ConfigRejected : public testing::TestWithParam<BadCase> {};

TEST_P(ConfigRejected, NamesTheMistakeAndKeepsTheDefault) {
    const BadCase& c = GetParam();
    FossilConfig config;
    config.others = None();
    std::string error;
    EXPECT_FALSE(ParseFossilConfig(c.text, config, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(config.others, None()); // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRejected,
    testing::Values(BadCase{"ComZero", "COM0=stdio", "COM0"},
                    BadCase{"PortPastLast", "255=stdio", "255"},
                    BadCase{"NegativePort", "-1=stdio", "-1"},
                    BadCase{"UnknownLink", "0=tty", "tty"},
                    BadCase{"RelativePath", "0=dev/ttyS0", "dev/ttyS0"},
                    BadCase{"UnknownOption", "0=stdio,fast", "fast"},
                    BadCase{"BadDescriptor", "0=fd:x", "fd:x"},
                    BadCase{"HalfDescriptorPair", "0=fd:3/", "fd:3/"},
                    BadCase{"PortTwice", "0=stdio;COM1=none", "COM1 is configured twice"},
                    BadCase{"OthersTwice", "stdio;*=none", "every other port"},
                    BadCase{"MistakeAfterGoodEntry", "0=stdio;1=stdio,telnt", "telnt"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

} // namespace
} // namespace pc::fossil
