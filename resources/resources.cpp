/*
 * Splits the bytes of the resource file into its pictures and character images in one forward
 * pass. Glyph records vary in length, so the place of the last picture is known only once all of
 * them have been read, and no part can be skipped or reordered. The first part that fails ends the
 * pass, and the partly filled pack is dropped.
 */
#include "resources/resources.h"

#include <algorithm>
#include <utility>

namespace korvelan {

namespace {

class Stream {
  public:
    explicit Stream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Copies the next bytes into `out`; false when the file ends first.
    bool read(std::span<std::uint8_t> out) {
        // pos_ never exceeds the size, so the subtraction cannot wrap. A failed read leaves both
        // the position and out untouched.
        if (bytes_.size() - pos_ < out.size()) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
        pos_ += out.size();
        return true;
    }
    bool skip(std::size_t n) {
        if (bytes_.size() - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    bool readInt32(std::int32_t& value) {
        std::array<std::uint8_t, 4> b{};
        if (!read(b)) return false;
        // Joined as unsigned, because shifting a high byte into the sign bit of a signed int is
        // best avoided; FF FF FF FF becomes -1.
        value = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
        return true;
    }
    std::size_t position() const { return pos_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

std::optional<ResourcePack> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

}  // namespace

std::optional<ResourcePack> parseResources(std::span<const std::uint8_t> bytes,
                                           std::string* error) {
    Stream in(bytes);
    ResourcePack pack;
    if (!in.read(pack.arrowImage)) return fail(error, "the arrow image");
    for (std::size_t i = 0; i < SpareBlockBytes.size(); ++i) {
        if (!in.skip(SpareBlockBytes[i])) {
            return fail(error, "spare block " + std::to_string(i + 1));
        }
    }
    if (!in.read(pack.messageIcon)) return fail(error, "the message icon");
    for (int i = 0; i < GlyphCount; ++i) {
        GlyphEntry& entry = pack.glyphFont[static_cast<std::size_t>(i)];
        const std::string record = "glyph record " + std::to_string(i + 1);
        std::int32_t count = 0;
        if (!in.readInt32(entry.glyphCode)) return fail(error, "the code of " + record);
        if (!in.readInt32(count)) return fail(error, "the byte count of " + record);
        // Must come before the cast to an unsigned size below: -1 would turn into a huge length,
        // and more than 68 would reach past the end of glyphImage.
        if (count < 0 || count > static_cast<std::int32_t>(GlyphImageBytes)) {
            return fail(error, "the byte count of " + record + " (" + std::to_string(count) +
                                   " is outside 0..68)");
        }
        // Only the first count bytes are overwritten, so a short image keeps zeros behind it and a
        // count of 0 leaves it blank.
        if (!in.read(std::span(entry.glyphImage).first(static_cast<std::size_t>(count)))) {
            return fail(error, "the image of " + record);
        }
    }
    if (!in.read(pack.modelMarker)) return fail(error, "the model marker");
    return pack;
}

}  // namespace korvelan
