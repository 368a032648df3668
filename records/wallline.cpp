#include "records/wallline.h"

namespace liner {

uint8_t CharColor(uint8_t code, uint8_t& last) {
    if (code >= 1 && code <= 15) last = code;
    return last;
}

std::vector<ColorRun> LineRuns(std::string_view text, std::string_view colors, size_t most,
                               uint8_t& lastColor) {
    std::vector<ColorRun> runs;
    for (size_t i = 0; i < text.size() && i < most; ++i) {
        const uint8_t code = i < colors.size() ? static_cast<uint8_t>(colors[i]) : 0;
        const uint8_t color = CharColor(code, lastColor);
        if (runs.empty() || runs.back().color != color) runs.push_back({color, {}});
        runs.back().text += text[i];
    }
    return runs;
}

} // namespace liner
