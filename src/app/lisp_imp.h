#pragma once
// The LISP functions of the module: a fixed table whose index is each
// function's code for the host.
class CLispImp {
 public:
  virtual ~CLispImp() = default;
  // Defines every entry for the current drawing: 1 when all were defined,
  // RTERROR at the first failure (later entries stay undefined).
  int DefineFunctions();
  // Removes every entry's definition from the current drawing; RTNORM.
  int UndefineFunctions();
  // Runs the entry LISP called: its handler's result, or RTERROR with the
  // report "Received nonexistent function code." for a code outside the table.
  int InvokeFunction();
};

struct LispFunction {
  const wchar_t* LispName;
  int (*Handler)();
  bool DirectCall;
};

// The table, and its length.
extern const LispFunction kLispFunctions[];
extern const int kLispFunctionCount;
