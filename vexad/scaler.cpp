#include "vexad/scaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

namespace vexad {

namespace {
constexpr int kW = 640, kH = 400; // the screen the adapter shows
} // namespace

Viewport FitViewport(int outW, int outH) {
    Viewport v{0, 0, outW, outH};
    if (outW <= 0 || outH <= 0) return v;
    // Compare 640:400 with outW:outH in integers.
    const long lhs = 640L * outH, rhs = 400L * outW;
    if (lhs < rhs) { // the output is wider: bars left and right
        v.w = static_cast<int>(640L * outH / 400);
        v.x = (outW - v.w) / 2;
    } else if (lhs > rhs) { // taller: bars above and below
        v.h = static_cast<int>(400L * outW / 640);
        v.y = (outH - v.h) / 2;
    }
    return v;
}

void FrameScaler::Prepare(const uint32_t* raster, int rasterWidth, int rasterHeight, int outW,
                          int outH, size_t budget) {
    *this = FrameScaler{}; // the old phases go first
    if (rasterWidth <= 0 || rasterHeight <= 0) return;
    outW_ = outW;
    outH_ = outH;
    rasterWidth_ = rasterWidth;
    rasterHeight_ = rasterHeight;
    lastPosition_ = std::max(0, rasterWidth - kW);
    view_ = FitViewport(outW, outH);
    if (view_.w <= 0 || view_.h <= 0) return;

    // The picture's distinct rows (rules and empty rows repeat).
    const size_t rowBytes = static_cast<size_t>(rasterWidth) * sizeof(uint32_t);
    auto less = [rowBytes](const uint32_t* a, const uint32_t* b) {
        return std::memcmp(a, b, rowBytes) < 0;
    };
    std::map<const uint32_t*, int, decltype(less)> seen(less);
    rowOf_.resize(static_cast<size_t>(rasterHeight));
    for (int y = 0; y < rasterHeight; ++y) {
        const uint32_t* row = raster + static_cast<size_t>(y) * rasterWidth;
        const auto [at, added] = seen.emplace(row, distinctRows_);
        if (added) {
            rows_.insert(rows_.end(), row, row + rasterWidth);
            ++distinctRows_;
        }
        rowOf_[static_cast<size_t>(y)] = at->second;
    }

    // The stretches of one colour in each distinct row, kept column by
    // column (a frame looks up the same two columns in every row).
    runStart_.resize(rows_.size());
    runEnd_.resize(rows_.size());
    for (int r = 0; r < distinctRows_; ++r) {
        const uint32_t* row = rows_.data() + static_cast<size_t>(r) * rasterWidth;
        auto at = [&](int x) { return static_cast<size_t>(x) * distinctRows_ + r; };
        for (int x = 0; x < rasterWidth; ++x)
            runStart_[at(x)] = x > 0 && row[x] == row[x - 1] ? runStart_[at(x - 1)] : x;
        for (int x = rasterWidth - 1; x >= 0; --x)
            runEnd_[at(x)] =
                x + 1 < rasterWidth && row[x] == row[x + 1] ? runEnd_[at(x + 1)] : x + 1;
    }

    const int g = std::gcd(kW, view_.w);
    phaseCount_ = kW / g;
    phaseStep_ = view_.w / g;
    phaseWidth_ = phaseStep_ * (lastPosition_ / phaseCount_) + view_.w;
    const size_t bytes = static_cast<size_t>(phaseCount_) * static_cast<size_t>(phaseWidth_) *
                         static_cast<size_t>(distinctRows_) * sizeof(uint32_t);
    if (bytes > budget) {
        // Output column x of the view shows screen pixel x * 640 / w.
        columns_.resize(static_cast<size_t>(view_.w));
        for (int x = 0; x < view_.w; ++x)
            columns_[static_cast<size_t>(x)] =
                static_cast<int>(static_cast<long>(x) * kW / view_.w);
        return;
    }
    // Phase p, column j: the picture's pixel p + floor(j * A / B).
    std::vector<int> across(static_cast<size_t>(phaseWidth_));
    for (int j = 0; j < phaseWidth_; ++j)
        across[static_cast<size_t>(j)] =
            static_cast<int>(static_cast<long>(j) * phaseCount_ / phaseStep_);
    phases_.resize(bytes / sizeof(uint32_t));
    uint32_t* dst = phases_.data();
    for (int p = 0; p < phaseCount_; ++p)
        for (int r = 0; r < distinctRows_; ++r) {
            const uint32_t* src = rows_.data() + static_cast<size_t>(r) * rasterWidth;
            for (int j = 0; j < phaseWidth_; ++j)
                *dst++ = src[std::min(rasterWidth - 1, p + across[static_cast<size_t>(j)])];
        }
    rows_.clear();
    rows_.shrink_to_fit();
}

const uint32_t* FrameScaler::FrameStart(int position) const {
    if (phases_.empty()) return nullptr;
    return phases_.data() +
           static_cast<size_t>(position % phaseCount_) * distinctRows_ * phaseWidth_ +
           static_cast<size_t>(position / phaseCount_) * phaseStep_;
}

void FrameScaler::CopyRow(const uint32_t* frame, int row, int position, Span span,
                          uint32_t* dst) const {
    if (frame) {
        const uint32_t* src = frame + static_cast<size_t>(row) * phaseWidth_;
        std::memcpy(dst + span.x0, src + span.x0,
                    static_cast<size_t>(span.x1 - span.x0) * sizeof(uint32_t));
        return;
    }
    const uint32_t* src = rows_.data() + static_cast<size_t>(row) * rasterWidth_ + position;
    for (int x = span.x0; x < span.x1; ++x) dst[x] = src[columns_[static_cast<size_t>(x)]];
}

void FrameScaler::DrawView(int position, uint32_t* out, int outPitch) const {
    if (view_.w <= 0 || view_.h <= 0 || rowOf_.empty()) return;
    position = std::clamp(position, 0, lastPosition_);
    const uint32_t* frame = FrameStart(position);
    const Span all{0, view_.w};
    int lastRow = -1;
    const uint32_t* last = nullptr;
    for (int y = 0; y < view_.h; ++y) {
        uint32_t* dst = out + static_cast<size_t>(view_.y + y) * outPitch + view_.x;
        const int screenRow =
            std::min(rasterHeight_ - 1, static_cast<int>(static_cast<long>(y) * kH / view_.h));
        const int row = rowOf_[static_cast<size_t>(screenRow)];
        if (row == lastRow) // the same pixels as the row above
            std::memcpy(dst, last, static_cast<size_t>(view_.w) * sizeof(uint32_t));
        else
            CopyRow(frame, row, position, all, dst);
        lastRow = row;
        last = dst;
    }
}

FrameScaler::Span FrameScaler::Differing(int row, int low, int distance) const {
    // Picture offsets i (0..639) where pixel Low + i and pixel Low +
    // Distance + i may differ: from the first offset whose pixel's stretch
    // ends before the other position sees it, to the last such one from the
    // right. Between two such offsets the pixels may well be equal too; the
    // span is only sure to hold every difference.
    const int end = runEnd_[static_cast<size_t>(low) * distinctRows_ + row];
    const int first = end > low + distance ? end - distance - low : 0;
    const int high = low + distance + kW - 1;
    const int start = runStart_[static_cast<size_t>(high) * distinctRows_ + row];
    const int last = start <= low + kW - 1 ? start - low - 1 : kW - 1;
    if (first > last) return {};
    // Output column x shows offset floor(x * 640 / w).
    const long w = view_.w;
    Span s;
    s.x0 = static_cast<int>((first * w + kW - 1) / kW);
    s.x1 = static_cast<int>(std::min(w, ((last + 1) * w + kW - 1) / kW));
    return s;
}

void FrameScaler::DrawChanges(int shown, int position, uint32_t* out, int outPitch,
                              std::vector<Rect>& changed) const {
    if (view_.w <= 0 || view_.h <= 0 || rowOf_.empty()) return;
    shown = std::clamp(shown, 0, lastPosition_);
    position = std::clamp(position, 0, lastPosition_);
    if (shown == position) return;
    const int low = std::min(shown, position), distance = std::abs(position - shown);
    if (distance >= kW) { // nothing of the old frame stays
        DrawView(position, out, outPitch);
        changed.push_back(view_);
        return;
    }
    const uint32_t* frame = FrameStart(position);
    int lastRow = -1;
    const uint32_t* last = nullptr;
    Span span;
    // The rectangle growing over consecutive changed rows.
    Rect open;
    auto flush = [&] {
        if (open.h > 0) changed.push_back(open);
        open = {};
    };
    for (int y = 0; y < view_.h; ++y) {
        uint32_t* dst = out + static_cast<size_t>(view_.y + y) * outPitch + view_.x;
        const int screenRow =
            std::min(rasterHeight_ - 1, static_cast<int>(static_cast<long>(y) * kH / view_.h));
        const int row = rowOf_[static_cast<size_t>(screenRow)];
        if (row == lastRow) {
            if (span.x0 < span.x1)
                std::memcpy(dst + span.x0, last + span.x0,
                            static_cast<size_t>(span.x1 - span.x0) * sizeof(uint32_t));
        } else {
            span = Differing(row, low, distance);
            if (span.x0 < span.x1) CopyRow(frame, row, position, span, dst);
        }
        lastRow = row;
        last = dst;
        if (span.x0 >= span.x1) {
            flush();
            continue;
        }
        const int x0 = view_.x + span.x0, x1 = view_.x + span.x1, oy = view_.y + y;
        if (open.h == 0) {
            open = {x0, oy, x1 - x0, 1};
        } else {
            const int left = std::min(open.x, x0), right = std::max(open.x + open.w, x1);
            open.x = left;
            open.w = right - left;
            ++open.h;
        }
    }
    flush();
}

void FrameScaler::Draw(int position, uint32_t* out, int outPitch, uint32_t black) const {
    if (rasterWidth_ <= 0) return;
    for (int y = 0; y < outH_; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * outPitch;
        if (y < view_.y || y >= view_.y + view_.h) {
            std::fill(row, row + outW_, black);
            continue;
        }
        std::fill(row, row + view_.x, black);
        std::fill(row + view_.x + view_.w, row + outW_, black);
    }
    DrawView(position, out, outPitch);
}

} // namespace vexad
