/*
 * Supplies what the shared serving code needs to run this program as a server: the registration to
 * write and a factory for the application and server objects. The options only hold these
 * functions; nothing is registered or created until they are called.
 */
#include "serving.h"

#include "base/paths.h"
#include "server_object.h"
#include "sheet/engine/application.h"
#include "sheetapp/registration.h"

namespace sb::sbsheet {

namespace {
constexpr wchar_t kDescription[] = L"Spreadsheet application (sbsheet)";
}  // namespace

long Register() { return sb::sheetapp::WriteRegistration(sb::ExecutablePath(), kDescription); }

sb::sheetapp::ServeOptions ServeOptions(bool embedding) {
  sb::sheetapp::ServeOptions o;
  o.program = "sbsheet";
  o.embedding = embedding;
  o.write_registration = Register;
  // The application comes first because the server object is built over it; false tells the caller
  // that one of them could not be made.
  o.make = [](const sb::sheetapp::ServerHooks& hooks, sb::sheetapp::ServedObjects* out) {
    out->application = sb::sheet::engine::CreateApplication();
    if (!out->application) return false;
    out->server = CreateServerObject(out->application, hooks);
    return out->server != nullptr;
  };
  return o;
}

}  // namespace sb::sbsheet
