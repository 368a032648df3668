// A fixed-size byte ring, the driver's transmit and receive buffers.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/uio.h>

namespace pc::fossil {

template <size_t N> class Ring {
  public:
    size_t Size() const { return size_; }
    size_t Free() const { return N - size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() { head_ = size_ = 0; }

    bool Push(uint8_t b) {
        if (size_ == N) return false;
        buf_[(head_ + size_) % N] = b;
        ++size_;
        return true;
    }
    // Appends as much of data as fits; returns the count taken.
    size_t Write(const uint8_t* data, size_t n) {
        n = std::min(n, Free());
        size_t tail = (head_ + size_) % N;
        size_t first = std::min(n, N - tail);
        std::memcpy(buf_ + tail, data, first);
        std::memcpy(buf_, data + first, n - first);
        size_ += n;
        return n;
    }
    // The oldest byte, or -1 when empty.
    int Peek() const { return size_ ? buf_[head_] : -1; }
    int Pop() {
        int b = Peek();
        if (b >= 0) Consume(1);
        return b;
    }
    size_t Read(uint8_t* out, size_t n) {
        n = std::min(n, size_);
        size_t first = std::min(n, N - head_);
        std::memcpy(out, buf_ + head_, first);
        std::memcpy(out + first, buf_, n - first);
        Consume(n);
        return n;
    }
    void Consume(size_t n) {
        n = std::min(n, size_);
        head_ = (head_ + n) % N;
        size_ -= n;
        if (size_ == 0) head_ = 0;
    }
    // The held bytes as at most two pieces, oldest first; returns the count.
    int Pieces(iovec (&iov)[2]) {
        if (size_ == 0) return 0;
        size_t first = std::min(size_, N - head_);
        iov[0] = {buf_ + head_, first};
        if (first == size_) return 1;
        iov[1] = {buf_, size_ - first};
        return 2;
    }

  private:
    uint8_t buf_[N];
    size_t head_ = 0, size_ = 0;
};

} // namespace pc::fossil
