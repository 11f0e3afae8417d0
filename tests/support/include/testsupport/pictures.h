#pragma once
// Pictures of windows against the committed ones under docs/pictures (they
// are the README's screens too). SB_UPDATE_PICTURES=1 writes the pictures
// taken instead of comparing (scripts/update-pictures).
#include <QImage>
#include <string>

namespace sb::test {

struct PictureDifference {
  long differing = 0;  // pixels off by more than the tolerance in a channel
  long total = 0;
  bool sameSize = false;
  bool Within() const;  // small enough to count as the same picture
};

PictureDifference Compare(const QImage& actual, const QImage& reference);

// Compares with docs/pictures/<name>.png (or writes it); a failure saves the
// picture taken beside the test as <name>.actual.png.
void ExpectPicture(const QImage& actual, const std::string& name);

}  // namespace sb::test
