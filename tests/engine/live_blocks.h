#pragma once
// Logo blocks an upload allocated and has not freed yet. The block is freed with delete[], so
// the test program that links live_blocks.cpp takes over its array operators to see it go.
#include <cstddef>

#include "logo/logo_data.h"

namespace lumetra::test {

// The upload's allocator: LogoData::Allocate, with the block counted until it is freed.
LogoData CountedAllocate(std::size_t capacity);

// Blocks from CountedAllocate that are still allocated.
std::size_t LiveBlocks();

}  // namespace lumetra::test
