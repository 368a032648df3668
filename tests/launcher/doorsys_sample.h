// A DOOR.SYS as a host writes it, 52 lines: a caller at node 4 on the given
// port, with the given name; the drop-file readers' tests and the real
// launcher's runs start from the same sample.
#pragma once

#include <string>
#include <vector>

namespace launchertest {

inline std::vector<std::string> DoorSysSample(const std::string& port, const std::string& name) {
    return {port,
            "38400",
            "8",
            "4",
            "38400",
            "Y",
            "Y",
            "Y",
            "Y",
            name,
            "Lewisville, Tx.",
            "214 555-0100",
            "214 555-0199",
            "SECRET",
            "110",
            "1456",
            "03/14/26",
            "7560",
            "126",
            "GR",
            "23",
            "Y",
            "1,2,3",
            "1",
            "01/01/27",
            "17",
            "Z",
            "0",
            "0",
            "0",
            "999999",
            "10/22/88",
            "/bbs/main",
            "/bbs/gen",
            "Jane Sysop",
            "Bobby",
            "00:05",
            "Y",
            "N",
            "Y",
            "14",
            "0",
            "12/01/26",
            "20:15",
            "19:00",
            "999",
            "0",
            "0",
            "0",
            "Nice caller",
            "2",
            "5"};
}

} // namespace launchertest
