#pragma once
// The window framework's stand-in in one include.
#include "framework/afxdefs.h"
#include "framework/wnd.h"
#include "framework/gdi.h"
#include "framework/menu.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/adui.h"
#include "framework/backend.h"
#include "framework/pointer.h"
#include "framework/resources.h"
