#!/usr/bin/env python3
"""Draws the door's art files (CP437 ANSI) into liner/door/.

    python3 tools/makeart.py

vexline.ans   the main screen: logo, the frame of the wall (13 rows), the
              menu's hint on the prompt bar (row 22) and the footer; the door
              draws the wall, the menu (row 20) and the prompt bar's sub-menus
              and colour prompt into the gaps.
linehelp.ans  the help screen (rows 1-22; row 23 is the prompt animation).
prompt.ans    the help animation: one frame per line, drawn at column 15 of
              row 23.

The positions here must agree with door/vexline-cfg.txt.
"""
import os

ESC = "\x1b"
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # PC colour -> ANSI digit


def sgr(fg, bg=0):
    bright = "1" if fg > 7 else "0"
    return f"{ESC}[0;{bright};3{ANSI[fg & 7]};4{ANSI[bg & 7]}m"


def at(row, col):
    return f"{ESC}[{row};{col}H"


# A 5 x 6 pixel font for the logo, drawn with half blocks (two pixel rows per
# text row).
GLYPHS = {
    "V": ["#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#"],
    "-": ["....", "....", "####", "....", "....", "...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#####"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", "###"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "R": ["####.", "#...#", "####.", "#.#..", "#..#.", "#...#"],
}


def logo_rows(word):
    pixels = ["" for _ in range(6)]
    for i, ch in enumerate(word):
        g = GLYPHS[ch]
        for r in range(6):
            pixels[r] += g[r] + ("." if i < len(word) - 1 else "")
    rows = []
    for t in range(3):
        top, bottom = pixels[2 * t], pixels[2 * t + 1]
        line = ""
        for a, b in zip(top, bottom):
            line += {(True, True): "\xdb", (True, False): "\xdf",
                     (False, True): "\xdc", (False, False): " "}[(a == "#", b == "#")]
        rows.append(line)
    return rows


def center(text, width=79):
    return " " * max(0, (width - len(text)) // 2) + text


def main_screen():
    out = []
    logo = logo_rows("VEX-LINER")
    shades = [11, 3, 9]
    left = (80 - len(logo[0])) // 2
    for r, line in enumerate(logo):
        deco = sgr(1) + "\xb0\xb1\xb2" + sgr(9) + "\xdb"
        out.append(deco + " " * (left - 5) + sgr(shades[r]) + line)
    out.append(sgr(8) + center("\xf9 one line per call \xf9 a colour for every letter \xf9"
                               " the wall keeps the last 13 \xf9"))
    # The frame of the wall, columns 1 to 79: names at column 3, lines at
    # columns 21 to 78. Nothing is written in column 80, so that no terminal
    # wraps.
    top = "\xda" + "\xc4" * 17 + "\xc2" + "\xc4" * 59 + "\xbf"
    out.append(sgr(1) + top)
    for _ in range(13):
        out.append(sgr(1) + "\xb3" + " " * 17 + "\xb3" + " " * 59 + "\xb3")
    bottom = "\xc0" + "\xc4" * 17 + "\xc1" + "\xc4" * 59 + "\xd9"
    out.append(sgr(1) + bottom)
    # Row 20: the menu (drawn by the door); row 21 stays empty.
    out.append("")
    out.append("")
    # Row 22, the prompt bar: how to use the menu. The door clears the bar
    # for its sub-menus and the colour prompt, so the hint is gone wherever
    # it would be wrong.
    out.append(sgr(8) + center("left / right to choose \xf9 Enter to select \xf9 H history"
                               " \xf9 Esc to leave"))
    out.append(sgr(1) + "\xc4" * 54 + sgr(9) + " vexline door suite " + sgr(1) + "\xc4" * 3)
    return "\r\n".join(out) + "\r\n"


def help_screen():
    t = []
    t.append(sgr(11) + center("\xdf\xdf\xdf  VEX-LINER HELP  \xdf\xdf\xdf"))
    t.append("")
    t.append(sgr(7) + "  Hello \x06W, the wall below the logo shows the last thirteen lines that")
    t.append(sgr(7) + "  callers left. You may add one line on every visit; " + sgr(15) + "H" + sgr(7) +
             " on the main screen")
    t.append(sgr(7) + "  pages back through every line the wall has kept, each with its date.")
    t.append("")
    t.append(sgr(15) + "  Adding a line")
    t.append(sgr(3) + "   1. Choose " + sgr(15) + "Add a line" + sgr(3) + " and press Enter.")
    t.append(sgr(3) + "   2. Sign it with your name or your handle.")
    t.append(sgr(3) + "   3. Type your line. " + sgr(14) + "Up" + sgr(3) + " and " + sgr(14) +
             "Down" + sgr(3) + " change the colour of the")
    t.append(sgr(3) + "      next letters; Left, Right, Backspace and Delete edit the line.")
    t.append(sgr(3) + "   4. Press Enter, then choose Save. Esc leaves the door at once.")
    t.append(sgr(8) + "      A line holds at most four digits.")
    t.append("")
    t.append(sgr(15) + "  Words that change for every reader")
    t.append(sgr(10) + "   @NAME@ @HANDLE@ @FIRST@ @LAST@ @LOCATION@ @CALLS@" + sgr(3) +
             "  facts about the reader")
    t.append(sgr(10) + "   @SECURITY@ @LEFT@ @TIME@ @DATE@ @VOICE@ @DATA@" + sgr(3) +
             "     and the moment")
    t.append(sgr(3) + "   Write " + sgr(10) + "Hi @FIRST@!" + sgr(3) +
             " and every caller is greeted by name.")
    t.append("")
    t.append(sgr(8) + "  You have \x0bO minutes left. Any key takes you back to the wall.")
    t.append("")
    t.append(sgr(1) + "\xc4" * 79)
    return "\r\n".join(t) + "\r\n"


def prompt_frames():
    text = "\xae\xae  press any key to return to the wall  \xaf\xaf"
    frames = []
    width = 5
    for start in list(range(-width, len(text) + 1, 2)):
        line, last = "", None
        for i, ch in enumerate(text):
            if start <= i < start + width:
                colour = "0F" if i == start + width // 2 else "0B"
            else:
                colour = "03"
            if colour != last:  # a code only where the colour changes
                line += "\x0b[" + colour
                last = colour
            line += ch
        frames.append(line)
    return "\r\n".join(frames) + "\r\n"


def write(name, text):
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "liner", "door", name)
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


if __name__ == "__main__":
    write("vexline.ans", main_screen())
    write("linehelp.ans", help_screen())
    write("prompt.ans", prompt_frames())
