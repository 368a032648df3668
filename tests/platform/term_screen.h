// A terminal emulator for tests (libvterm): what a terminal shows after the
// bytes a program wrote to it, cell by cell with the attributes of each.
#pragma once
#include <vterm.h>

#include <string>
#include <string_view>

namespace termscreen {

struct Cell {
    char32_t ch = U' ';
    bool bold = false, reverse = false, underline = false, blink = false;
};

class Screen {
  public:
    explicit Screen(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // Row and column from 0.
    Cell At(int row, int col) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        Cell cell;
        if (c.chars[0] && c.chars[0] != uint32_t(-1)) cell.ch = c.chars[0];
        cell.bold = c.attrs.bold;
        cell.reverse = c.attrs.reverse;
        cell.underline = c.attrs.underline != 0;
        cell.blink = c.attrs.blink;
        return cell;
    }

    // Row r (from 0) as UTF-8 text.
    std::string Row(int row) const {
        std::string s;
        for (int c = 0; c < cols_; ++c) {
            char32_t ch = At(row, c).ch;
            if (ch < 0x80) {
                s += char(ch);
            } else if (ch < 0x800) {
                s += char(0xC0 | (ch >> 6));
                s += char(0x80 | (ch & 0x3F));
            } else {
                s += char(0xE0 | (ch >> 12));
                s += char(0x80 | ((ch >> 6) & 0x3F));
                s += char(0x80 | (ch & 0x3F));
            }
        }
        return s;
    }
    std::string Text() const {
        std::string s;
        for (int r = 0; r < rows_; ++r) s += Row(r) + "\n";
        return s;
    }

  private:
    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
};

} // namespace termscreen
