// Keys put into the BIOS keyboard buffer (40h:1Eh..3Dh) as if typed at the
// local keyboard: how a waiting screen is made to give up, and how keys are
// handed to a child program.
#pragma once
#include <cstdint>
#include <string_view>

namespace console {

// Stores the key word (scan code * 256 + character) at the buffer's tail and
// advances the tail, wrapping to 1Eh past 3Ch. When the buffer is full the
// key is dropped: storing it would make the buffer look empty and lose
// every key in it.
void StuffKey(uint16_t key);
// Each character of text in order, with scan code 0.
void StuffKeys(std::string_view text);

} // namespace console
