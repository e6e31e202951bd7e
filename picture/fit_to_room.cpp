#include "picture/fit_to_room.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <memory>
#include <new>
#include <vector>

#include "logo/logo_format.h"
#include "picture/merge_queue.h"
#include "picture/parallel.h"
#include "picture/run_level.h"

namespace lumetra::picture {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::size_t kChannels = 3;
// A merge that saves no word (two runs longer than 255 together) sorts after every merge
// that saves one; it is only taken to reach one colour a row.
constexpr std::uint64_t kSavesNoWord = std::uint64_t{1} << 62;
// Keys are the added error per saved word in these fractions, so bands of many rows and of
// one rank fairly.
constexpr std::uint64_t kKeyScale = 64;
// Boundary moves stop improving after a few passes; more passes gain almost nothing.
constexpr int kRefinePasses = 8;
// Words left over after the merges are taken again this often at most, and only when there
// are this many.
constexpr int kSlackRounds = 4;
constexpr std::uint64_t kSlackWorthARound = 8;
// A band longer than this gains little more against streaks and costs memory for its sums.
constexpr std::uint32_t kMaxBandRows = 128;
// Rows are alike when their pixels differ by at most this on average in a channel, and no
// pixel by more than kEdge: grain is not alike, nor is an edge that moves by a pixel, which
// must be free to move in the logo too.
constexpr std::uint32_t kAlikeMean = 1;
constexpr std::uint32_t kEdge = 40;
// Where the room asks for few merges, each band's greedy stops at a key that, judged by the
// merges of neighbouring pixels, saves this many times the words needed; when it saves too
// few after all, the greedy runs again to the end. A room that asks for more than this share
// of the words merges most of the way anyway.
constexpr std::uint64_t kStopMargin = 4;
constexpr std::uint64_t kRoomyShare = 4;  // a quarter
// No thread for fewer bands than this: starting one costs more than a few bands' greedy.
constexpr std::uint32_t kBandsAWorker = 16;

const Bgr* RowOf(const Picture& picture, std::uint32_t y) {
  return &picture.pixels[std::size_t{y} * picture.width];
}
Bgr* RowOf(Picture& picture, std::uint32_t y) {
  return &picture.pixels[std::size_t{y} * picture.width];
}

std::array<std::uint32_t, kChannels> Channels(Bgr p) {
  return {p.blue, p.green, p.red};
}

// A row's sums and sums of squares from its start to each pixel, per channel: a run's error
// in one row is known in a few steps. 65535 x 255^2 < 2^32.
struct Prefix {
  std::array<std::uint32_t, kChannels> sum;
  std::array<std::uint32_t, kChannels> squares;
};

// A run of the fitted picture, the same columns in each row of its band.
struct Piece {
  std::uint32_t prev = kNone, next = kNone;  // kNone at a row's ends
  std::uint32_t start = 0, length = 0;
  std::uint64_t error = 0;   // over the band's rows, kept up to date
  std::uint64_t merged = 0;  // the error of this run and the next as one, when its key is held
};

// One merge of a band's history: the merge of `left` with its right neighbour. `key` is the
// largest key of the band's merges up to this one, so keys rise along a band, and `saved`
// counts the words the band has saved up to here.
struct Merge {
  std::uint64_t key;
  std::uint32_t left;
  std::uint32_t saved;
};

// Where splitting a run of one row in two lowers the error most, and by how much.
struct Split {
  std::uint64_t gain = 0;
  std::uint32_t y = 0, start = 0, at = 0, end = 0;
  std::uint32_t words = 0;  // what it costs
};

// The best split of the fitted run [start, end) of row y, whose colour is `now`.
Split BestSplit(const Bgr* row, std::uint32_t y, std::uint32_t start, std::uint32_t end, Bgr now) {
  std::array<std::uint64_t, kChannels> total{}, totalSquares{};
  for (std::uint32_t x = start; x < end; ++x) {
    const auto c = Channels(row[x]);
    for (std::size_t i = 0; i < kChannels; ++i) {
      total[i] += c[i];
      totalSquares[i] += std::uint64_t{c[i]} * c[i];
    }
  }
  // q - 2cs + nc^2 a channel, with c the rounded mean or the given colour.
  auto error = [](const auto& sum, const auto& squares, std::uint64_t n, const Bgr* colour) {
    std::uint64_t e = 0;
    const auto given = colour ? Channels(*colour) : std::array<std::uint32_t, kChannels>{};
    const double inverse = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < kChannels; ++i) {
      const std::uint64_t c =
          colour ? given[i] : LevelBy(static_cast<std::uint32_t>(sum[i]), inverse);
      e += squares[i] + n * c * c - 2 * c * sum[i];
    }
    return e;
  };
  const std::uint64_t before = error(total, totalSquares, end - start, &now);
  Split best;
  if (before == 0) return best;  // a run that shows its pixels exactly gains nothing
  std::array<std::uint64_t, kChannels> sum{}, squares{};
  for (std::uint32_t at = start + 1; at < end; ++at) {
    const auto c = Channels(row[at - 1]);
    for (std::size_t i = 0; i < kChannels; ++i) {
      sum[i] += c[i];
      squares[i] += std::uint64_t{c[i]} * c[i];
    }
    std::array<std::uint64_t, kChannels> restSum{}, restSquares{};
    for (std::size_t i = 0; i < kChannels; ++i) {
      restSum[i] = total[i] - sum[i];
      restSquares[i] = totalSquares[i] - squares[i];
    }
    const std::uint64_t after =
        error(sum, squares, at - start, nullptr) + error(restSum, restSquares, end - at, nullptr);
    if (after < before && before - after > best.gain) {
      best = {before - after,
              y,
              start,
              at,
              end,
              RunWords(at - start) + RunWords(end - at) - RunWords(end - start)};
    }
  }
  return best;
}

// Merges are taken for a whole band at once, which may leave words of the room unused: they
// go to the splits of single rows' runs that lower the error most. A row's best split is
// sought again only once a split changed the row.
// `used` is what `fitted` takes as it comes.
void SpendLeftover(const Picture& picture, std::uint64_t budget, std::uint64_t used,
                   Picture& fitted, std::uint64_t& squaredError) {
  const std::uint32_t width = picture.width;
  std::vector<Split> splits;
  std::vector<Split> rowBest(picture.height);
  std::vector<std::uint8_t> changed(picture.height, 1);
  for (int round = 0; round < kSlackRounds; ++round) {
    if (round > 0) used = LogoWords(fitted);
    if (used >= budget) return;
    std::uint64_t left = budget - used;
    splits.clear();
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      Split& best = rowBest[y];
      if (changed[y] != 0) {
        changed[y] = 0;
        best = {};
        const Bgr* row = RowOf(picture, y);
        const Bgr* out = RowOf(fitted, y);
        for (std::uint32_t x = 0; x < width;) {
          const std::uint32_t start = x;
          while (x < width && out[x] == out[start]) ++x;
          const Split split = BestSplit(row, y, start, x, out[start]);
          if (split.gain > best.gain) best = split;
        }
      }
      if (best.gain > 0) splits.push_back(best);
    }
    if (splits.empty()) return;
    // The greatest gain first; ties to the row further up, so the result is the same each time.
    std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) {
      return a.gain != b.gain ? a.gain > b.gain : a.y < b.y;
    });
    for (const Split& split : splits) {
      if (split.words > left) continue;
      left -= split.words;
      changed[split.y] = 1;
      const Bgr* row = RowOf(picture, split.y);
      Bgr* out = RowOf(fitted, split.y);
      for (const auto& [from, to] :
           {std::pair{split.start, split.at}, std::pair{split.at, split.end}}) {
        std::array<std::uint64_t, kChannels> sum{};
        for (std::uint32_t x = from; x < to; ++x) {
          const auto c = Channels(row[x]);
          for (std::size_t i = 0; i < kChannels; ++i) sum[i] += c[i];
        }
        // clang 14 cannot capture a structured binding.
        const std::uint32_t count = to - from;
        auto level = [&sum, count](std::size_t i) {
          return static_cast<std::uint8_t>(Level(static_cast<std::uint32_t>(sum[i]), count));
        };
        std::fill(out + from, out + to, Bgr{level(0), level(1), level(2)});
      }
      squaredError -= split.gain;
    }
  }
}

// One band at a time: its rows' sums, its runs and its greedy. Each worker has its own, on
// cache lines of its own: the greedy changes its vectors' ends at every merge.
class alignas(64) BandFit {
 public:
  explicit BandFit(const Picture& picture) : picture_(picture) {}

  // The band's sums, and its runs: a boundary wherever a row of it changes colour.
  void Scan(std::uint32_t top, std::uint32_t rows) {
    top_ = top;
    rows_ = rows;
    const std::uint32_t width = picture_.width;
    prefix_.resize(std::size_t{rows_} * (width + 1));
    std::vector<std::uint8_t>& boundary = boundary_;
    boundary.assign(width, 0);
    for (std::uint32_t r = 0; r < rows_; ++r) {
      const Bgr* row = RowOf(picture_, top_ + r);
      Prefix* p = &prefix_[std::size_t{r} * (width + 1)];
      p[0] = {};
      for (std::uint32_t x = 0; x < width; ++x) {
        const auto c = Channels(row[x]);
        for (std::size_t i = 0; i < kChannels; ++i) {
          p[x + 1].sum[i] = p[x].sum[i] + c[i];
          p[x + 1].squares[i] = p[x].squares[i] + c[i] * c[i];
        }
      }
      for (std::uint32_t x = 1; x < width; ++x)
        boundary[x] = static_cast<std::uint8_t>(boundary[x] | (row[x] != row[x - 1]));
    }
    pieces_.clear();
    for (std::uint32_t x = 0; x < width;) {
      const auto index = static_cast<std::uint32_t>(pieces_.size());
      Piece piece;
      piece.start = x;
      do {
        ++x;
      } while (x < width && !boundary[x]);
      piece.length = x - piece.start;
      piece.error = Error(piece.start, piece.length);
      piece.prev = index == 0 ? kNone : index - 1;
      piece.next = x == width ? kNone : index + 1;
      pieces_.push_back(piece);
    }
  }

  // The words of the band's runs as they are, its end-of-row words among them.
  std::uint64_t RunsWords() const {
    std::uint64_t words = rows_;
    for (const Piece& piece : pieces_) words += Words(piece.length);
    return words;
  }

  // Runs the band's greedy until no merge is left, or none up to `stopAbove`, and records its
  // merges from `history` on, one fewer at most than the band's width; how many, and whether
  // it stopped at the key.
  std::uint32_t Greedy(std::uint64_t stopAbove, Merge* history, bool& stopped) {
    std::uint32_t merges = 0;
    stopped = false;
    queue_.Reset(pieces_.size());
    for (std::uint32_t i = 0; i + 1 < pieces_.size(); ++i) queue_.Add(i, KeyAt(i));
    queue_.Heapify();
    std::uint64_t key = 0;
    std::uint32_t saved = 0;
    while (!queue_.Empty()) {
      const std::uint32_t left = queue_.Top();
      if (queue_.TopKey() > stopAbove) {
        stopped = true;
        break;
      }
      key = std::max(key, queue_.TopKey());
      queue_.Remove(pieces_[left].next);
      saved += MergeAt(left, pieces_[left].merged);
      history[merges++] = {key, left, saved};
      if (pieces_[left].next == kNone) {
        queue_.Remove(left);
      } else {
        queue_.Set(left, KeyAt(left));
      }
      if (const std::uint32_t prev = pieces_[left].prev; prev != kNone) {
        queue_.Set(prev, KeyAt(prev));
      }
    }
    return merges;
  }

  // The scanned band with its first `taken` merges, its run boundaries then moved where that
  // lowers the error for free, painted into its rows of `out`; its error.
  std::uint64_t Take(const Merge* merges, std::uint32_t taken, Picture& out) {
    for (std::uint32_t j = 0; j < taken; ++j) {
      const Piece& left = pieces_[merges[j].left];
      MergeAt(merges[j].left, Error(left.start, left.length + pieces_[left.next].length));
    }
    MoveBoundaries();
    std::uint64_t error = 0;
    for (std::uint32_t r = 0; r < rows_; ++r) {
      Bgr* row = RowOf(out, top_ + r);
      for (std::uint32_t i = 0; i != kNone; i = pieces_[i].next) {
        const Piece& p = pieces_[i];
        std::fill_n(row + p.start, p.length, Colour(r, p.start, p.length));
      }
    }
    for (std::uint32_t i = 0; i != kNone; i = pieces_[i].next) error += pieces_[i].error;
    return error;
  }

 private:
  const Prefix* RowPrefix(std::uint32_t r) const {
    return &prefix_[std::size_t{r} * (picture_.width + 1)];
  }

  Bgr Colour(std::uint32_t r, std::uint32_t start, std::uint32_t length) const {
    const Prefix* p = RowPrefix(r);
    std::array<std::uint8_t, kChannels> c{};
    for (std::size_t i = 0; i < kChannels; ++i) {
      c[i] = static_cast<std::uint8_t>(Level(p[start + length].sum[i] - p[start].sum[i], length));
    }
    return {c[0], c[1], c[2]};
  }

  // Over the band's rows, each in its rounded mean colour c: q - 2cs + nc^2 a channel.
  std::uint64_t Error(std::uint32_t start, std::uint32_t length) const {
    if (length == 1) return 0;  // each row's pixel in its own colour
    std::uint64_t total = 0;
    const double inverse = 1.0 / length;
    for (std::uint32_t r = 0; r < rows_; ++r) {
      const Prefix& a = RowPrefix(r)[start];
      const Prefix& b = RowPrefix(r)[start + length];
      for (std::size_t i = 0; i < kChannels; ++i) {
        const std::uint64_t s = b.sum[i] - a.sum[i], q = b.squares[i] - a.squares[i];
        const std::uint64_t c = LevelBy(static_cast<std::uint32_t>(s), inverse);
        total += q + length * c * c - 2 * c * s;
      }
    }
    return total;
  }

  // The words the band's rows spend on a run of `length`; most runs take one word a row.
  std::uint32_t Words(std::uint32_t length) const {
    return length <= kMaxRunLength ? rows_ : rows_ * RunWords(length);
  }

  // Merges the piece with its right neighbour into one of the given error; returns the words
  // that saves.
  std::uint32_t MergeAt(std::uint32_t i, std::uint64_t error) {
    Piece& left = pieces_[i];
    Piece& right = pieces_[left.next];
    const std::uint32_t before = Words(left.length) + Words(right.length);
    left.length += right.length;
    left.error = error;
    left.next = right.next;
    if (left.next != kNone) pieces_[left.next].prev = i;
    return before - Words(left.length);
  }

  // Moves each boundary between two runs pixel by pixel while that lowers the error and
  // costs no word, a few passes.
  void MoveBoundaries() {
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      bool moved = false;
      for (std::uint32_t i = 0; pieces_[i].next != kNone; i = pieces_[i].next) {
        Piece& a = pieces_[i];
        Piece& b = pieces_[a.next];
        while (b.length > 1 && TryMove(a, b, true)) moved = true;
        while (a.length > 1 && TryMove(a, b, false)) moved = true;
      }
      if (!moved) break;
    }
  }

  // Moves the boundary between a and b by one pixel, right when `toRight`, keeping the move
  // only when it lowers the error without costing a word.
  bool TryMove(Piece& a, Piece& b, bool toRight) {
    const std::uint32_t lengthA = toRight ? a.length + 1 : a.length - 1;
    const std::uint32_t lengthB = a.length + b.length - lengthA;
    if (Words(lengthA) + Words(lengthB) > Words(a.length) + Words(b.length)) return false;
    const std::uint64_t errorA = Error(a.start, lengthA);
    const std::uint64_t errorB = Error(a.start + lengthA, lengthB);
    if (errorA + errorB >= a.error + b.error) return false;
    a.length = lengthA;
    a.error = errorA;
    b.start = a.start + lengthA;
    b.length = lengthB;
    b.error = errorB;
    return true;
  }

  // The error merging the piece with its right neighbour adds per word it saves; keeps the
  // merged error for the merge.
  std::uint64_t KeyAt(std::uint32_t i) {
    Piece& a = pieces_[i];
    const Piece& b = pieces_[a.next];
    const std::uint32_t saves = Words(a.length) + Words(b.length) - Words(a.length + b.length);
    a.merged = Error(a.start, a.length + b.length);
    const std::uint64_t added = a.merged - a.error - b.error;
    if (saves == 0) return kSavesNoWord + added;
    // A single row's merge saves one word: no division.
    return saves == 1 ? added * kKeyScale : added * kKeyScale / saves;
  }

  const Picture& picture_;
  std::uint32_t top_ = 0, rows_ = 0;    // the band at hand
  std::vector<Prefix> prefix_;          // its rows' sums
  std::vector<std::uint8_t> boundary_;  // where a row of it changes colour, as 1
  std::vector<Piece> pieces_;           // its runs
  MergeQueue queue_;                    // their merges
};

// The greedy across all bands takes, at every step, the cheapest merge any band offers per
// word. Bands do not interact, so it is the same as running each band's greedy to the end on
// its own (small heaps that stay in cache), then taking from every band the merges up to one
// threshold key, the least that saves enough words. The bands are shared out among a few
// threads, each with its own band at hand; what each band writes is its own, so the result
// is the same whichever thread takes it.
class Fitter {
 public:
  Fitter(const Picture& picture, std::uint32_t threads, RowSharing rows) : picture_(picture) {
    FormBands(rows == RowSharing::kAlikeRows ? kMaxBandRows : 1);
    const std::uint32_t workers = WorkersFor(BandCount(), kBandsAWorker, threads);
    workers_.reserve(workers);
    for (std::uint32_t w = 0; w < workers; ++w) workers_.emplace_back(picture_);
  }

  // Runs every band's greedy, as far as the budget needs, and records its merges.
  // `words` are the picture's own.
  void RecordMerges(std::uint64_t budget, std::uint64_t words) {
    stopAbove_ = StopKey(budget, words);
    RecordBands();
    if (stopAbove_ == UINT64_MAX || SavedUpTo(stopAbove_) >= Need(budget)) return;
    stopAbove_ = UINT64_MAX;
    RecordBands();
  }

  // The picture of the fewest merges of the recorded greedy whose logo data stays within
  // the budget. A row's neighbouring runs that come out one colour take one word where the
  // merges counted two, so the merges are taken again, fewer by the words left over, while
  // the picture still fits.
  Picture Fit(std::uint64_t budget, std::uint64_t& squaredError) {
    // The bands' shared runs start with more words than the picture's own rows have.
    std::uint64_t need = Need(budget);
    Applied best = Apply(need, nullptr);
    std::uint64_t used = LogoWords(best.picture);
    for (int round = 0; round < kSlackRounds && need > 0; ++round) {
      if (used + kSlackWorthARound > budget) break;
      const std::uint64_t fewer = std::min(need, budget - used);
      Applied next = Apply(need - fewer, &best);
      const std::uint64_t nextUsed = LogoWords(next.picture);
      if (nextUsed > budget) break;
      need -= fewer;
      best = std::move(next);
      used = nextUsed;
    }
    squaredError = best.squaredError;
    SpendLeftover(picture_, budget, used, best.picture, squaredError);
    return std::move(best.picture);
  }

  // Whether some band holds more than one row.
  bool SharesRows() const { return BandCount() < picture_.height; }

 private:
  // A fitted picture and how many merges each band took for it.
  struct Applied {
    Picture picture;
    std::uint64_t squaredError = 0;
    std::vector<std::uint32_t> taken;   // by band
    std::vector<std::uint64_t> errors;  // by band
  };

  std::uint32_t BandCount() const { return static_cast<std::uint32_t>(bands_.size() - 1); }
  std::uint64_t Need(std::uint64_t budget) const { return words_ > budget ? words_ - budget : 0; }
  // A band's merges are fewer than the picture's width: each band has that many places.
  Merge* Merges(std::uint32_t b) const { return history_.get() + std::size_t{b} * picture_.width; }
  std::uint32_t MergeCount(std::uint32_t b) const { return mergeCounts_[b]; }

  // The key up to which the greedy runs, judged by the keys of merging neighbouring pixels.
  std::uint64_t StopKey(std::uint64_t budget, std::uint64_t words) const {
    const std::uint64_t need = words > budget ? words - budget : 0;
    if (need > words / kRoomyShare) return UINT64_MAX;
    // Pixel merges by the bit width of their key.
    std::array<std::uint64_t, 65> count{};
    for (std::uint32_t y = 0; y < picture_.height; ++y) {
      const Bgr* row = RowOf(picture_, y);
      for (std::uint32_t x = 1; x < picture_.width; ++x) {
        if (row[x] == row[x - 1]) continue;
        const auto a = Channels(row[x - 1]), b = Channels(row[x]);
        std::uint64_t error = 0;
        for (std::size_t i = 0; i < kChannels; ++i) {
          const std::uint32_t c = Level(a[i] + b[i], 2);
          error += (a[i] - c) * (a[i] - c) + (b[i] - c) * (b[i] - c);
        }
        ++count[static_cast<std::size_t>(std::bit_width(error * kKeyScale))];
      }
    }
    std::uint64_t saved = 0;
    for (std::size_t width = 0; width + 1 < count.size(); ++width) {
      saved += count[width];
      if (saved >= kStopMargin * need) return (std::uint64_t{1} << width) - 1;
    }
    return UINT64_MAX;
  }

  // Runs every band's greedy; run again, only the bands that stopped at the stop key.
  void RecordBands() {
    const bool again = history_ != nullptr;
    if (!again) {
      // Left unset: only the pages the merges take are touched.
      history_.reset(new Merge[std::size_t{BandCount()} * picture_.width]);
      mergeCounts_.assign(BandCount(), 0);
      stopped_.assign(BandCount(), 0);
      bandWords_.assign(BandCount(), 0);
    }
    ForEachBand([&](BandFit& fit, std::uint32_t b) {
      if (again && stopped_[b] == 0) return;
      fit.Scan(bands_[b], bands_[b + 1] - bands_[b]);
      if (!again) bandWords_[b] = fit.RunsWords();
      bool stopped = false;
      mergeCounts_[b] = fit.Greedy(stopAbove_, Merges(b), stopped);
      stopped_[b] = stopped ? 1 : 0;
    });
    if (!again) {
      for (const std::uint64_t words : bandWords_) words_ += words;
    }
  }

  // The picture with the fewest merges of the recorded greedy that save `need` words, its
  // run boundaries then moved where that lowers the error for free. Bands that take as many
  // merges as in `previous` keep its rows: fewer merges move the threshold for few bands.
  Applied Apply(std::uint64_t need, const Applied* previous) {
    // The least threshold at which the bands' merges save enough words.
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
    Applied out;
    if (previous) {
      out.picture = previous->picture;
    } else {
      out.picture = {picture_.width, picture_.height, {}};
      out.picture.pixels.resize(picture_.pixels.size());
    }
    out.taken.resize(BandCount());
    out.errors.resize(BandCount());
    for (std::uint32_t b = 0; b < BandCount(); ++b) {
      const Merge* merges = Merges(b);
      const std::uint32_t count = MergeCount(b);
      std::uint32_t taken = Below(low, merges, count);
      // At the threshold itself, bands from the top take merges until enough are saved.
      while (saved < need && taken < count && merges[taken].key == low) {
        saved += merges[taken].saved - (taken == 0 ? 0 : merges[taken - 1].saved);
        ++taken;
      }
      out.taken[b] = taken;
    }
    ForEachBand([&](BandFit& fit, std::uint32_t b) {
      if (previous && previous->taken[b] == out.taken[b]) {
        out.errors[b] = previous->errors[b];
        return;
      }
      fit.Scan(bands_[b], bands_[b + 1] - bands_[b]);
      out.errors[b] = fit.Take(Merges(b), out.taken[b], out.picture);
    });
    for (const std::uint64_t error : out.errors) out.squaredError += error;
    return out;
  }

  // Runs work(fit, band) for every band, each thread with its own band at hand.
  template <typename Work>
  void ForEachBand(const Work& work) {
    ForEachTask(BandCount(), static_cast<std::uint32_t>(workers_.size()),
                [&](std::uint32_t worker, std::uint32_t b) { work(workers_[worker], b); });
  }

  // Bands of rows alike, `most` rows at most; bands_ holds each band's first row and, last, the
  // picture's height.
  void FormBands(std::uint32_t most) {
    bands_.push_back(0);
    for (std::uint32_t y = 1; y < picture_.height; ++y) {
      if (y - bands_.back() >= most || !Alike(RowOf(picture_, y - 1), RowOf(picture_, y)))
        bands_.push_back(y);
    }
    bands_.push_back(picture_.height);
  }

  bool Alike(const Bgr* above, const Bgr* row) const {
    std::uint64_t total = 0;
    for (std::uint32_t x = 0; x < picture_.width; ++x) {
      const auto a = Channels(above[x]), b = Channels(row[x]);
      for (std::size_t i = 0; i < kChannels; ++i) {
        const std::uint32_t d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (d > kEdge) return false;
        total += d;
      }
    }
    return total <= std::uint64_t{kAlikeMean} * picture_.width * kChannels;
  }

  // The number of the band's merges whose key is below `key`.
  static std::uint32_t Below(std::uint64_t key, const Merge* merges, std::uint32_t count) {
    return static_cast<std::uint32_t>(
        std::lower_bound(merges, merges + count, key,
                         [](const Merge& m, std::uint64_t k) { return m.key < k; }) -
        merges);
  }

  std::uint64_t SavedUpTo(std::uint64_t key) const {
    std::uint64_t saved = 0;
    for (std::uint32_t b = 0; b + 1 < bands_.size(); ++b) {
      const std::uint32_t count = MergeCount(b);
      const std::uint32_t n = key == UINT64_MAX ? count : Below(key + 1, Merges(b), count);
      if (n > 0) saved += Merges(b)[n - 1].saved;
    }
    return saved;
  }

  const Picture& picture_;
  std::vector<std::uint32_t> bands_;        // each band's first row, then the height
  std::vector<BandFit> workers_;            // a band at hand for each thread
  std::unique_ptr<Merge[]> history_;        // each band's merges, in its own places
  std::vector<std::uint32_t> mergeCounts_;  // how many each band has
  std::vector<std::uint64_t> bandWords_;    // each band's words before any merge
  std::uint64_t words_ = 0;                 // of the bands' runs before any merge
  std::uint64_t stopAbove_ = UINT64_MAX;    // the key above which no merge is recorded
  std::vector<std::uint8_t> stopped_;       // by band, 1 where its greedy stopped there
};

// The most words whose logo data fits the room.
std::uint64_t WordBudget(std::uint32_t room) {
  const std::uint64_t aligned = room / kLogoAlignment * kLogoAlignment;
  return aligned < kLogoHeaderSize ? 0 : (aligned - kLogoHeaderSize) / kLogoWordSize;
}

}  // namespace

std::optional<FitResult> FitToRoom(const Picture& picture, std::uint32_t room,
                                   std::uint32_t threads, RowSharing rows) try {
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
  Fitter fitter(picture, threads, rows);
  fitter.RecordMerges(budget, words);
  result.picture = fitter.Fit(budget, result.squaredError);
  result.sharedRows = fitter.SharesRows();
  result.encodedSize = EncodedLength(result.picture);
  result.fits = true;
  result.reduced = true;
  return result;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace lumetra::picture
