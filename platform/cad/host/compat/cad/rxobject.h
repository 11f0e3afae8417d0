#pragma once
// Stand-in for the database layer's run-time object base while that layer is
// not part of the build.
class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
};
