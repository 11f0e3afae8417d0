/*
 * Compares a rendered picture with a stored PNG reference and fails the current test when too many
 * pixels differ. ExpectPicture finds the reference by name, then either rewrites it or loads it
 * and hands both images to Compare. The resulting counts are judged by Within, which allows for
 * small rendering noise.
 */
#include "testsupport/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sb::test {

namespace {
// A channel may differ this much (the rounding of smoothed text edges);
// beyond it the pixel counts as changed.
constexpr int kChannelTolerance = 32;
// A control moved by one pixel changes its whole outline and text, some
// hundreds of pixels; a few dozen stray ones are the renderer's noise.
constexpr double kDifferingShare = 0.0005;

std::filesystem::path ReferenceOf(const std::string& name) {
  const char* source = std::getenv("SB_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "docs" / "pictures" / (name + ".png");
}
}  // namespace

// The limit is inclusive and rounded down: 800x600 has 480000 pixels, so 240 may differ, while a
// picture under 2000 pixels may have none.
bool PictureDifference::Within() const { return sameSize && differing <= static_cast<long>(total * kDifferingShare); }

PictureDifference Compare(const QImage& actual, const QImage& reference) {
  PictureDifference d;
  // Both become 32-bit pixels, so that the scan lines below can be read as QRgb whatever format
  // the images came in.
  QImage a = actual.convertToFormat(QImage::Format_RGB32), b = reference.convertToFormat(QImage::Format_RGB32);
  // Two null images have equal sizes too, so null is ruled out separately.
  d.sameSize = a.size() == b.size() && !a.isNull();
  d.total = static_cast<long>(a.width()) * a.height();
  if (!d.sameSize) return d;
  for (int y = 0; y < a.height(); ++y) {
    auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      int diff = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                           std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
      // The largest channel difference decides: 32 still passes, 33 counts the pixel once.
      if (diff > kChannelTolerance) ++d.differing;
    }
  }
  return d;
}

void ExpectPicture(const QImage& actual, const std::string& name) {
  ASSERT_FALSE(actual.isNull()) << name;
  std::filesystem::path reference = ReferenceOf(name);
  const char* update = std::getenv("SB_UPDATE_PICTURES");
  // Only the exact value "1" rewrites the reference; that run compares nothing.
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(actual.save(QString::fromStdString(reference.string()), "PNG", 9)) << reference;
    return;
  }
  QImage expected(QString::fromStdString(reference.string()));
  ASSERT_FALSE(expected.isNull()) << reference << " is missing: scripts/update-pictures makes it";
  PictureDifference d = Compare(actual, expected);
  if (!d.Within()) {
    // Relative, so the picture lands in the working directory of the test process.
    std::string kept = name + ".actual.png";
    actual.save(QString::fromStdString(kept), "PNG");
    ADD_FAILURE() << name << ": " << (d.sameSize ? std::to_string(d.differing) + " of " + std::to_string(d.total) +
                                                       " pixels differ"
                                                 : std::string("the size differs"))
                  << " from " << reference << "; the picture taken is " << std::filesystem::absolute(kept);
  }
}

}  // namespace sb::test
