#pragma once
// The contents of the resource file ekmod.dkd: three pictures in the image layout and the
// 96 character images of glyph text. Read once at start and never written.
//
//   position 0       arrowImage, 142 bytes
//   position 142     four spare blocks of 3465, 3465, 3762 and 13470 bytes (not kept)
//   position 24304   messageIcon, 518 bytes
//   position 24822   96 glyph records: glyphCode (int32 LE), byte count n (int32 LE, 0..68),
//                    then n image bytes
//   after them       modelMarker, 518 bytes
// Bytes after modelMarker are ignored.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvelan {

inline constexpr std::size_t ArrowImageBytes = 142;
inline constexpr std::array<std::size_t, 4> SpareBlockBytes{3465, 3465, 3762, 13470};
inline constexpr std::size_t MessageIconBytes = 518;
inline constexpr std::size_t ModelMarkerBytes = 518;
inline constexpr std::size_t GlyphImageBytes = 68;  // one 8 x 16 image
inline constexpr int GlyphCount = 96;
inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 16;

struct GlyphEntry {
    std::int32_t glyphCode = 0;
    std::array<std::uint8_t, GlyphImageBytes> glyphImage{};  // zero beyond the bytes read
};

using GlyphFont = std::array<GlyphEntry, GlyphCount>;

struct ResourcePack {
    std::array<std::uint8_t, ArrowImageBytes> arrowImage{};
    std::array<std::uint8_t, MessageIconBytes> messageIcon{};
    GlyphFont glyphFont{};
    std::array<std::uint8_t, ModelMarkerBytes> modelMarker{};
};

// Reads the resource file's bytes strictly in the order of its parts. On failure the
// result is empty and `error` names the part that could not be read.
std::optional<ResourcePack> parseResources(std::span<const std::uint8_t> bytes,
                                           std::string* error = nullptr);

}  // namespace korvelan
