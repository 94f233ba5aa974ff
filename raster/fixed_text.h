#pragma once
// Blank-padded texts of a fixed length: file names, body names, titles, menu lines.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace korvelan {

template <std::size_t N>
class FixedText {
  public:
    FixedText() { chars_.fill(' '); }
    FixedText(std::string_view text) { assign(text); }  // NOLINT: implicit by design

    // Copies at most N characters of `text` and fills the rest with blanks.
    void assign(std::string_view text) {
        chars_.fill(' ');
        std::copy_n(text.begin(), std::min(N, text.size()), chars_.begin());
    }

    static constexpr std::size_t size() { return N; }
    std::string_view view() const { return {chars_.data(), N}; }
    std::span<char> span() { return chars_; }
    char operator[](std::size_t i) const { return chars_[i]; }

    // The text without its trailing blanks.
    std::string_view trimmed() const {
        std::size_t length = N;
        while (length > 0 && chars_[length - 1] == ' ') --length;
        return {chars_.data(), length};
    }
    bool isBlank() const { return trimmed().empty(); }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const FixedText&, const FixedText&) = default;

  private:
    std::array<char, N> chars_{};
};

}  // namespace korvelan
