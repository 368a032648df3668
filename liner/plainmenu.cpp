#include "liner/plainmenu.h"

#include "console/readdoorkey.h"
#include "kit/terminal/dooroutput.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/safetext.h"
#include "records/textfit.h"

namespace liner {

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A text as the door's output shows it to a caller without ANSI: colour
// codes removed, controls as the stand-in, without the blanks around it.
std::string Readable(std::string_view text) {
    const std::string shown = SafeLineText(WithoutColorCodes(text));
    const size_t first = shown.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return shown.substr(first, shown.find_last_not_of(' ') - first + 1);
}

struct Word {
    size_t at;
    std::string upper;
};

// The words of a text that can give a key: runs of letters and digits.
std::vector<Word> Words(std::string_view text) {
    std::vector<Word> words;
    for (size_t i = 0; i < text.size();) {
        if (!IsKeyCharacter(text[i])) {
            ++i;
            continue;
        }
        Word w{i, {}};
        while (i < text.size() && IsKeyCharacter(text[i])) w.upper += UpperAscii(text[i++]);
        words.push_back(w);
    }
    return words;
}

const pc::PString<MenuTextLength>& Text(int item) {
    return Config.*MenuTexts[item - 1];
}

} // namespace

PlainMenu MakePlainMenu(const std::vector<std::string_view>& texts) {
    PlainMenu menu;
    std::vector<std::vector<Word>> words;
    for (std::string_view t : texts) {
        menu.options.push_back({Readable(t), 0});
        words.push_back(Words(menu.options.back().text));
    }
    std::vector<size_t> keyAt(texts.size(), std::string::npos);
    bool lettered = true;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (const Word& w : words[i]) {
            bool shared = false;
            for (size_t j = 0; j < texts.size() && !shared; ++j)
                for (const Word& other : words[j])
                    shared = shared || (j != i && other.upper == w.upper);
            if (shared) continue;
            keyAt[i] = w.at;
            menu.options[i].key = w.upper[0];
            break;
        }
        for (size_t j = 0; j < i; ++j)
            lettered = lettered && menu.options[j].key != menu.options[i].key;
        lettered = lettered && menu.options[i].key != 0;
    }
    for (size_t i = 0; i < menu.options.size(); ++i) {
        PlainOption& o = menu.options[i];
        if (!menu.line.empty()) menu.line += "  ";
        if (lettered) {
            const size_t at = keyAt[i];
            menu.line += o.text.substr(0, at) + "[" + o.key + "]" + o.text.substr(at + 1);
        } else {
            o.key = static_cast<char>('1' + i);
            menu.line += std::string("[") + o.key + "]" + (o.text.empty() ? "" : " ") + o.text;
        }
    }
    menu.line += ": ";
    return menu;
}

int PlainPick(const PlainMenu& menu, char key) {
    const char upper = UpperAscii(key);
    for (size_t i = 0; i < menu.options.size(); ++i)
        if (menu.options[i].key == upper) return static_cast<int>(i + 1);
    return 0;
}

PlainMenu PlainMainMenu() {
    return MakePlainMenu({Text(1).view(), Text(2).view(), Text(3).view(), PlainHistoryText});
}
PlainMenu PlainSignMenu() {
    return MakePlainMenu({Text(4).view(), Text(5).view()});
}
PlainMenu PlainSaveMenu() {
    return MakePlainMenu({Text(6).view(), Text(7).view()});
}

int AskPlain(const PlainMenu& menu) {
    kit::WriteColor(0, Lo8(Config.Foreground), 0, menu.line);
    for (;;) {
        bool extended = false;
        const char key = console::ReadDoorKey(extended);
        if (extended) continue;
        if (key == pc::KeyEsc) {
            kit::SendCrLf();
            return 0;
        }
        if (const int option = PlainPick(menu, key)) {
            EchoPlainChoice(menu, option);
            return option;
        }
    }
}

void EchoPlainChoice(const PlainMenu& menu, int option) {
    kit::WriteLnColor(0, Lo8(Config.Foreground), 0, menu.options[option - 1].text);
}

} // namespace liner
