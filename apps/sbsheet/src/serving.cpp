#include "serving.h"

#include "base/paths.h"
#include "server_object.h"
#include "sheet/engine/application.h"
#include "sheetapp/registration.h"

namespace sbsheet {

namespace {
constexpr wchar_t kDescription[] = L"Spreadsheet application (sbsheet)";
}  // namespace

long Register() { return sheetapp::WriteRegistration(sb::ExecutablePath(), kDescription); }

sheetapp::ServeOptions ServeOptions(bool embedding) {
  sheetapp::ServeOptions o;
  o.program = "sbsheet";
  o.embedding = embedding;
  o.write_registration = Register;
  o.make = [](const sheetapp::ServerHooks& hooks, sheetapp::ServedObjects* out) {
    out->application = sb::sheet::engine::CreateApplication();
    if (!out->application) return false;
    out->server = CreateServerObject(out->application, hooks);
    return out->server != nullptr;
  };
  return o;
}

}  // namespace sbsheet
