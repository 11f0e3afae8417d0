#include "export/tag_order.h"

#include <algorithm>

#include "drawing/name_compare.h"

void SortByTag(AttInfoArray& attributes) {
  // Secondary strength: letters and accents order, case does not.
  const LocaleNameMatcher collation;
  std::sort(attributes.begin(), attributes.end(),
            [&](const AttInfo& a, const AttInfo& b) { return collation.Compare(a.Tag, b.Tag) < 0; });
}
