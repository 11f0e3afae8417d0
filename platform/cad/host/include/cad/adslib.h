#pragma once
// The editor's input, output, system variables and command calls, as a
// module calls them on the host's main thread.
//
// Input rules (acedGetKword, acedGetString):
// - The prompt is printed as given (a leading "\n" starts a new line).
// - An answer comes, in this order, from the arguments of an acedCommand
//   call in progress, from the rest of a command line typed with spaces
//   ("-LAYER M walls"), from text sent with sendStringToExecute, and finally
//   from the person (terminal) or the script (sbcad -b), one line per answer.
// - Escape or Ctrl+C (in a script a line holding only "^C") cancels: the call
//   answers RTCAN and the host prints "*Cancel*" when the command ends.
// - The end of the script cancels too.
#include <initializer_list>

#include "cad/adsdefs.h"

// Sets the control bits (RSG_...) and keyword list for the next input call
// only. The list is the host's: local keywords separated by spaces, then "_"
// and the global keywords in the same order, for example
//   L"Export Import Options _ Export Import Options"
// Without the "_" part the global forms are the local ones. A keyword may be
// typed in full or by its capital letters ("LType": "LT", "LTY", "LTYPE"; a
// keyword without capitals only in full), in any case; typed with a leading
// "_" it is looked for among the global keywords. An input call always
// answers the global form. Keywords hold no spaces; at most 64 per list.
// Answers RTNORM, or RTERROR for a list that is not valid (nothing is set).
int acedInitGet(int val, const ACHAR* kwl);

// Asks for a keyword of the list set by acedInitGet. Answers:
//   RTNORM  result holds the global keyword (at most 132 characters and the
//           terminating zero: result must have room for 133);
//   RTNONE  Enter, when RSG_NONULL was not set (result is empty);
//   RTCAN   cancelled, or no input can come any more (end of the script);
//   RTERROR no keyword list was set.
// Anything else prints "Invalid option keyword." and asks again (in a batch
// run the script is refused there, see sbcad --help). With RSG_OTHER any text
// that is no keyword is answered as RTNORM with the text itself.
int acedGetKword(const ACHAR* prompt, ACHAR* result);
// The same with an explicit buffer size in characters (zero included):
// RTINPUTTRUNCATED when the answer does not fit (result holds what fits).
int acedGetKword(const ACHAR* prompt, ACHAR* result, unsigned size);

// Asks for a text. cronly non-zero: the whole line is the text (spaces
// included); zero: the text ends at the first space, and the rest of the line
// answers the next prompt. Answers RTNORM (an empty line gives an empty text:
// acedGetString never answers RTNONE), RTCAN, RTERROR. result must have room
// for 133 characters; longer input is cut to 132.
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result);
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, unsigned size);

// Asks for an integer (whole line); invalid input prints
// "Requires an integer value." and asks again. Enter gives RTNONE unless
// RSG_NONULL. Keywords of acedInitGet answer RTKWORD (acedGetInput gives the
// keyword).
int acedGetInt(const ACHAR* prompt, int* result);
// Asks for a real; "Requires a real value." otherwise.
int acedGetReal(const ACHAR* prompt, ads_real* result);
// Asks for a point typed as "x,y" or "x,y,z"; "Invalid point." otherwise.
int acedGetPoint(const ads_point base, const ACHAR* prompt, ads_point result);
// The keyword of the last input call that answered RTKWORD.
int acedGetInput(ACHAR* result);

// Whether the person pressed Escape since the command started (or since
// the last call), for a long command that stops when asked: 1 or 0. The
// host forgets the break when the command ends.
int acedUsrBrk();

// Prints on the command line (printf format with wide texts: %s and %ls take
// a wide text). Output goes to standard output, UTF-8. Answers the number of
// characters printed.
int acutPrintf(const ACHAR* format, ...);

// Prompts without input (the host's acedPrompt).
int acedPrompt(const ACHAR* text);

// System variables. acedGetVar fills result with RTSHORT, RTREAL or RTSTR
// (the text belongs to the caller: free it with acutRelRb or delete[] of
// rstring); acedSetVar takes the same types (RTLONG is accepted for
// integers). Names ignore case. Answers RTNORM; RTERROR for an unknown name,
// a read-only variable, a value of the wrong type or out of range.
int acedGetVar(const ACHAR* sym, resbuf* result);
int acedSetVar(const ACHAR* sym, const resbuf* val);

// Runs a host or module command synchronously with its answers as
// arguments: pairs of a type and a value, ending with RTNONE (or 0):
//   acedCommand(RTSTR, L"_.-toolbar", RTSTR, L"sbond.tb_sbond", RTSTR, L"_show", RTNONE);
// RTSTR takes a text, RTSHORT an int, RTLONG a long, RTREAL a double, RTPOINT
// and RT3DPOINT an ads_point (given as "x,y,z"). An empty text is Enter. The
// prompts and echo of the command are shown only while CMDECHO is 1. Answers
// RTNORM when the command ran to its end, RTCAN when it was cancelled or asked
// for more answers than given, RTERROR for an unknown command or bad types.
int acedCommand(int rtype, ...);
// The same with texts only (C++ form).
int acedCommandStrings(std::initializer_list<const ACHAR*> args);
// The same with a result-buffer chain.
int acedCmd(const resbuf* args);
