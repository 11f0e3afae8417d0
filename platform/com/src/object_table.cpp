// The objects of a connection (see object_table.h).
#include "object_table.h"

namespace sb::com {

// The pointer itself is the key, so an object keeps one id only if callers pass the same IUnknown
// for it each time; `apartment` counts only on the first export.
std::uint64_t ObjectTable::Export(IUnknown* identity, Apartment& apartment) {
  if (auto it = export_ids_.find(identity); it != export_ids_.end()) {
    ++exports_[it->second].sent;
    return it->second;
  }
  // Ids start at 1 and are not reused, so a late release of a dropped id finds nothing instead of
  // hitting another object.
  const std::uint64_t id = ++next_export_;
  exports_[id] = Exported{apartment.Keep(identity), identity, 1};
  export_ids_[identity] = id;
  return id;
}

std::shared_ptr<KeptRef> ObjectTable::Find(std::uint64_t id) const {
  auto it = exports_.find(id);
  return it != exports_.end() ? it->second.ref : nullptr;
}

bool ObjectTable::Release(std::uint64_t id, std::uint64_t count, std::shared_ptr<KeptRef>& dropped) {
  auto it = exports_.find(id);
  // Checked before subtracting, as the count is unsigned: giving back 3 of 2 would wrap to a huge
  // number.
  if (it == exports_.end() || count > it->second.sent) return false;
  if ((it->second.sent -= count) == 0) {
    // Moved out, so the caller decides when the reference ends. With 3 sent, a release of 2 leaves
    // 1 and `dropped` untouched.
    dropped = std::move(it->second.ref);
    export_ids_.erase(it->second.identity);
    exports_.erase(it);
  }
  return true;
}

ObjectTable::Exports ObjectTable::TakeExports() {
  Exports taken;
  taken.swap(exports_);
  export_ids_.clear();
  return taken;
}

ObjectTable::Imported* ObjectTable::FindImport(std::uint64_t id, const Apartment* apartment) {
  auto it = imports_.find({id, apartment});
  return it != imports_.end() ? &it->second : nullptr;
}

void ObjectTable::AddImport(std::uint64_t id, const Apartment* apartment, Imported imported) {
  imports_[{id, apartment}] = imported;
}

void ObjectTable::ForgetImport(std::uint64_t id, const Apartment* apartment, const ProcessChannel* channel) {
  auto it = imports_.find({id, apartment});
  // AddImport overwrites an entry, so an older channel going away must not erase its successor's.
  if (it != imports_.end() && it->second.channel == channel) imports_.erase(it);
}

}  // namespace sb::com
