// What every fuzz target starts each input with: a fresh PC and door kit
// (fake clock, PC services, text console, kit state) with a stand-in FOSSIL
// driver on interrupt 14h that takes everything sent, keeps the carrier up
// and answers every key wait with Enter; a scratch directory that is the
// current and the program directory; and a way to run code that may end
// the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A remote caller (ANSI or plain) or, with remote false, a local log-on.
void FreshPc(bool remote = true, bool ansi = true);
// Runs body as the program runs; a halt ends it. The exit code.
int RunProgram(void (*body)());
// The scratch directory (host form, no trailing '/'), made once and current.
const std::string& ScratchDir();
// Writes (or, with a null data, removes) a file of the scratch directory.
void PutFile(std::string_view name, std::string_view bytes);
void RemoveFile(std::string_view name);
// The bytes the stand-in driver took since FreshPc.
const std::string& Sent();

// Ends the fuzz run with a report when a property does not hold.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// One input cut into pieces at a separator byte.
struct Pieces {
    Pieces(const uint8_t* data, size_t size, char separator)
        : rest_(reinterpret_cast<const char*>(data), size), sep_(separator) {}
    // The next piece (the rest when no separator is left); empty at the end.
    std::string_view Next();
    bool Done() const { return done_; }

  private:
    std::string_view rest_;
    char sep_;
    bool done_ = false;
};

} // namespace fuzz
