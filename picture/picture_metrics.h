#pragma once
// How far a picture lies from another: the squared error, the PSNR and the SSIM that reports
// show.
#include <cstdint>
#include <optional>

#include "logo/picture.h"

namespace lumetra::picture {

// Peak signal-to-noise ratio in dB of a picture with that squared error, over all three
// channels of `pixels` pixels; nothing when the error is 0 (the pictures are identical).
std::optional<double> Psnr(std::uint64_t squaredError, std::uint64_t pixels);

// Summed over the pixels' three channels, over the pixels both pictures have.
std::uint64_t SquaredError(const Picture& a, const Picture& b);

// The structural similarity of two pictures of one size, from 1 (identical) down: the mean
// over every 8 x 8 window of the luma's SSIM, which sees streaks and lost edges that the
// squared error weighs no more than noise. Throws std::bad_alloc when memory runs out.
double Ssim(const Picture& a, const Picture& b);

}  // namespace lumetra::picture
