#include "platform/fossil/brightcolour.h"

#include <vector>

namespace pc::fossil {

namespace {

constexpr uint8_t Esc = 0x1B;

bool IsParameter(uint8_t ch) {
    return ch >= 0x30 && ch <= 0x3F;
}
bool IsIntermediate(uint8_t ch) {
    return ch >= 0x20 && ch <= 0x2F;
}
bool IsFinal(uint8_t ch) {
    return ch >= 0x40 && ch <= 0x7E;
}

// A field's value; an empty field is 0, one too long to be a code is -1.
int Value(std::string_view field) {
    if (field.size() > 4) return -1;
    int v = 0;
    for (char c : field) v = v * 10 + (c - '0');
    return v;
}

std::vector<std::string_view> Fields(std::string_view params) {
    std::vector<std::string_view> fields;
    for (;;) {
        size_t at = params.find(';');
        fields.push_back(params.substr(0, at));
        if (at == std::string_view::npos) return fields;
        params.remove_prefix(at + 1);
    }
}

} // namespace

void BrightColours::Unknown() {
    bold_ = false;
    foreground_ = -1;
    shownBright_ = false;
}

// Only plain SGR parameters (digits and ";") are understood; a sequence
// with anything else sets what cannot be followed, and the translation
// leaves the colours alone until the next reset.
void BrightColours::Translate(std::string_view params, std::string& out) {
    if (params.find_first_not_of("0123456789;") != std::string_view::npos) {
        out += params;
        if (params.find_first_of("<=>?") == std::string_view::npos) Unknown();
        return;
    }
    const std::vector<std::string_view> fields = Fields(params);
    bool first = true;
    auto put = [&](std::string_view field) {
        if (!first) out += ';';
        out += field;
        first = false;
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const int v = Value(fields[i]);
        if (v == 38 || v == 48) {
            // 38;5;n and 38;2;r;g;b: a colour of their own, taken whole.
            size_t more = 0;
            if (i + 1 < fields.size()) {
                const int kind = Value(fields[i + 1]);
                more = kind == 5 ? 2 : kind == 2 ? 4 : 1;
            }
            for (size_t k = 0; k <= more && i < fields.size(); ++k, ++i) put(fields[i]);
            --i;
            if (v == 38) foreground_ = -1, shownBright_ = false;
            continue;
        }
        if (v == 0) {
            bold_ = false;
            foreground_ = -1;
            shownBright_ = false;
        } else if (v == 1) {
            bold_ = true;
        } else if (v == 22) {
            bold_ = false;
        } else if (v == 39) {
            foreground_ = -1;
            shownBright_ = false;
        } else if (v >= 90 && v <= 97) {
            foreground_ = v - 90 + 8;
            shownBright_ = true;
        } else if (v >= 30 && v <= 37) {
            foreground_ = v - 30;
            shownBright_ = bold_;
            if (bold_) {
                put(std::string(1, '9') + fields[i].back());
                continue;
            }
        }
        put(fields[i]);
    }
    // Bold switched on or off over a colour 30-37 changes its brightness.
    if (foreground_ >= 0 && foreground_ <= 7 && shownBright_ != bold_) {
        shownBright_ = bold_;
        put(std::string(1, bold_ ? '9' : '3') + char('0' + foreground_));
    }
}

void BrightColours::Feed(uint8_t ch, std::string& out) {
    switch (state_) {
    case State::Text:
        if (ch == Esc) {
            state_ = State::Escape;
            held_.assign(1, static_cast<char>(ch));
        } else {
            out += static_cast<char>(ch);
        }
        return;
    case State::Escape:
        if (ch == '[') {
            state_ = State::Sequence;
            held_ += '[';
            return;
        }
        break;
    case State::Sequence: {
        const std::string_view body = std::string_view(held_).substr(2);
        const bool intermediates = body.find_first_of(" !\"#$%&'()*+,-./") != std::string::npos;
        if (IsParameter(ch) && !intermediates && held_.size() < MostHeld) {
            held_ += static_cast<char>(ch);
            return;
        }
        if (IsIntermediate(ch) && held_.size() < MostHeld) {
            held_ += static_cast<char>(ch);
            return;
        }
        if (IsFinal(ch) && held_.size() < MostHeld) {
            state_ = State::Text;
            if (ch == 'm' && !intermediates) {
                out += "\x1B[";
                Translate(body, out);
                out += 'm';
            } else {
                out += held_;
                out += static_cast<char>(ch);
            }
            held_.clear();
            return;
        }
        // Not a sequence this translation follows: what was held passes as
        // it stands, and the colours set by its rest are not known.
        if (held_.size() >= MostHeld) Unknown();
        break;
    }
    }
    state_ = State::Text;
    out += held_;
    held_.clear();
    Feed(ch, out);
}

void BrightColours::Release(std::string& out) {
    out += held_;
    held_.clear();
    state_ = State::Text;
}

} // namespace pc::fossil
