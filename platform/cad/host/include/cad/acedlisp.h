#pragma once
// LISP functions of loaded modules.
//
// Definitions belong to a drawing: acedDefun defines a name for the current
// drawing only (a module defines its functions again at each kLoadDwgMsg).
// A call such as "(C:init_sbond)" -- typed at "Command: ", queued with
// ads_queueexpr or sent with sendStringToExecute -- runs the function: its
// handler registered with acedRegFunc when there is one, otherwise the
// module gets kInvkSubrMsg and asks acedGetFunCode which one. A name
// "C:XXX" is also the command XXX. Arguments may be texts in double quotes,
// integers, reals, nil and T; the function reads them with acedGetArgs.
// What the reader refuses prints a LISP error:
//   "; error: no function definition: NAME"
//   "; error: malformed list on input"
//   "; error: bad argument type"  (and "; error: <message>" from acedFail)
#include "cad/adsdefs.h"

// Defines name (any case; kept as given) with the function code fcode
// (0 or more) for the current drawing, owned by the module receiving the
// current message. Answers RTNORM, RTERROR without a current drawing, for an
// empty name or a negative code.
int acedDefun(const ACHAR* name, int fcode);
// Removes the definition from the current drawing when its code is fcode.
// Answers RTNORM, or RTERROR when the drawing has no such definition.
int acedUndef(const ACHAR* name, int fcode);
// Registers a handler called directly for the module's function code (no
// kInvkSubrMsg); answers RTNORM, RTERROR outside a module message.
int acedRegFunc(int (*fhdl)(), int fcode);
// The code of the function being called (during kInvkSubrMsg or a direct
// call); -1 (RTERROR would be an odd code) when no call is in progress.
int acedGetFunCode();
// The arguments of the call in progress (the chain belongs to the host), or
// null without arguments.
resbuf* acedGetArgs();
// Results of the call in progress; without one the result is nil.
int acedRetVoid();
int acedRetNil();
int acedRetT();
int acedRetStr(const ACHAR* text);
int acedRetInt(int value);
int acedRetReal(ads_real value);
// Queues a LISP expression for the current drawing; it runs once the drawing
// is idle (no command, no prompt), before further input is read. Answers
// RTNORM (RTERROR without a current drawing or for an empty text).
int ads_queueexpr(const ACHAR* expr);
// Reports an error of the function in progress as "; error: <text>".
int acedFail(const ACHAR* text);
