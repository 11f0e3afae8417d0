#pragma once
// The window framework's stand-in in one include.
#include "ui/afxdefs.h"
#include "ui/wnd.h"
#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/filedialog.h"
#include "ui/adui.h"
#include "ui/backend.h"
#include "ui/pointer.h"
#include "ui/resources.h"
