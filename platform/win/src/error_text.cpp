// The system's message texts, one table, and FormatMessageW over it.
#include <algorithm>
#include <cstring>
#include <string>

#include "win/error_text.h"

namespace {

struct Text {
  // A Win32 code or a whole HRESULT. HRESULTs of the Win32 facility need no entry of their own,
  // because Lookup reduces them to the Win32 code first.
  DWORD code;
  const wchar_t* text;  // without the trailing "\r\n" every system text has
};

// Windows' own English texts. Win32 codes first, then HRESULTs by value.
constexpr Text kTexts[] = {
    {0, L"The operation completed successfully."},
    {1, L"Incorrect function."},
    {2, L"The system cannot find the file specified."},
    {3, L"The system cannot find the path specified."},
    {4, L"The system cannot open the file."},
    {5, L"Access is denied."},
    {6, L"The handle is invalid."},
    {8, L"Not enough memory resources are available to process this command."},
    {11, L"An attempt was made to load a program with an incorrect format."},
    {12, L"The access code is invalid."},
    {13, L"The data is invalid."},
    {14, L"Not enough memory resources are available to complete this operation."},
    {18, L"There are no more files."},
    {31, L"A device attached to the system is not functioning."},
    {32, L"The process cannot access the file because it is being used by another process."},
    {80, L"The file exists."},
    {87, L"The parameter is incorrect."},
    {109, L"The pipe has been ended."},
    {122, L"The data area passed to a system call is too small."},
    {123, L"The filename, directory name, or volume label syntax is incorrect."},
    {126, L"The specified module could not be found."},
    {127, L"The specified procedure could not be found."},
    {161, L"The specified path is invalid."},
    {183, L"Cannot create a file when that file already exists."},
    {193, L"%1 is not a valid Win32 application."},
    {203, L"The system could not find the environment option that was entered."},
    {234, L"More data is available."},
    {258, L"The wait operation timed out."},
    {259, L"No more data is available."},
    {317, L"The system cannot find message text for message number 0x%1 in the message file for %2."},
    {998, L"Invalid access to memory location."},
    {1004, L"Invalid flags."},
    {1009, L"The configuration registry database is corrupt."},
    {1010, L"The configuration registry key is invalid."},
    {1011, L"The configuration registry key could not be opened."},
    {1012, L"The configuration registry key could not be read."},
    {1013, L"The configuration registry key could not be written."},
    {1015, L"The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
           L"the system's memory image of the file is corrupted, or the file could not be recovered because the "
           L"alternate copy or log was absent or corrupted."},
    {1018, L"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1114, L"A dynamic link library (DLL) initialization routine failed."},
    {1155, L"No application is associated with the specified file for this operation."},
    {1223, L"The operation was canceled by the user."},
    {1400, L"Invalid window handle."},
    {1410, L"Class already exists."},
    {1411, L"Class does not exist."},
    {1412, L"Class still has open windows."},
    {1413, L"Invalid index."},
    {1444, L"Invalid thread identifier."},
    {1460, L"This operation returned because the timeout period expired."},
    {1722, L"The RPC server is unavailable."},
    {1726, L"The remote procedure call failed."},
    {1812, L"The specified image file did not contain a resource section."},
    {1813, L"The specified resource type cannot be found in the image file."},
    {1814, L"The specified resource name cannot be found in the image file."},
    {1815, L"The specified resource language ID cannot be found in the image file."},
    {1816, L"Not enough quota is available to process this command."},

    {0x80000002, L"Ran out of memory"},
    {0x80004001, L"Not implemented"},
    {0x80004002, L"No such interface supported"},
    {0x80004003, L"Invalid pointer"},
    {0x80004004, L"Operation aborted"},
    {0x80004005, L"Unspecified error"},
    {0x8000FFFF, L"Catastrophic failure"},
    {0x80010001, L"Call was rejected by callee."},
    {0x80010105, L"The server threw an exception."},
    {0x80010106, L"Cannot change thread mode after it is set."},
    {0x80010108, L"The object invoked has disconnected from its clients."},
    {0x8001010A, L"The message filter indicated that the application is busy."},
    {0x8001010D, L"An outgoing call cannot be made since the application is dispatching an input-synchronous call."},
    {0x8001010E, L"The application called an interface that was marshalled for a different thread."},
    {0x80010114, L"The requested object does not exist."},
    {0x80020001, L"Unknown interface."},
    {0x80020003, L"Member not found."},
    {0x80020004, L"Parameter not found."},
    {0x80020005, L"Type mismatch."},
    {0x80020006, L"Unknown name."},
    {0x80020007, L"No named arguments."},
    {0x80020008, L"Bad variable type."},
    {0x80020009, L"Exception occurred."},
    {0x8002000A, L"Out of present range."},
    {0x8002000B, L"Invalid index."},
    {0x8002000C, L"Unknown language."},
    {0x8002000D, L"Memory is locked."},
    {0x8002000E, L"Invalid number of parameters."},
    {0x8002000F, L"Parameter not optional."},
    {0x80020010, L"Invalid callee."},
    {0x80020011, L"Does not support a collection."},
    {0x80020012, L"Division by zero."},
    {0x8002801D, L"Library not registered."},
    {0x80028CA0, L"Type mismatch."},
    {0x80040110, L"Class does not support aggregation (or class object is remote)"},
    {0x80040111, L"ClassFactory cannot supply requested class"},
    {0x80040150, L"Could not read key from registry"},
    {0x80040151, L"Could not write key to registry"},
    {0x80040154, L"Class not registered"},
    {0x800401E3, L"Operation unavailable"},
    {0x800401F0, L"CoInitialize has not been called."},
    {0x800401F3, L"Invalid class string"},
    {0x800401FD, L"Object is not connected to server"},
    {0x80080005, L"Server execution failed"},
};

// Scans the table from the top, so entries may stand in any order. 0x80070005 is reduced to 5 and
// gives "Access is denied."; 0x80004005 is of another facility and is looked up whole. Null means
// the table has no text for the code.
const wchar_t* Lookup(DWORD code) {
  // An HRESULT of the Win32 facility reads as its Win32 code.
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

// %1..%99 from an array of strings, %% and %n; false when an insert has no argument.
bool Expand(std::wstring_view text, const LPCWSTR* args, std::wstring* out) {
  // One pass over the text. What an argument contributes is not scanned again, so a percent sign
  // inside it stays literal. On failure *out holds what was built so far, which the caller must
  // discard.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%' || i + 1 >= text.size()) {
      *out += text[i];
      continue;
    }
    wchar_t next = text[i + 1];
    if (next == L'%') {
      *out += L'%';
      ++i;
    } else if (next == L'n') {
      *out += L"\r\n";
      ++i;
    } else if (next >= L'1' && next <= L'9') {
      size_t n = static_cast<size_t>(next - L'0');
      ++i;
      // A second digit always belongs to the number: %12 is insert 12, not insert 1 followed by a
      // 2. i stops on the last digit, and the loop's own increment steps past it.
      if (i + 1 < text.size() && text[i + 1] >= L'0' && text[i + 1] <= L'9')
        n = n * 10 + static_cast<size_t>(text[++i] - L'0');
      // Inserts count from 1, so %1 reads args[0]. The array carries no length: the caller must
      // provide an entry for every number the text uses. A null entry counts as missing.
      if (!args || !args[n - 1]) return false;
      *out += args[n - 1];
    } else {
      *out += text[i];
    }
  }
  return true;
}

}  // namespace

// Builds the message in a local string in a fixed order: fetch the text, expand inserts, flatten
// line breaks, then deliver. The length is thus known before the caller's buffer is written, and a
// failed call leaves that buffer as it was. The result counts characters without the terminating
// null; 0 means failure, or an empty text.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language, LPWSTR buffer, DWORD size,
                     va_list* arguments) {
  const bool from_system = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0;
  const bool from_string = (flags & FORMAT_MESSAGE_FROM_STRING) != 0;
  // Exactly one source must be chosen; equal flags mean both or neither. buffer is needed in
  // either delivery mode, since an allocated block is handed back through it.
  if (from_system == from_string || (flags & FORMAT_MESSAGE_FROM_HMODULE) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring text;
  if (from_system) {
    // The low 10 bits of a language id are its primary language. 0 and 0x0400 pass as neutral and
    // 0x0409 as US English; 0x0809 has the same primary language but another sub-language and is
    // refused.
    const DWORD primary = language & 0x3FF;
    if (language != 0 && primary != 0 && language != 0x0409) {  // neutral (any sub-language) or US English
      SetLastError(1815);  // ERROR_RESOURCE_LANG_NOT_FOUND
      return 0;
    }
    const wchar_t* found = Lookup(message_id);
    if (!found) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    text = std::wstring(found) + L"\r\n";
  } else {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Unlike a system text, a string source gets no line break added.
    text = static_cast<LPCWSTR>(source);
  }
  if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS) && text.find(L'%') != std::wstring::npos) {
    // Arguments are read only in array form, where the pointer passed as va_list* really points to
    // an array of strings. Without that flag args is null: %% and %n still expand, but a numbered
    // insert, as in the text of code 193, ends in ERROR_INVALID_PARAMETER.
    const LPCWSTR* args =
        (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? reinterpret_cast<const LPCWSTR*>(arguments) : nullptr;
    std::wstring expanded;
    if (!Expand(text, args, &expanded)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    text = std::move(expanded);
  }
  // Only the full mask is acted on; a smaller width changes nothing. This runs after expansion, so
  // breaks that came from %n or an argument are flattened too. Trailing breaks are dropped first,
  // or they would leave spaces at the end.
  if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK) {
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0) text.resize(text.size() - 2);
    for (size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;) text.replace(at, 2, L" ");
  }
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here size is a minimum, in characters: a 19-character text gets a block of 20 with size 0
    // and of 64 with size 64. buffer is really the address of the caller's pointer, and the caller
    // releases the block with LocalFree.
    const size_t chars = std::max<size_t>(text.size() + 1, size);
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_ZEROINIT, chars * sizeof(wchar_t)));
    if (!block) return 0;
    std::wmemcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPWSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // The terminating null needs room too: "Access is denied." with its line break is 19 characters,
  // so a size of 19 fails and 20 is enough.
  if (size <= text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}
