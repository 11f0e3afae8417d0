#pragma once
// The objects a connection has sent to its peer (exports) and the proxies
// it holds of the peer's (imports), with their reference counts.
//
// Each side numbers the objects it exports and counts how often it sent
// each one; the receiver counts how often it received each one and, when
// its proxy goes, sends back a Release with that count. An export whose
// count drops to 0 is let go. Not locked itself: its connection guards it.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "apartment_internal.h"

namespace sb::com {

class Proxy;
class ProcessChannel;

class ObjectTable {
 public:
  struct Exported {
    std::shared_ptr<KeptRef> ref;
    IUnknown* identity = nullptr;
    std::uint64_t sent = 0;
  };
  struct Imported {
    Proxy* proxy = nullptr;
    ProcessChannel* channel = nullptr;
  };
  using Exports = std::unordered_map<std::uint64_t, Exported>;

  // The id `identity` goes out under, counted once more; a new export kept
  // in `apartment` the first time.
  std::uint64_t Export(IUnknown* identity, Apartment& apartment);
  // The export `id` names; null for none.
  std::shared_ptr<KeptRef> Find(std::uint64_t id) const;
  // The peer gives back `count` references of export `id`. False when it
  // never had them; `dropped` takes the object when its count reaches 0.
  [[nodiscard]] bool Release(std::uint64_t id, std::uint64_t count, std::shared_ptr<KeptRef>& dropped);
  // Every export, and the table left without them (the connection closed).
  Exports TakeExports();

  Imported* FindImport(std::uint64_t id, const Apartment* apartment);
  void AddImport(std::uint64_t id, const Apartment* apartment, Imported imported);
  // Forgets the import unless another channel took its place meanwhile.
  void ForgetImport(std::uint64_t id, const Apartment* apartment, const ProcessChannel* channel);

  // Nothing is held either way.
  bool empty() const { return exports_.empty() && imports_.empty(); }

 private:
  std::uint64_t next_export_ = 0;
  Exports exports_;
  std::unordered_map<IUnknown*, std::uint64_t> export_ids_;
  std::map<std::pair<std::uint64_t, const Apartment*>, Imported> imports_;
};

}  // namespace sb::com
