/*
 * Holds a BSTR in a counted block that copies of the object share, so copying costs an increment
 * and the last Release frees the text together with its UTF-8 form. Constructors that take text
 * copy it into a new block, and assignments from text build a temporary and move it in. A null
 * m_Data and a block whose BSTR is null both read as length 0 and satisfy operator!. Failed
 * allocations are mostly raised through _com_issue_error.
 */
#include "com/bstr_t.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <string>

#include "base/text.h"
#include "com/com_error.h"
#include "com/variant_t.h"

// The shared text: one BSTR, its UTF-8 copy made on demand, a count of the
// _bstr_t objects that share it.
struct _bstr_t::Data {
  explicit Data(BSTR text) : wide(text) {}
  ~Data() {
    SysFreeString(wide);
    delete narrow;
  }
  BSTR wide;
  mutable std::string* narrow = nullptr;
  std::atomic<long> refs{1};
};

namespace {

BSTR CopyOrRaise(const wchar_t* text, std::size_t length) {
  BSTR copy = SysAllocStringLen(text, static_cast<UINT>(length));
  if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return copy;
}

}  // namespace

// Takes ownership of the text even on failure: it is freed before the error is raised, so callers
// have nothing to clean up.
_bstr_t::Data* _bstr_t::NewData(BSTR text) {
  auto* data = new (std::nothrow) Data(text);
  if (data == nullptr) {
    SysFreeString(text);
    _com_issue_error(E_OUTOFMEMORY);
  }
  return data;
}

_bstr_t::_bstr_t() noexcept : m_Data(nullptr) {}

_bstr_t::_bstr_t(const _bstr_t& other) noexcept : m_Data(other.m_Data) {
  if (m_Data) ++m_Data->refs;
}

_bstr_t::_bstr_t(_bstr_t&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }

_bstr_t::_bstr_t(const char* text) : m_Data(nullptr) {
  if (text == nullptr) return;
  std::wstring wide = sb::FromUtf8(text);
  m_Data = NewData(CopyOrRaise(wide.data(), wide.size()));
}

_bstr_t::_bstr_t(const wchar_t* text) : m_Data(nullptr) {
  if (text == nullptr) return;
  m_Data = NewData(CopyOrRaise(text, std::wcslen(text)));
}

_bstr_t::_bstr_t(const _variant_t& value) : m_Data(nullptr) {
  if (value.vt == VT_BSTR) {
    // Copied by its stored length, so embedded nulls survive; the variant keeps its own string.
    if (value.bstrVal != nullptr) m_Data = NewData(CopyOrRaise(value.bstrVal, SysStringLen(value.bstrVal)));
    return;
  }
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  // Detach moves the converted string out of the temporary variant, which would otherwise free it
  // on return.
  m_Data = NewData(text.Detach().bstrVal);
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy) : m_Data(nullptr) {
  if (fCopy) {
    if (bstr != nullptr) m_Data = NewData(CopyOrRaise(bstr, SysStringLen(bstr)));
  } else {
    // The caller's string is taken over, not copied. Even a null one gets a block here, unlike in
    // the copying branch.
    m_Data = NewData(bstr);
  }
}

_bstr_t::~_bstr_t() { Release(); }

void _bstr_t::Release() noexcept {
  // The decrement is atomic, so when several threads let go of the block just one of them sees
  // zero and deletes it.
  if (m_Data != nullptr && --m_Data->refs == 0) delete m_Data;
  m_Data = nullptr;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) noexcept {
  // Objects that already share a block have nothing to do, which also covers self-assignment.
  if (m_Data != other.m_Data) {
    if (other.m_Data) ++other.m_Data->refs;
    Release();
    m_Data = other.m_Data;
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
  // Without this test a self-move would release the text and leave the object empty.
  if (this != &other) {
    Release();
    m_Data = other.m_Data;
    other.m_Data = nullptr;
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(const char* text) { return *this = _bstr_t(text); }
_bstr_t& _bstr_t::operator=(const wchar_t* text) { return *this = _bstr_t(text); }
_bstr_t& _bstr_t::operator=(const _variant_t& value) { return *this = _bstr_t(value); }

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) { return *this = *this + other; }

_bstr_t _bstr_t::operator+(const _bstr_t& other) const {
  std::wstring joined;
  // Null operands are replaced by an empty literal because append needs a valid pointer. The
  // explicit lengths carry embedded nulls into the result.
  joined.append(static_cast<const wchar_t*>(*this) ? static_cast<const wchar_t*>(*this) : L"", length());
  joined.append(static_cast<const wchar_t*>(other) ? static_cast<const wchar_t*>(other) : L"", other.length());
  // False hands the fresh copy to the result, which avoids a second allocation.
  return _bstr_t(CopyOrRaise(joined.data(), joined.size()), false);
}

_bstr_t operator+(const char* a, const _bstr_t& b) { return _bstr_t(a) + b; }
_bstr_t operator+(const wchar_t* a, const _bstr_t& b) { return _bstr_t(a) + b; }

_bstr_t::operator const wchar_t*() const noexcept { return m_Data ? m_Data->wide : nullptr; }
_bstr_t::operator wchar_t*() const noexcept { return m_Data ? m_Data->wide : nullptr; }

_bstr_t::operator const char*() const {
  if (m_Data == nullptr) return nullptr;
  // Converted on first request and kept in the shared block, so the returned pointer stays valid
  // after this call and later requests from any sharer reuse it.
  if (m_Data->narrow == nullptr) {
    m_Data->narrow = new (std::nothrow) std::string(sb::ToUtf8(std::wstring_view(
        m_Data->wide ? m_Data->wide : L"", SysStringLen(m_Data->wide))));
    if (m_Data->narrow == nullptr) _com_issue_error(E_OUTOFMEMORY);
  }
  return m_Data->narrow->c_str();
}

bool _bstr_t::operator!() const noexcept { return m_Data == nullptr || m_Data->wide == nullptr; }

namespace {
// Null and empty strings compare equal. The views carry lengths, so text after an embedded null
// counts, and a prefix sorts before the longer string.
int Compare(const _bstr_t& a, const _bstr_t& b) {
  std::wstring_view x(static_cast<const wchar_t*>(a) ? static_cast<const wchar_t*>(a) : L"", a.length());
  std::wstring_view y(static_cast<const wchar_t*>(b) ? static_cast<const wchar_t*>(b) : L"", b.length());
  return x.compare(y);
}
}  // namespace

bool _bstr_t::operator==(const _bstr_t& other) const noexcept { return Compare(*this, other) == 0; }
bool _bstr_t::operator<(const _bstr_t& other) const noexcept { return Compare(*this, other) < 0; }

void _bstr_t::Assign(BSTR s) { *this = _bstr_t(s, true); }

BSTR& _bstr_t::GetBSTR() {
  // An empty object first needs a block, so that there is a slot to refer to.
  if (m_Data == nullptr) m_Data = NewData(nullptr);
  return m_Data->wide;
}

BSTR* _bstr_t::GetAddress() {
  // Letting go of the old block first leaves other sharers untouched. The caller fills the new,
  // null slot, and this object then owns what was written there.
  Release();
  m_Data = NewData(nullptr);
  return &m_Data->wide;
}

void _bstr_t::Attach(BSTR s) {
  Release();
  m_Data = NewData(s);
}

BSTR _bstr_t::Detach() noexcept {
  if (m_Data == nullptr) return nullptr;
  BSTR text = nullptr;
  if (m_Data->refs == 1) {
    text = m_Data->wide;
    // The text now belongs to the caller; clearing the slot keeps the Release below from freeing
    // it.
    m_Data->wide = nullptr;
  } else {
    // Shared: the others keep theirs, the caller gets a copy.
    text = SysAllocStringLen(m_Data->wide, SysStringLen(m_Data->wide));
  }
  Release();
  return text;
}

unsigned int _bstr_t::length() const noexcept { return m_Data ? SysStringLen(m_Data->wide) : 0; }

BSTR _bstr_t::copy(bool fCopy) const {
  if (m_Data == nullptr || m_Data->wide == nullptr) return nullptr;
  // Uncopied, the pointer still belongs to the shared block and must not be freed by the caller.
  if (!fCopy) return m_Data->wide;
  return CopyOrRaise(m_Data->wide, SysStringLen(m_Data->wide));
}
