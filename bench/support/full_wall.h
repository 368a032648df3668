// The door's benchmarks' full wall: all 13 slots hold a line of 58 letters
// in changing colours, written as the site's store.
#pragma once

#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <fstream>
#include <string>

namespace benchsupport {

inline void FillWall(const doore2e::DoorSite& site) {
    liner::LinerStoreRecord s;
    for (int k = 0; k < liner::SlotCount; ++k) {
        s.Names[k] = "Caller Number " + std::to_string(k + 1);
        std::string line, colors;
        for (int i = 0; i < 58; ++i) {
            line += static_cast<char>('a' + (i + k) % 26);
            colors += static_cast<char>(1 + (i / 4 + k) % 15); // a new colour every 4 letters
        }
        s.Lines[k] = line;
        s.Colors[k] = colors;
    }
    std::ofstream(site.DoorDir() + "/vexline.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(&s), sizeof s);
}

} // namespace benchsupport
