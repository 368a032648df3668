// The wire protocol between a running door and the viewers attached to its
// console (consoleshare.h): frames of one type byte, a payload length (two
// bytes, low byte first) and the payload. SHARE.md in this folder lists
// every frame.
//
// The local screen travels as a Page: the 80 x 25 cells of the visible page
// (character and attribute, as in video memory) and the cursor. The first
// frame is the whole page; after it only the cells that changed, as runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pc::share {

enum class Frame : uint8_t {
    // door to viewer
    Page = 'P',        // the whole page: cursor (3 bytes) and 4000 bytes of cells
    Changes = 'D',     // cursor (3 bytes), then runs: first cell (2 bytes), count, cells
    Status = 'I',      // node, caller, minutes left, activity: four texts ended by 0
    Keyboard = 'K',    // 1: this viewer has the keyboard, 0: another viewer has it
    Notice = 'N',      // two lines for the status rows, separated by 0
    ChildBegins = 'C', // a child program takes this viewer's terminal
    ChildEnds = 'E',   // the child has ended: the viewer takes its terminal back
    DoorEnds = 'X',    // the door is ending; a text saying how
    // viewer to door
    Hello = 'h',      // 1 byte: 0 asks for the status only, 1 attaches
    Key = 'k',        // a PC key word (2 bytes)
    Take = 't',       // takes the keyboard from the viewer that has it
    ChildReady = 'c', // the viewer has given its terminal to the child
};

constexpr size_t HeaderBytes = 3;
constexpr size_t MaxPayload = 0xFFFF;

struct Message {
    Frame type{};
    std::string payload;
};

// Appends one frame to out.
void AppendFrame(std::string& out, Frame type, std::string_view payload = {});
// Takes the first complete frame out of buffer; false when none is there yet.
bool TakeFrame(std::string& buffer, Message& message);

constexpr int PageRows = 25, PageCols = 80;
constexpr size_t PageCells = PageRows * PageCols;

struct Page {
    uint8_t cells[PageCells * 2] = {}; // character, attribute, row by row
    uint8_t cursorRow = 0, cursorCol = 0;
    bool cursorShown = false;
    bool operator==(const Page&) const = default;
};

std::string EncodePage(const Page& page);
// The changes from before to now; empty when nothing changed.
std::string EncodeChanges(const Page& before, const Page& now);
// Apply a Page or Changes payload; false (page untouched or partly
// updated) when the payload is malformed.
bool ApplyPage(Page& page, std::string_view payload);
bool ApplyChanges(Page& page, std::string_view payload);

// Texts separated by 0 bytes.
std::string JoinTexts(std::initializer_list<std::string_view> texts);
std::string TextAt(std::string_view payload, size_t index);

} // namespace pc::share
