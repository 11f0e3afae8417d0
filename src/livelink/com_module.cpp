/*
 * Registers the module as a COM server in two steps: a registry script writes the class entries,
 * then the type library is loaded and registered. The module path feeds both, as the replacement
 * for %MODULE% in the script and as the file the library is read from.
 */
#include "livelink/com_module.h"

#include <string>

#include "com/registrar.h"
#include "com/typelib.h"

namespace {

// ForceRemove replaces the class key whole at each registration; the parent
// "CLSID" is never removed.
constexpr const wchar_t* kRegistryScript = LR"(HKCR
{
  Sbond.AppEventHandler.1 = s 'AppEventHandler Class'
  {
    CLSID = s '{742A1687-A417-4271-9FCA-CF0EC84FD602}'
  }
  Sbond.AppEventHandler = s 'AppEventHandler Class'
  {
    CLSID = s '{742A1687-A417-4271-9FCA-CF0EC84FD602}'
    CurVer = s 'Sbond.AppEventHandler.1'
  }
  NoRemove CLSID
  {
    ForceRemove {742A1687-A417-4271-9FCA-CF0EC84FD602} = s 'AppEventHandler Class'
    {
      ProgID = s 'Sbond.AppEventHandler.1'
      VersionIndependentProgID = s 'Sbond.AppEventHandler'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{C301A2B8-04DD-400D-838E-234AC75232F3}'
    }
  }
}
)";

}  // namespace

SbondComModule& TheComModule() {
  static SbondComModule module;
  return module;
}

HRESULT SbondComModule::RegisterServer(const wchar_t* modulePath) {
  if (!modulePath) return E_POINTER;
  sb::com::Registrar registrar;
  // The script names the server file only as %MODULE%, so the replacement has to be in place
  // before the script runs.
  registrar.AddReplacement(L"MODULE", modulePath);
  HRESULT hr = registrar.StringRegister(kRegistryScript);
  if (FAILED(hr)) return hr;
  ITypeLib* library = nullptr;
  hr = LoadTypeLib(modulePath, &library);
  // The class entries are already written here and stay when the library fails to load.
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, modulePath, nullptr);
  // Drops the reference LoadTypeLib gave, whether or not the registration succeeded.
  library->Release();
  return hr;
}
