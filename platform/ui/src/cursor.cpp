// Cursors and the pointer. There is no pointer on the screen: the cursor
// shown is a value to read back, the pointer's place is where the scripted
// backend last acted.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "framework/wnd.h"

namespace {

// Keeps cursors as small records whose addresses serve as the HCURSOR handles. Loading or copying
// creates a record and enters it in the set of live ones, which CopyCursor consults before it
// reads through a handle. SetCursor only remembers which handle is current, and SetPointer stores
// the place that GetCursorPos reports. All of this state sits in one object behind one lock.
struct Cursor {
  std::wstring origin;  // "system 32649", "module 106"
};

// The two maps own the records, and live lists the addresses in both. A record must enter or leave
// its map and live together. System cursors stay for the whole run, while those in copies can be
// destroyed.
struct Cursors {
  std::mutex lock;
  std::set<Cursor*> live;
  std::map<ULONG_PTR, std::unique_ptr<Cursor>> system;
  std::map<Cursor*, std::unique_ptr<Cursor>> copies;
  HCURSOR current = nullptr;
  POINT pointer{0, 0};
};

Cursors& TheCursors() {
  static Cursors cursors;
  return cursors;
}

}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  HCURSOR before = c.current;
  c.current = cursor;
  return before;
}

HCURSOR GetCursor() {
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.current;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  Cursors& c = TheCursors();
  if (!instance) {
    // Only the arrow and the hand exist as system cursors. Other names fail with the last error
    // set.
    if (!IS_INTRESOURCE(name) || (name != IDC_ARROW && name != IDC_HAND)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(c.lock);
    // The slot is filled on first use, so loading the same system cursor again returns the same
    // handle.
    auto& slot = c.system[reinterpret_cast<ULONG_PTR>(name)];
    if (!slot) {
      slot = std::make_unique<Cursor>(Cursor{L"system " + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))});
      c.live.insert(slot.get());
    }
    return reinterpret_cast<HCURSOR>(slot.get());
  }
  // A module's cursor is a cursor group whose images the module holds.
  if (!FindResourceW(instance, name, RT_GROUP_CURSOR)) return nullptr;
  std::wstring origin = IS_INTRESOURCE(name) ? L"module " + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                             : L"module " + std::wstring(name);
  auto cursor = std::make_unique<Cursor>(Cursor{origin});
  // The address is taken before the pointer is moved into the map, where the record is owned from
  // then on.
  Cursor* raw = cursor.get();
  std::lock_guard<std::mutex> guard(c.lock);
  c.live.insert(raw);
  c.copies[raw] = std::move(cursor);
  return reinterpret_cast<HCURSOR>(raw);
}

HCURSOR CopyCursor(HCURSOR cursor) {
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  auto* from = reinterpret_cast<Cursor*>(cursor);
  // The handle is only compared as an address here, so a destroyed or foreign one is refused
  // without being read.
  if (!c.live.count(from)) return nullptr;
  // A copy is a record of its own in copies, so even the copy of a system cursor can be destroyed.
  auto copy = std::make_unique<Cursor>(*from);
  Cursor* raw = copy.get();
  c.live.insert(raw);
  c.copies[raw] = std::move(copy);
  return reinterpret_cast<HCURSOR>(raw);
}

BOOL DestroyCursor(HCURSOR cursor) {
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  auto* raw = reinterpret_cast<Cursor*>(cursor);
  auto it = c.copies.find(raw);
  if (it == c.copies.end()) return FALSE;  // system cursors are shared
  // Forget a current cursor that is going away, or GetCursor would return a handle to a deleted
  // record.
  if (c.current == cursor) c.current = nullptr;
  c.live.erase(raw);
  c.copies.erase(it);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  *point = c.pointer;
  return TRUE;
}

namespace sb::ui {
void SetPointer(POINT screen) {
  Cursors& c = TheCursors();
  std::lock_guard<std::mutex> guard(c.lock);
  c.pointer = screen;
}
}  // namespace sb::ui
