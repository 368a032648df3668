#include "console/sendfile.h"

#include "console/expandcommand.h"
#include "console/shell.h"
#include "directvideo/directvideo.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"
#include "records/textfit.h"

namespace console {

namespace {

constexpr uint8_t LightRed = 12;
constexpr uint8_t Frame = 9, Hint = 12, Field = 15, Shown = 13, Blue = 1;
constexpr char Shade = '\xB1';
constexpr uint16_t DimmedCells = 1760; // rows 1 to 22
constexpr uint8_t DimAttr = 7;
constexpr int SendWaitMs = 1000;
// How long the refusal stays on the status rows before the page comes back.
constexpr int SendRefusedMs = 3000;
constexpr uint8_t White = 15, Red = 4;

std::string Repeat(char ch, size_t n) {
    return std::string(n, ch);
}

struct WindowRow {
    uint8_t colour;
    std::string_view text;
};

constexpr std::string_view Blank68 =
    "                                                                    ";
constexpr WindowRow InnerRows[] = {
    {Frame, Blank68},
    {Hint, "             make sure that you have entered a protocol in          "},
    {Hint, "             RACONFIG/OPTIONS/FILES/ALTMRG/the 5th option           "},
    {Hint, "             vb \"c:\\ra\\pro\\cexyz.exe /B*B /P*P /L57600 /SZ\"         "},
    {Frame, Blank68},
    {Frame, "                             Give The file                          "},
};
static_assert(Blank68.size() == 68);
static_assert(InnerRows[1].text.size() == 68 && InnerRows[2].text.size() == 68 &&
              InnerRows[3].text.size() == 68 && InnerRows[5].text.size() == 68);

void DimScreen() {
    for (uint16_t cell = 0; cell < DimmedCells; ++cell)
        pc::Mem(pc::ColorSeg, static_cast<uint16_t>(cell * 2 + 1)) = DimAttr;
}

void PlaceCursor(uint8_t x, uint8_t y) {
    kit::CursorTo(y, x); // the caller's cursor, for an ANSI caller
    dv::SetCursorPos(x, y);
}

void WriteField(uint8_t x, uint8_t y, const std::string& text, bool fill, char fillChar,
                uint8_t fillColour, uint8_t background, uint8_t foreColour) {
    PlaceCursor(x, y);
    pc::TextBackground(background);
    pc::TextColor(foreColour);
    pc::ConWrite(text);
    if (!fill) return;
    pc::TextColor(fillColour);
    pc::ConWriteChar(fillChar);
    pc::TextColor(foreColour);
}

} // namespace

std::string ProtocolTemplate() {
    const auto* raw = reinterpret_cast<const uint8_t*>(&liner::ConfigRa);
    uint8_t length = raw[ProtocolTemplateOffset];
    return std::string(reinterpret_cast<const char*>(raw + ProtocolTemplateOffset + 1), length);
}

void DrawUploaderWindow(std::string_view templ) {
    const std::string bar = "\xCD";
    std::string top =
        "\xC9" + Repeat('\xCD', 41) + "\xB5 VEX-MENU Uploader v1.0 \xC6" + bar + "\xBB";
    std::string bottom =
        "\xC8" + Repeat('\xCD', 2) + "\xB5 ENTER WHEN DONE \xC6" + Repeat('\xCD', 47) + "\xBC";
    dv::WriteColorAt(4, 4, Frame, Blue, top);
    uint8_t row = 5;
    for (const WindowRow& r : InnerRows) dv::WriteColorAt(5, row++, r.colour, Blue, r.text);
    dv::WriteColorAt(5, row++, Field, Blue, Repeat(Shade, 68));
    dv::WriteColorAt(5, row++, Frame, Blue, Blank68);
    dv::WriteColorAt(5, row++, Shown, Blue,
                     liner::PadVisible("Curent Protocol :" + std::string(templ), 68));
    dv::WriteColorAt(5, row, Frame, Blue, Blank68);
    dv::WriteColorAt(4, 15, Frame, Blue, bottom);
    for (uint8_t r = 5; r <= 14; ++r) {
        dv::WriteColorAt(4, r, Frame, Blue, "\xBA");
        dv::WriteColorAt(73, r, Frame, Blue, "\xBA");
    }
}

std::string EditLine(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial, char fillChar,
                     uint8_t fillColour, uint8_t background, uint8_t foreColour) {
    std::string text(initial);
    size_t p = text.size();
    char key = 0;
    do {
        WriteField(x, y, text, false, fillChar, fillColour, background, foreColour);
        PlaceCursor(static_cast<uint8_t>(x + p), y);
        key = pc::ReadKey();
        if (key == 0) {
            uint8_t scan = static_cast<uint8_t>(pc::ReadKey());
            if (scan == pc::ScanRight) ++p;
            if (scan == pc::ScanLeft && p > 0) --p;
            if (scan == pc::ScanDel && p < text.size()) {
                text.erase(p, 1);
                WriteField(x, y, text, true, fillChar, fillColour, background, foreColour);
            }
            if (p > text.size()) p = text.size();
            key = 0;
        } else if (key == pc::KeyBackspace) {
            if (p > 0) {
                text.erase(--p, 1);
                WriteField(x, y, text, true, fillChar, fillColour, background, foreColour);
            }
        } else if (key == pc::KeyEsc) {
            text = initial;
        } else if (static_cast<uint8_t>(key) >= 32 && text.size() < maxLen) {
            text.insert(p++, 1, key);
        }
    } while (key != pc::KeyEnter && key != pc::KeyEsc);
    return text;
}

void SendFile() {
    kit::CursorTo(23, 1);
    kit::WriteLnColor(0, LightRed, 0, "");
    kit::WriteColor(0, LightRed, 0, "SYSOP IS TRYING TO SEND YOU A FILE");
    DimScreen();
    std::string templ = ProtocolTemplate();
    DrawUploaderWindow(templ);
    pc::TextColor(Field);
    pc::TextBackground(Blue);
    std::string file = EditLine(5, 11, SendNameMax, "", Shade, Field, Blue, Field);
    kit::ClearScreen();
    if (file.empty()) return;
    // The file name is one word of the command, quoted like every value put
    // in. A name that does not fit the command processor's line whole is not
    // sent at all: a shortened name would send another file, or none.
    CommandPieces command = ExpandCommandPieces(templ);
    command.push_back({" ", false});
    command.push_back({file, true});
    bool nameCut = false;
    const std::string line = FitCommand(command, ChildCommandMax, &nameCut);
    if (nameCut) {
        dv::WriteColorAt(1, 24, White, Red,
                         liner::PadVisible("The command line is too long with this file name: "
                                           "nothing sent.",
                                           80));
        kit::Delay(SendRefusedMs);
        return;
    }
    RunChildFrom(pc::GetDir(), SendSwapFile, line, ChildFor::Caller);
    kit::Delay(SendWaitMs);
}

} // namespace console
