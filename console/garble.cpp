#include "console/garble.h"

#include "kit/terminal/dooroutput.h"

namespace console {

GarbleBurst MakeGarble(std::mt19937& random) {
    std::uniform_int_distribution<int> row(0, 23), column(0, 79), length(0, 59), code(0, 254);
    GarbleBurst burst;
    burst.Row = static_cast<uint8_t>(row(random));
    burst.Column = static_cast<uint8_t>(column(random));
    int n = length(random);
    for (int i = 0; i < n; ++i) burst.Text += static_cast<char>(code(random));
    return burst;
}

void Garble() {
    static std::mt19937 random{std::random_device{}()};
    GarbleBurst burst = MakeGarble(random);
    kit::CursorTo(burst.Row, burst.Column);
    kit::WriteColor(0, 7, 0, burst.Text);
}

} // namespace console
