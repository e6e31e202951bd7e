#include "picture/convert_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "picture/background.h"
#include "picture/box_shrink.h"
#include "picture/srgb.h"
#include "stb_image_resize.h"

namespace lumetra::picture {
namespace {

constexpr int kRgbaChannels = 4;
constexpr int kAlpha = 3;
constexpr int kBgrChannels = 3;

// Colour over background by coverage alpha, mixed in linear light as light mixes.
std::uint8_t Over(std::uint8_t colour, std::uint8_t background, std::uint8_t alpha) {
  // White over black at alpha 128 mixes to about 0.502 in linear light, which encodes to 188;
  // mixing the bytes directly would give 128.
  const auto& linear = LinearOf8();
  const double a = alpha / 255.0;
  return LinearToSrgb8(linear[colour] * a + linear[background] * (1 - a));
}

Bgr ComposeOver(const std::uint8_t* rgba, Bgr background) {
  const std::uint8_t a = rgba[kAlpha];
  // Opaque and fully transparent pixels keep their exact bytes and skip the trip through linear
  // light.
  if (a == 255) return {rgba[2], rgba[1], rgba[0]};
  if (a == 0) return background;
  return {Over(rgba[2], background.blue, a), Over(rgba[1], background.green, a),
          Over(rgba[0], background.red, a)};
}

// The pixels along one axis that the filter reads for the part shown, from `from` to `to` of
// `size`, made into `out` pixels, and that part in their fractions: stb holds rows of the
// whole width it is given, in floats, 256 MiB of them for a picture 16777216 pixels wide.
struct Span {
  std::uint32_t first = 0, count = 0;
  double from = 0, to = 1;
};

Span SpanRead(double from, double to, std::uint32_t size, std::uint32_t out) {
  // Beyond the reach of stb's filters, two output pixels either side.
  const double margin = 3 * std::max(1.0, (to - from) * size / out) + 1;
  Span span;
  span.first = static_cast<std::uint32_t>(std::max(0.0, std::floor(from * size - margin)));
  const auto last =
      static_cast<std::uint32_t>(std::min<double>(size, std::ceil(to * size + margin)));
  span.count = last - span.first;
  span.from = (from * size - span.first) / span.count;
  span.to = std::min(1.0, (to * size - span.first) / span.count);
  return span;
}

const Bgr* RowStart(const Picture& picture, std::uint32_t y) {
  return &picture.pixels[std::size_t{y} * picture.width];
}

// The first and one past the last of `size` pixels that output pixel i of `out` covers.
std::pair<std::uint32_t, std::uint32_t> Footprint(std::uint32_t i, std::uint32_t out,
                                                  std::uint32_t size) {
  const auto first = static_cast<std::uint32_t>(std::uint64_t{i} * size / out);
  const auto last = static_cast<std::uint32_t>((std::uint64_t{i + 1} * size + out - 1) / out);
  return {first, std::max(last, first + 1)};
}

// Each pixel of the shrunk picture held within the colours of the pixels it covers: the
// filter's negative lobes ring beside a bright edge, most near black, where linear light is
// dark, and a ring becomes a line of its own colour across the fitted logo.
void ClampToFootprints(const Picture& picture, Picture& out) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> columns(out.width);
  for (std::uint32_t x = 0; x < out.width; ++x) columns[x] = Footprint(x, out.width, picture.width);
  // The least and the most of each channel down the input rows of an output row.
  const std::size_t bytes = std::size_t{picture.width} * kBgrChannels;
  std::vector<std::uint8_t> low(bytes), high(bytes);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto [top, bottom] = Footprint(y, out.height, picture.height);
    const auto* first = reinterpret_cast<const std::uint8_t*>(RowStart(picture, top));
    std::copy(first, first + bytes, low.begin());
    std::copy(first, first + bytes, high.begin());
    for (std::uint32_t r = top + 1; r < bottom; ++r) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(RowStart(picture, r));
      for (std::size_t i = 0; i < bytes; ++i) {
        low[i] = std::min(low[i], row[i]);
        high[i] = std::max(high[i], row[i]);
      }
    }
    auto* shrunk = reinterpret_cast<std::uint8_t*>(&out.pixels[std::size_t{y} * out.width]);
    // A pixel's channels side by side, held in registers: a footprint is a few pixels wide,
    // and a loop a channel would cost more than its steps.
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::uint8_t* l = &low[std::size_t{columns[x].first} * kBgrChannels];
      const std::uint8_t* h = &high[std::size_t{columns[x].first} * kBgrChannels];
      const std::uint8_t* end = &low[0] + std::size_t{columns[x].second} * kBgrChannels;
      std::uint8_t l0 = l[0], l1 = l[1], l2 = l[2], h0 = h[0], h1 = h[1], h2 = h[2];
      for (l += kBgrChannels, h += kBgrChannels; l < end; l += kBgrChannels, h += kBgrChannels) {
        l0 = std::min(l0, l[0]);
        l1 = std::min(l1, l[1]);
        l2 = std::min(l2, l[2]);
        h0 = std::max(h0, h[0]);
        h1 = std::max(h1, h[1]);
        h2 = std::max(h2, h[2]);
      }
      std::uint8_t* p = &shrunk[std::size_t{x} * kBgrChannels];
      p[0] = std::clamp(p[0], l0, h0);
      p[1] = std::clamp(p[1], l1, h1);
      p[2] = std::clamp(p[2], l2, h2);
    }
  }
}

}  // namespace

Conversion Resolve(const SourceImage& source, const ConvertOptions& options) {
  const Size sourceSize{source.width(), source.height()};
  Conversion c;
  c.fit = options.fit.value_or(DefaultFit(sourceSize));
  c.logo = options.size.value_or(DefaultLogoSize(sourceSize, c.fit));
  c.place = PlacePicture(sourceSize, c.logo, c.fit);
  const std::optional<Bgr> chosen = ChooseBackground(source);
  c.transparent = chosen.has_value();
  c.chosenBackground = !options.background && chosen;
  c.background = options.background.value_or(chosen.value_or(Bgr{}));
  return c;
}

std::optional<Picture> ConvertPicture(const SourceImage& source, const ConvertOptions& options) {
  return Render(source, Resolve(source, options));
}

std::optional<Picture> Render(const SourceImage& source, const Conversion& conversion) try {
  const Size sourceSize{source.width(), source.height()};
  const Size logo = conversion.logo;
  const Placement& place = conversion.place;
  const Bgr background = conversion.background;

  const std::uint8_t* scaled = source.rgba();
  // stb writes every byte of it.
  std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>> resized;
  const bool whole = place.left == 0 && place.top == 0 && place.right == 1 && place.bottom == 1;
  if (!(whole && place.size == sourceSize)) {
    const double shownWidth = (place.right - place.left) * sourceSize.width;
    const double shownHeight = (place.bottom - place.top) * sourceSize.height;
    const std::uint32_t blockWidth = ShrinkBlock(shownWidth, place.size.width);
    const std::uint32_t blockHeight = ShrinkBlock(shownHeight, place.size.height);
    std::optional<Shrunk> shrunk;
    const std::uint8_t* input = source.rgba();
    Size inputSize = sourceSize;
    // The same part of the picture, in the shrunk one's fractions.
    double sx = 1, sy = 1;
    if (blockWidth > 1 || blockHeight > 1) {
      shrunk = ShrinkByBlocks(source.rgba(), sourceSize.width, sourceSize.height, blockWidth,
                              blockHeight);
      if (!shrunk) return std::nullopt;
      input = shrunk->rgba.data();
      inputSize = {shrunk->width, shrunk->height};
      sx =
          static_cast<double>(sourceSize.width) / (static_cast<double>(blockWidth) * shrunk->width);
      sy = static_cast<double>(sourceSize.height) /
           (static_cast<double>(blockHeight) * shrunk->height);
    }
    const Span across = SpanRead(place.left * sx, std::min(1.0, place.right * sx), inputSize.width,
                                 place.size.width);
    const Span down = SpanRead(place.top * sy, std::min(1.0, place.bottom * sy), inputSize.height,
                               place.size.height);
    resized.resize(std::size_t{place.size.width} * place.size.height * kRgbaChannels);
    // Alpha-weighted, in linear light: stb converts from sRGB, filters and converts back.
    const int ok = stbir_resize_region(
        input + (std::size_t{down.first} * inputSize.width + across.first) * kRgbaChannels,
        static_cast<int>(across.count), static_cast<int>(down.count),
        static_cast<int>(inputSize.width * kRgbaChannels), resized.data(),
        static_cast<int>(place.size.width), static_cast<int>(place.size.height), 0,
        STBIR_TYPE_UINT8, kRgbaChannels, kAlpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
        STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr,
        static_cast<float>(across.from), static_cast<float>(down.from),
        static_cast<float>(across.to), static_cast<float>(down.to));
    if (ok == 0) return std::nullopt;
    scaled = resized.data();
  }

  Picture picture;
  picture.width = logo.width;
  picture.height = logo.height;
  picture.pixels.assign(std::size_t{logo.width} * logo.height, background);
  for (std::uint32_t y = 0; y < place.size.height; ++y) {
    const std::uint8_t* in = scaled + std::size_t{y} * place.size.width * kRgbaChannels;
    Bgr* out = &picture.pixels[std::size_t{place.y + y} * logo.width + place.x];
    for (std::uint32_t x = 0; x < place.size.width; ++x, in += kRgbaChannels) {
      *out++ = ComposeOver(in, background);
    }
  }
  return picture;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

std::optional<Picture> ScalePicture(const Picture& picture, Size size) try {
  static_assert(sizeof(Bgr) == kBgrChannels);
  Picture out{size.width, size.height, {}};
  out.pixels.resize(std::size_t{size.width} * size.height);
  const int ok = stbir_resize_uint8_srgb(
      reinterpret_cast<const unsigned char*>(picture.pixels.data()),
      static_cast<int>(picture.width), static_cast<int>(picture.height), 0,
      reinterpret_cast<unsigned char*>(out.pixels.data()), static_cast<int>(size.width),
      static_cast<int>(size.height), 0, kBgrChannels, STBIR_ALPHA_CHANNEL_NONE, 0);
  if (ok == 0) return std::nullopt;
  if (size.width <= picture.width && size.height <= picture.height) ClampToFootprints(picture, out);
  return out;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace lumetra::picture
