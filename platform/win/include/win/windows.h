#pragma once
// Everything of the Windows stand-in in one include, as product code is used
// to writing it.
#include "win/types.h"
#include "win/winerror.h"
#include "win/kernel.h"
#include "win/message.h"
#include "win/window.h"
#include "win/timer.h"
#include "win/module.h"
#include "win/resources.h"
#include "win/version.h"
#include "win/msgbox.h"
#include "win/shell.h"
#include "win/error_text.h"
#include "win/winreg.h"
#include "win/profile.h"
