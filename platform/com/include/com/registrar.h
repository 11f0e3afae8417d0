#pragma once
// Class registration from a registry script, in the platform's script shape:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {01234567-89AB-CDEF-0123-456789ABCDEF} = s 'AppEventHandler Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// Roots: HKCR / HKEY_CLASSES_ROOT and HKCU / HKEY_CURRENT_USER. A key line is
// [NoRemove | ForceRemove | Delete] name [= value] [{ ... }]; a value line
// inside a key is  val name = value. Values: s 'text' (REG_SZ), e 'text'
// (REG_EXPAND_SZ), d 'number' (REG_DWORD, decimal or 0x hex), m 'text'
// (REG_MULTI_SZ, one string; \0 inside separates strings), b 'hex digits'
// (REG_BINARY). Names and texts may be quoted; '' in a quoted text is one
// quote. Key names are single names: no backslash.
//
// Registering: ForceRemove deletes the key with all it holds before writing
// it anew; Delete deletes the key and writes nothing; other keys are created
// or opened and their values set.
// Unregistering: NoRemove keys stay (their listed subkeys and values are
// removed); ForceRemove keys go whole; other keys go after their listed
// subkeys once nothing else is left under them; Delete keys are left alone.
//
// %NAME% is replaced by the replacement given for NAME (%% is one %). The
// replacement is made inside each name or text after the script is split up,
// so a replacement value (a module path with quotes or braces) can never
// change the script's structure. The whole script is read before anything is
// written: a script with an error writes nothing.
#include <map>
#include <string>

#include "com/hresult.h"
#include "com/types.h"

namespace sb::com {

class Registrar {
 public:
  // NAME without the percent signs; a later call for the same name replaces
  // the value. Names ignore case.
  void AddReplacement(const std::wstring& name, const std::wstring& value);
  void ClearReplacements();

  // Apply the script. S_OK; DISP_E_EXCEPTION for a script that does not
  // read (LastError() tells the line and what is wrong); the registry's
  // failure as an HRESULT (HRESULT_FROM_WIN32) when a write is refused.
  [[nodiscard]] HRESULT StringRegister(const std::wstring& script);
  [[nodiscard]] HRESULT StringUnregister(const std::wstring& script);

  // "line N: <what>" for the last failed call, empty after a success.
  const std::wstring& LastError() const { return lastError_; }

 private:
  HRESULT Apply(const std::wstring& script, bool doRegister);
  std::map<std::wstring, std::wstring> replacements_;  // by upper-cased name
  std::wstring lastError_;
};

}  // namespace sb::com
