// The PC's bright foreground colours for a terminal of today. A BBS
// terminal shows colours 8-15 for bold (SGR 1) with a colour 30-37, which is
// how a door sends them; many of today's terminals draw bold as a heavier
// font in the same colour, so that dark grey (bold black) is black on black.
// On a UTF-8 link the colour goes out as its bright-colour code 90-97 as
// well, bold kept: a terminal that brightens bold shows the same, one that
// does not still shows the bright colour.
//
// The translation keeps the terminal's bold and foreground as the program's
// SGR sequences set them: a 30-37 sent while bold is on becomes 90-97; a
// bold switched on or off (1, 22, 0) over a colour 30-37 gets that colour
// added in its new form. Every other byte and sequence passes unchanged.
// Backgrounds stay as they are: the PC's attribute bit 7 is blink here, as
// on the local screen, and blink stays SGR 5.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::fossil {

class BrightColours {
  public:
    // The longest control sequence held whole; a longer one passes as it
    // stands.
    static constexpr size_t MostHeld = 32;
    // The most bytes one Feed or Release appends.
    static constexpr size_t MostOut = MostHeld + 4;

    // One byte from the program; appends what goes to the terminal now:
    // nothing while an ESC [ sequence is still open, the whole sequence
    // (its colours translated) when it ends.
    void Feed(uint8_t ch, std::string& out);
    // Appends what is held of an open sequence, as it stands (before the
    // link drains and a child program takes it over).
    void Release(std::string& out);
    // Forgets what is held and what the terminal was set to.
    void Reset() { *this = BrightColours{}; }
    bool Holding() const { return state_ != State::Text; }

  private:
    enum class State : uint8_t { Text, Escape, Sequence };
    void Translate(std::string_view params, std::string& out);
    void Unknown();

    State state_ = State::Text;
    std::string held_;
    bool bold_ = false;
    // The terminal's foreground: -1 its own or one set otherwise (256
    // colours, RGB), 0-7 a colour 30-37, 8-15 a colour 90-97 sent as such.
    int foreground_ = -1;
    bool shownBright_ = false; // the colour 0-7 went out as 90-97
};

} // namespace pc::fossil
