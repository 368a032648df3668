// End to end: the kit's test program as its own process, its link a telnet
// connection over a socket pair, a scripted caller on the other end.
#include "fixtures.h"
#include "kitpeer_process.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

const std::string Esc = "\x1B";

class KitEndToEnd : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};
    void SetUp() override {
        kittest::WriteDorinfo(dir.Path()); // COM1, ANSI
        kittest::WriteExitInfo(dir.Path(), kittest::SampleExitInfo());
    }
};

TEST_F(KitEndToEnd, TelnetCallerGetsColourTypesAKeyAndHangsUp) {
    kitpeer::Process p = kitpeer::Start(KITPEER, dir.Path(), "0=fd:3,telnet", {});
    ASSERT_GT(p.pid, 0);
    kitpeer::TelnetCaller caller(p.link);

    // The client's own negotiation comes first, as a telnet client sends it.
    kitpeer::SendAll(p.link, "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x18"
                             "\xFF\xFA\x18\x00"
                             "ANSI\xFF\xF0"s);
    const std::string greeting =
        Esc + "[0;1;31;40mHello caller" + Esc + "[0;0;30;40m\r\n" + Esc + "[0;1;31;40m";
    ASSERT_TRUE(caller.ReadData(greeting.size()));
    EXPECT_EQ(caller.data, greeting);
    EXPECT_FALSE(caller.commands.empty()); // the driver offered its options

    // A key between two pieces of negotiation.
    caller.data.clear();
    kitpeer::SendAll(p.link, "\xFF\xFB\x1F"
                             "k\xFF\xFE\x05");
    auto echoed = [](const std::string& key) {
        return Esc + "[0;1;33;44mKey " + key + Esc + "[0;0;30;40m\r\n" + Esc + "[0;1;33;44m";
    };
    ASSERT_TRUE(caller.ReadData(echoed("k").size())) << "got: " << caller.data;
    EXPECT_EQ(caller.data, echoed("k"));

    // Enter as a telnet client sends it (CR NUL) reads as CR; IAC IAC is the
    // character 255, which goes back doubled.
    caller.data.clear();
    kitpeer::SendAll(p.link, "\r\0\xFF\xFF"s);
    const std::string both = echoed("\r") + echoed("\xFF");
    ASSERT_TRUE(caller.ReadData(both.size())) << "got: " << caller.data;
    EXPECT_EQ(caller.data, both);

    close(p.link);
    EXPECT_EQ(kitpeer::WaitExit(p.pid, 10000), pc::ExitCarrierLost);
    close(p.out);
    close(p.err);
}

TEST_F(KitEndToEnd, DriverNamingAMissingDeviceIsNoDriverForTheDoor) {
    kitpeer::Process p =
        kitpeer::Start(KITPEER, dir.Path(), "0=/dev/vex-no-such-device", {}, false);
    ASSERT_GT(p.pid, 0);
    std::string out = kitpeer::ReadAll(p.out);
    std::string err = kitpeer::ReadAll(p.err);
    EXPECT_EQ(kitpeer::WaitExit(p.pid, 10000), pc::ExitNormal);
    EXPECT_NE(out.find("no FOSSIL driver"), std::string::npos) << out;
    EXPECT_NE(err.find("/dev/vex-no-such-device"), std::string::npos) << err;
    close(p.out);
    close(p.err);
}

} // namespace
