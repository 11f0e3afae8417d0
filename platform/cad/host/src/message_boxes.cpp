/*
 * Routes message boxes to the console as lines like "[Caption] Text", through a sink that
 * InstallBatchMessageBoxes hands over to the message box layer.
 */
#include "cad/host/message_boxes.h"

#include <memory>

#include "cad/host/host.h"
#include "win/msgbox_sink.h"

namespace sb::cad::host {

void InstallBatchMessageBoxes() {
  auto sink = std::make_shared<sb::win::HeadlessMessageBoxSink>([](const sb::win::MessageBoxRecord& box) {
    Console& console = Host::Get().console();
    console.EnsureLineStart();
    console.Print(L"[" + box.caption + L"] " + box.text + L"\n");
  });
  sb::win::SetMessageBoxSink(std::move(sink));
}

}  // namespace sb::cad::host
