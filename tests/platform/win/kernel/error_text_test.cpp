// System message texts: Windows' wording, the trailing line break, the
// buffer rules and unknown codes.
#include <gtest/gtest.h>

#include "base/text.h"
#include "win/error_text.h"

namespace {

std::wstring Text(DWORD code, DWORD extra_flags = 0) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | extra_flags, nullptr, code, 0,
                           buffer, 512, nullptr);
  return n ? std::wstring(buffer, n) : L"<none " + std::to_wstring(GetLastError()) + L">";
}

TEST(ErrorText, WindowsWordingWithItsLineBreak) {
  struct Case {
    DWORD code;
    const wchar_t* text;
  } cases[] = {
      {0x80004003, L"Invalid pointer\r\n"},
      {0x80004002, L"No such interface supported\r\n"},
      {0x80004005, L"Unspecified error\r\n"},
      {0x80070057, L"The parameter is incorrect.\r\n"},  // E_INVALIDARG reads as its Win32 code
      {0x8007000E, L"Not enough memory resources are available to complete this operation.\r\n"},
      {0x80020009, L"Exception occurred.\r\n"},
      {0x80020003, L"Member not found.\r\n"},
      {0x80020005, L"Type mismatch.\r\n"},
      {0x80020004, L"Parameter not found.\r\n"},
      {0x8002000E, L"Invalid number of parameters.\r\n"},
      {0x800401E3, L"Operation unavailable\r\n"},
      {0x80040154, L"Class not registered\r\n"},
      {0x800401F3, L"Invalid class string\r\n"},
      {0x80080005, L"Server execution failed\r\n"},
      {0x80010001, L"Call was rejected by callee.\r\n"},
      {0x80010108, L"The object invoked has disconnected from its clients.\r\n"},
      {0x800706BA, L"The RPC server is unavailable.\r\n"},
      {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
      {ERROR_BAD_EXE_FORMAT, L"%1 is not a valid Win32 application.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.code), c.text) << std::hex << c.code;
}

TEST(ErrorText, UnknownCodesAndShortBuffers) {
  EXPECT_EQ(Text(0x8123ABCD), L"<none 317>");
  EXPECT_EQ(Text(0x80071234), L"<none 317>");
  wchar_t small[8];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0x80004003, 0, small, 8,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0x80004003, 0x0407,
                           small, 8, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), 1815u);
}

TEST(ErrorText, AllocatedBufferWidthAndInserts) {
  LPWSTR text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, 0x80020009, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text, n), L"Exception occurred.\r\n");
  EXPECT_EQ(LocalFree(text), nullptr);

  EXPECT_EQ(Text(0x80020009, FORMAT_MESSAGE_MAX_WIDTH_MASK), L"Exception occurred.");

  const wchar_t* args[] = {L"sbond17.arx"};
  wchar_t buffer[128];
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, ERROR_BAD_EXE_FORMAT, 0,
                     buffer, 128, reinterpret_cast<va_list*>(args));
  EXPECT_EQ(std::wstring(buffer, n), L"sbond17.arx is not a valid Win32 application.\r\n");
  // An insert without arguments cannot be filled.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_BAD_EXE_FORMAT, 0, buffer, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
