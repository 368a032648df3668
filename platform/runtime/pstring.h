// Length-prefixed string with a fixed maximum: string[N] in N + 1 bytes, the
// length byte first. Assigning a longer text keeps its first N characters.
// Bytes past the length are never touched by an assignment, so a record read
// from disk and written back keeps them as they were.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pc {

template <size_t N> struct PString {
    static_assert(N >= 1 && N <= 255, "string[N] holds 1 to 255 characters");
    uint8_t len;
    char data[N];

    static constexpr size_t Capacity = N;

    PString() : len(0) { std::memset(data, 0, N); }
    PString(std::string_view s) : PString() { Assign(s); }
    PString(const char* s) : PString() { Assign(std::string_view(s)); }
    template <size_t M> PString(const PString<M>& s) : PString() { Assign(s.view()); }

    PString& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    PString& operator=(const char* s) { return *this = std::string_view(s); }
    template <size_t M> PString& operator=(const PString<M>& s) {
        Assign(s.view());
        return *this;
    }

    void Assign(std::string_view s) {
        size_t n = s.size() < N ? s.size() : N;
        // An empty view may have no characters at all (a null pointer).
        if (n != 0) std::memmove(data, s.data(), n);
        len = static_cast<uint8_t>(n);
    }

    // The stored length is trusted only up to N (a record from disk may hold
    // any byte there).
    size_t size() const { return len < N ? len : N; }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return std::string_view(data, size()); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    char& operator[](size_t i) { return data[i]; }
    char operator[](size_t i) const { return data[i]; }

    friend bool operator==(const PString& a, std::string_view b) { return a.view() == b; }
};

} // namespace pc
