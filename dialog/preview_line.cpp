#include "dialog/preview_line.h"

#include <cmath>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "picture/fit_logo.h"
#include "texts/fill_text.h"
#include "texts/text_table.h"
#include "dialog/load_text.h"

using namespace lumetra;

namespace {

// One decimal, as the line shows it.
double Shown(double db) {
  return std::round(db * 10) / 10;
}

}  // namespace

UINT LikenessTextId(std::optional<double> psnr) {
  if (!psnr) return kTextLikenessIdentical;
  // By the figure shown, so that the words never contradict it at a threshold.
  const double db = Shown(*psnr);
  if (db >= kCloseLikenessDb) return kTextLikenessClose;
  return db >= picture::kLowPsnrDb ? kTextLikenessVisibly : kTextLikenessHeavily;
}

std::wstring PreviewLine(const PreviewFigures& figures) {
  const std::wstring width = std::to_wstring(figures.width);
  const std::wstring height = std::to_wstring(figures.height);
  // Every byte of the room taken reads as full, not as "16,384 of the 16,384"; more than the
  // room (a bitmap kept as it is) keeps both figures.
  std::wstring line =
      figures.length == figures.room
          ? FillText(LoadText(kTextPreviewFills),
                     std::vector<std::wstring>{width, height, GroupedNumber(figures.room)})
          : FillText(LoadText(kTextPreviewUses),
                     std::vector<std::wstring>{width, height, GroupedNumber(figures.length),
                                               GroupedNumber(figures.room)});
  if (!figures.fitted) return line;
  wchar_t db[32] = {};
  if (figures.psnr) std::swprintf(db, std::size(db), L"%.1f", Shown(*figures.psnr));
  return line + FillText(LoadText(LikenessTextId(figures.psnr)), std::vector<std::wstring>{db});
}
