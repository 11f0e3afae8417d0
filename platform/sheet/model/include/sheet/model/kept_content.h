#pragma once
// What a file held that the model does not (charts, page setup, the look of
// cells beyond number format and bold, ...): the file format's own record,
// carried by a workbook and each of its sheets from reading to saving so that
// a save writes it back. Opaque here; the model only passes it on.
namespace sb::sheet {

class KeptContent {
 public:
  virtual ~KeptContent() = default;
};

}  // namespace sb::sheet
