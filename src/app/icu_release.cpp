// ICU comes into the host's process with this module and leaves with it when
// the module is unloaded. Its caches (collators' data) would then be left
// allocated with nothing pointing at them: they are given back when the
// module's statics end, after the last collator of the module is closed.
#include <unicode/uclean.h>

namespace {

struct IcuRelease {
  ~IcuRelease() { u_cleanup(); }
} const theIcuRelease;

}  // namespace
