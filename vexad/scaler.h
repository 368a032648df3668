// The emulated adapter's frames at the size of the output, drawn by the CPU:
// the 640 x 400 pixels whose left edge is pixel Position of a rasterised
// picture, nearest-neighbour scaled into the viewport, black around it.
//
// Output column x of the viewport (w pixels wide) shows the picture's pixel
// Position + floor(x * 640 / w), whatever the scale, so the pan moves by
// whole picture pixels as the pel-panning register does. With the scale
// B / A in lowest terms (A picture pixels become B output pixels), the
// frames at positions p, p + A, p + 2A, ... are windows of one picture
// scaled across once, shifted by B output pixels each: the picture's
// "phase" p. Prepare scales the picture into all A phases (only the rows
// that differ, and only across: rows are repeated when drawn), so that
// drawing a frame is nothing but copies of rows. A = 1 at a whole-number
// scale, 10 at 1920 x 1080, 5 at 1024 x 768. Where the phases would take
// more memory than allowed (a scale such as 1228 / 640 has A = 160), frames
// are drawn through a table of columns instead, pixel by pixel, with the
// same result.
//
// From one frame to the next only the pixels that differ need drawing and
// showing: in a row of the picture, a stretch of one colour (a blank margin,
// an empty line) looks the same at both positions wherever both see it.
// DrawChanges copies just the part of each row that may differ and says
// which rectangles of the output changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexad {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the 640 x 400 screen sits in an output of OutW x OutH pixels when
// scaled keeping its aspect, centred, black bars around (as SDL's logical
// size puts it).
using Viewport = Rect;
Viewport FitViewport(int outW, int outH);

// The most memory the scaled phases of one picture may take (about 83 MB at
// 1920 x 1080 for the built-in picture).
inline constexpr size_t kPhaseBudget = size_t{192} << 20;

class FrameScaler {
  public:
    void Prepare(const uint32_t* raster, int rasterWidth, int rasterHeight, int outW, int outH,
                 size_t budget = kPhaseBudget);
    bool PreparedFor(int outW, int outH) const {
        return outW_ == outW && outH_ == outH && rasterWidth_ > 0;
    }
    // The whole output: OutH rows of OutPitch pixels (at least OutW).
    void Draw(int position, uint32_t* out, int outPitch, uint32_t black) const;
    // Only the viewport; the bars around it are left as they are.
    void DrawView(int position, uint32_t* out, int outPitch) const;
    // Out shows the frame at Shown: turns it into the frame at Position,
    // drawing only what may differ, and appends the rectangles of the output
    // it drew to Changed (none when the frames are the same).
    void DrawChanges(int shown, int position, uint32_t* out, int outPitch,
                     std::vector<Rect>& changed) const;
    const Viewport& View() const { return view_; }
    // How many phases were scaled; 0 when frames go through the column table.
    int Phases() const { return phases_.empty() ? 0 : phaseCount_; }

  private:
    // Output columns [X0, X1) of the view (empty when X0 >= X1).
    struct Span {
        int x0 = 0, x1 = 0;
    };
    Span Differing(int row, int low, int distance) const;
    const uint32_t* FrameStart(int position) const;
    void CopyRow(const uint32_t* frame, int row, int position, Span span, uint32_t* dst) const;

    Viewport view_;
    int outW_ = 0, outH_ = 0, rasterWidth_ = 0, rasterHeight_ = 0, lastPosition_ = 0;
    int phaseCount_ = 1, phaseStep_ = 1; // A and B of the scale B / A
    std::vector<int> rowOf_;             // the distinct row each screen row (0..399) shows
    // For each pixel of the distinct rows, where the stretch of its colour
    // begins and where it ends (one past); column after column.
    std::vector<int> runStart_, runEnd_;
    // Phases: phase p is Distinct rows of PhaseWidth pixels.
    int phaseWidth_ = 0, distinctRows_ = 0;
    std::vector<uint32_t> phases_;
    // Column table: the picture's distinct rows, and the screen pixel each
    // output column of the view shows.
    std::vector<uint32_t> rows_;
    std::vector<int> columns_;
};

} // namespace vexad
