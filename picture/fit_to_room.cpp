#include "picture/fit_to_room.h"

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <vector>

#include "logo/logo_format.h"

namespace lumetra::picture {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::uint32_t kDead = UINT32_MAX;
constexpr std::size_t kChannels = 3;
// A merge that saves no word (two runs longer than 255 together) sorts after every merge
// that saves one; it is only taken to reach one colour a row.
constexpr std::uint64_t kSavesNoWord = std::uint64_t{1} << 62;
// Boundary moves stop improving after a few passes; more passes gain almost nothing.
constexpr int kRefinePasses = 8;

std::array<std::uint32_t, kChannels> Channels(Bgr p) {
  return {p.blue, p.green, p.red};
}

// A run of the fitted picture. Its pixels' sums give its colour, the rounded mean, and the
// squared error of that colour.
struct Piece {
  std::array<std::uint32_t, kChannels> sum{};
  std::array<std::uint32_t, kChannels> squares{};  // fits: 65535 x 255^2 < 2^32
  std::uint32_t prev = kNone, next = kNone;        // kNone at a row's ends
  std::uint32_t start = 0, length = 0;
  std::uint32_t version = 0;  // kDead once merged into its left neighbour
  std::uint64_t error = 0;    // Error(), kept up to date: a run of one colour has none

  void Add(Bgr p) {
    const auto c = Channels(p);
    for (std::size_t i = 0; i < kChannels; ++i) {
      sum[i] += c[i];
      squares[i] += c[i] * c[i];
    }
    ++length;
  }
  // Unsigned arithmetic is exact here: the pixel was part of the sums.
  void Remove(Bgr p) {
    const auto c = Channels(p);
    for (std::size_t i = 0; i < kChannels; ++i) {
      sum[i] -= c[i];
      squares[i] -= c[i] * c[i];
    }
    --length;
  }
  void Absorb(const Piece& right) {
    for (std::size_t i = 0; i < kChannels; ++i) {
      sum[i] += right.sum[i];
      squares[i] += right.squares[i];
    }
    length += right.length;
  }
  std::uint8_t Level(std::size_t channel) const {
    return static_cast<std::uint8_t>((2 * std::uint64_t{sum[channel]} + length) / (2 * length));
  }
  Bgr Colour() const { return {Level(0), Level(1), Level(2)}; }
  // sum over the pixels of (x - c)^2, with c the rounded mean: q - 2cs + nc^2.
  std::uint64_t Error() const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kChannels; ++i) {
      const std::uint64_t c = Level(i);
      total += std::uint64_t{squares[i]} + length * c * c - 2 * c * sum[i];
    }
    return total;
  }
};

std::uint64_t MergedError(const Piece& a, const Piece& b) {
  Piece merged = a;
  merged.Absorb(b);
  return merged.Error();
}

struct Candidate {
  std::uint64_t key;  // the error the merge adds, plus kSavesNoWord when it saves none
  std::uint32_t left, leftVersion, rightVersion;
  // Ties go to the run further up and left, so the result never depends on the heap.
  friend bool operator>(const Candidate& a, const Candidate& b) {
    return a.key != b.key ? a.key > b.key : a.left > b.left;
  }
};

// One merge of a row's history: the merge of `left` with its right neighbour. `key` is the
// largest added error of the row's merges up to this one, so keys rise along a row, and
// `saved` counts the words the row has saved up to here.
struct Merge {
  std::uint64_t key;
  std::uint32_t left;
  std::uint32_t saved;
};

// The greedy across all rows takes, at every step, the cheapest merge any row offers. Rows
// do not interact, so it is the same as running each row's greedy to the end on its own
// (small heaps that stay in cache), then taking from every row the merges up to one
// threshold key, the least that saves enough words. Only one row's runs are held at a time.
class Fitter {
 public:
  explicit Fitter(const Picture& picture) : picture_(picture) {}

  // Runs every row's greedy and records its merges.
  void RecordMerges() {
    history_.reserve(picture_.pixels.size());  // only the pages used are touched
    rowMerges_.reserve(std::size_t{picture_.height} + 1);
    std::vector<Candidate> heap;
    for (std::uint32_t y = 0; y < picture_.height; ++y) {
      rowMerges_.push_back(static_cast<std::uint32_t>(history_.size()));
      ScanRow(y);
      MergeRow(heap);
    }
    rowMerges_.push_back(static_cast<std::uint32_t>(history_.size()));
  }

  // The picture with the fewest merges of the recorded greedy that save `need` words, its
  // run boundaries then moved where that lowers the error for free.
  Picture Apply(std::uint64_t need, std::uint64_t& squaredError) {
    // The least threshold at which the rows' merges save enough words.
    std::uint64_t low = 0, high = UINT64_MAX;
    while (low < high) {
      const std::uint64_t mid = low + (high - low) / 2;
      if (SavedUpTo(mid) >= need) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    std::uint64_t saved = low == 0 ? 0 : SavedUpTo(low - 1);
    Picture out{picture_.width, picture_.height, {}};
    out.pixels.resize(picture_.pixels.size());
    squaredError = 0;
    for (std::uint32_t y = 0; y < picture_.height; ++y) {
      const Merge* merges = Merges(y);
      const std::uint32_t count = MergeCount(y);
      std::uint32_t taken = Below(low, merges, count);
      // At the threshold itself, rows from the top take merges until enough are saved.
      while (saved < need && taken < count && merges[taken].key == low) {
        saved += merges[taken].saved - (taken == 0 ? 0 : merges[taken - 1].saved);
        ++taken;
      }
      ScanRow(y);
      for (std::uint32_t j = 0; j < taken; ++j) MergeAt(merges[j].left);
      MoveBoundaries(y);
      Bgr* row = &out.pixels[std::size_t{y} * picture_.width];
      for (std::uint32_t i = 0; i != kNone; i = pieces_[i].next) {
        const Piece& p = pieces_[i];
        std::fill_n(row + p.start, p.length, p.Colour());
        squaredError += p.error;
      }
    }
    return out;
  }

 private:
  const Bgr* Row(std::uint32_t y) const {
    return &picture_.pixels[std::size_t{y} * picture_.width];
  }
  const Merge* Merges(std::uint32_t y) const { return history_.data() + rowMerges_[y]; }
  std::uint32_t MergeCount(std::uint32_t y) const { return rowMerges_[y + 1] - rowMerges_[y]; }

  // The row's runs of one colour, linked in order.
  void ScanRow(std::uint32_t y) {
    pieces_.clear();
    const Bgr* row = Row(y);
    for (std::uint32_t x = 0; x < picture_.width;) {
      const auto index = static_cast<std::uint32_t>(pieces_.size());
      Piece piece;
      piece.start = x;
      for (const Bgr colour = row[x]; x < picture_.width && row[x] == colour; ++x) {
        piece.Add(colour);
      }
      piece.prev = index == 0 ? kNone : index - 1;
      piece.next = x == picture_.width ? kNone : index + 1;
      pieces_.push_back(piece);
    }
  }

  // Runs the row's greedy until no merge is left and records its merges.
  void MergeRow(std::vector<Candidate>& heap) {
    heap.clear();
    for (std::uint32_t i = 0; i + 1 < pieces_.size(); ++i) heap.push_back(CandidateAt(i));
    const std::greater<Candidate> later;
    std::make_heap(heap.begin(), heap.end(), later);
    std::uint64_t key = 0;
    std::uint32_t saved = 0;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const Candidate c = heap.back();
      heap.pop_back();
      const Piece& left = pieces_[c.left];
      if (left.version != c.leftVersion || left.next == kNone) continue;
      if (pieces_[left.next].version != c.rightVersion) continue;
      saved += MergeAt(c.left);
      key = std::max(key, c.key);
      history_.push_back({key, c.left, saved});
      for (std::uint32_t i : {left.prev, c.left}) {
        if (i == kNone || pieces_[i].next == kNone) continue;
        heap.push_back(CandidateAt(i));
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }

  // Merges the piece with its right neighbour; returns the words that saves (0 or 1).
  std::uint32_t MergeAt(std::uint32_t i) {
    Piece& left = pieces_[i];
    Piece& right = pieces_[left.next];
    const std::uint32_t before = RunWords(left.length) + RunWords(right.length);
    left.Absorb(right);
    left.error = left.Error();
    left.next = right.next;
    if (left.next != kNone) pieces_[left.next].prev = i;
    right.version = kDead;
    ++left.version;
    return before - RunWords(left.length);
  }

  // Moves each boundary between two runs of the row pixel by pixel while that lowers the
  // error and costs no word, a few passes.
  void MoveBoundaries(std::uint32_t y) {
    const Bgr* row = Row(y);
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      bool moved = false;
      for (std::uint32_t i = 0; pieces_[i].next != kNone; i = pieces_[i].next) {
        Piece& a = pieces_[i];
        Piece& b = pieces_[a.next];
        while (b.length > 1 && TryMove(a, b, row[b.start], true)) moved = true;
        while (a.length > 1 && TryMove(a, b, row[b.start - 1], false)) moved = true;
      }
      if (!moved) break;
    }
  }

  // The number of the row's merges whose key is below `key`.
  static std::uint32_t Below(std::uint64_t key, const Merge* merges, std::uint32_t count) {
    return static_cast<std::uint32_t>(
        std::lower_bound(merges, merges + count, key,
                         [](const Merge& m, std::uint64_t k) { return m.key < k; }) -
        merges);
  }

  std::uint64_t SavedUpTo(std::uint64_t key) const {
    std::uint64_t saved = 0;
    for (std::uint32_t y = 0; y < picture_.height; ++y) {
      const std::uint32_t count = MergeCount(y);
      const std::uint32_t n = key == UINT64_MAX ? count : Below(key + 1, Merges(y), count);
      if (n > 0) saved += Merges(y)[n - 1].saved;
    }
    return saved;
  }

  Candidate CandidateAt(std::uint32_t i) const {
    const Piece& a = pieces_[i];
    const Piece& b = pieces_[a.next];
    const bool savesWord = RunWords(a.length) + RunWords(b.length) > RunWords(a.length + b.length);
    const std::uint64_t added = MergedError(a, b) - a.error - b.error;
    return {added + (savesWord ? 0 : kSavesNoWord), i, a.version, b.version};
  }

  // Hands the pixel at the boundary from one run to the other (to a when `toLeft`), keeping
  // the move only when it lowers the error without costing a word.
  static bool TryMove(Piece& a, Piece& b, Bgr pixel, bool toLeft) {
    const std::uint32_t words = RunWords(a.length) + RunWords(b.length);
    Piece& gains = toLeft ? a : b;
    Piece& loses = toLeft ? b : a;
    gains.Add(pixel);
    loses.Remove(pixel);
    const std::uint64_t errorA = a.Error(), errorB = b.Error();
    if (RunWords(a.length) + RunWords(b.length) <= words && errorA + errorB < a.error + b.error) {
      a.error = errorA;
      b.error = errorB;
      if (toLeft) {
        ++b.start;
      } else {
        --b.start;
      }
      return true;
    }
    gains.Remove(pixel);
    loses.Add(pixel);
    return false;
  }

  const Picture& picture_;
  std::vector<Piece> pieces_;             // the runs of the row at hand
  std::vector<Merge> history_;            // every row's merges, row after row
  std::vector<std::uint32_t> rowMerges_;  // where each row's merges start in history_
};

// The most words whose logo data fits the room.
std::uint64_t WordBudget(std::uint32_t room) {
  const std::uint64_t aligned = room / kLogoAlignment * kLogoAlignment;
  return aligned < kLogoHeaderSize ? 0 : (aligned - kLogoHeaderSize) / kLogoWordSize;
}

}  // namespace

std::optional<FitResult> FitToRoom(const Picture& picture, std::uint32_t room) try {
  FitResult result;
  const std::uint64_t words = LogoWords(picture);
  result.unreducedSize = LogoDataLength32(words);
  const std::uint64_t fewest = std::uint64_t{picture.height} * (RunWords(picture.width) + 1);
  const std::uint64_t budget = WordBudget(room);
  if (words <= budget || fewest > budget) {
    result.fits = words <= budget;
    result.encodedSize = result.fits ? result.unreducedSize : LogoDataLength32(fewest);
    result.picture = picture;
    return result;
  }
  Fitter fitter(picture);
  fitter.RecordMerges();
  result.picture = fitter.Apply(words - budget, result.squaredError);
  result.encodedSize = EncodedLength(result.picture);
  result.fits = true;
  result.reduced = true;
  return result;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace lumetra::picture
