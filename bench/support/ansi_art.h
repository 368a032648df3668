// ANSI art for the benchmarks that show a file: lines of blocks in changing
// colours, about size bytes in all, each line ended by CR LF. The same seed
// every time, so runs compare.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace benchsupport {

inline std::string MakeArt(size_t size) {
    std::mt19937 random(437);
    std::string art;
    while (art.size() < size) {
        std::string line;
        while (line.size() < 60) {
            line += "\x1B[" + std::to_string(random() % 2) + ";" +
                    std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8) +
                    "m";
            for (int i = 0; i < 8; ++i) line += static_cast<char>(0xB0 + random() % 4);
        }
        art += line + "\r\n";
    }
    return art;
}

} // namespace benchsupport
