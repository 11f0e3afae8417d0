// Builds whose Windows stand-in has no message boxes yet: nothing to install.
#include "cad/host/message_boxes.h"

namespace cadhost {
void InstallBatchMessageBoxes() {}
}  // namespace cadhost
