// Message boxes: the headless sink records and answers (default button,
// scripted answers), the terminal sink prints and asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "win/msgbox_sink.h"

namespace {

using sb::win::HeadlessMessageBoxSink;
using sb::win::MessageBoxRecord;

// Routes MessageBoxW to a replaceable sink and checks what the sink records and which button it
// answers. SetMessageBoxSink returns the sink it replaces, so SetUp keeps that one and TearDown
// puts it back for later tests. The terminal sink is tested without MessageBoxW: a Terminal
// supplies its input and output streams, and Show is called on a hand-filled record.
class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = sb::win::SetMessageBoxSink(sink_); }
  void TearDown() override { sb::win::SetMessageBoxSink(previous_); }
  std::shared_ptr<HeadlessMessageBoxSink> sink_ = std::make_shared<HeadlessMessageBoxSink>();
  std::shared_ptr<sb::win::MessageBoxSink> previous_;
};

TEST_F(MessageBoxes, RecordsEverythingAndAnswersTheDefaultButton) {
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxW(owner, L"Text one", L"Caption", MB_OK | MB_ICONERROR), IDOK);
  // The default button counts by position: in Yes, No, Cancel the second is No.
  EXPECT_EQ(MessageBoxW(nullptr, L"Sure?", L"Q", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"Q", MB_YESNO | MB_DEFBUTTON3), IDYES);  // beyond the last: the first
  EXPECT_EQ(MessageBoxW(nullptr, L"x", nullptr, MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
  auto boxes = sink_->Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, L"Caption");
  EXPECT_EQ(boxes[0].text, L"Text one");
  // MB_ICONERROR and MB_ICONSTOP are two names for one value; the record keeps icon and button set
  // apart.
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(boxes[0].buttons, static_cast<UINT>(MB_OK));
  EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(boxes[1].buttons, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_EQ(boxes[1].answer, IDNO);
  EXPECT_EQ(boxes[3].caption, L"Error");  // Windows' caption when none is given
}

TEST_F(MessageBoxes, ScriptedAnswersInOrderAndOnlyWhenTheBoxOffersThem) {
  sink_->QueueAnswer(IDCANCEL);
  sink_->QueueAnswer(IDYES);  // the next box is OK-only: not used, dropped
  sink_->QueueAnswer(IDRETRY);
  // A box takes one queued answer whether or not it can use it: IDCANCEL goes here, IDYES is lost
  // on the OK box, and IDRETRY then beats the third box's default, Cancel.
  EXPECT_EQ(MessageBoxW(nullptr, L"a", L"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, L"b", L"c", MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, L"c", L"c", MB_RETRYCANCEL | MB_DEFBUTTON2), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, L"d", L"c", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);  // queue empty again
  EXPECT_EQ(MessageBoxW(nullptr, L"e", L"c", 0x0F), 0);  // no such button set
  // Five calls but four records: the box with an invalid button set returns 0 and is not recorded.
  EXPECT_EQ(sink_->Boxes().size(), 4u);
}

TEST_F(MessageBoxes, ABatchHostSeesEachBox) {
  std::string printed;
  auto printing = std::make_shared<HeadlessMessageBoxSink>([&](const MessageBoxRecord& box) {
    // Copies each wide character into one char, which only works for ASCII text like the one used
    // here.
    printed += "[" + std::string(box.caption.begin(), box.caption.end()) + "] " +
               std::string(box.text.begin(), box.text.end()) + "\n";
  });
  // The returned sink can be ignored, since previous_ already holds the one from before SetUp.
  sb::win::SetMessageBoxSink(printing);
  MessageBoxW(nullptr, L"Export finished", L"Sheetbond", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(printed, "[Sheetbond] Export finished\n");
}

// A pair of streams in place of a console: a temporary file holding the typed input, and a memory
// stream collecting the output. out_data and out_size are declared before out because
// open_memstream takes their addresses and member initialisers run in declaration order.
struct Terminal {
  FILE* in = std::tmpfile();
  char* out_data = nullptr;
  size_t out_size = 0;
  FILE* out = open_memstream(&out_data, &out_size);
  explicit Terminal(const std::string& input) {
    std::fwrite(input.data(), 1, input.size(), in);
    // Moves back to the start, and is also required between writing to and reading from the same
    // stream.
    std::rewind(in);
  }
  ~Terminal() {
    std::fclose(in);
    std::fclose(out);
    // The buffer belongs to the caller, but may be released only after fclose, which can still
    // write to it.
    std::free(out_data);
  }
  std::string Output() {
    // out_data and out_size are only current after a flush.
    std::fflush(out);
    return std::string(out_data, out_size);
  }
};

TEST(TerminalMessageBox, PrintsAndAsksWhenThereIsAChoice) {
  struct Case {
    std::string input;
    UINT type;
    int answer;
  } cases[] = {
      {"", MB_OK, IDOK},                              // nothing to ask
      {"n\n", MB_YESNO, IDNO},
      {"  YES \n", MB_YESNO, IDYES},
      {"\n", MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},   // empty line: the default
      {"maybe\nc\n", MB_YESNOCANCEL, IDCANCEL},       // asked again after a wrong answer
      {"", MB_YESNOCANCEL, IDCANCEL},                 // end of input: cancelled
      {"", MB_YESNO | MB_DEFBUTTON2, IDNO},           // end of input, no cancel: the default
  };
  for (const Case& c : cases) {
    Terminal t(c.input);
    sb::win::TerminalMessageBoxSink sink(t.in, t.out);
    MessageBoxRecord box;
    box.caption = L"Sheetbond";
    box.text = L"Overwrite?";
    box.type = c.type;
    EXPECT_EQ(sink.Show(box), c.answer) << c.input;
    // rfind from position 0 can match only at the very start, so a prompt may follow the text.
    EXPECT_EQ(t.Output().rfind("[Sheetbond] Overwrite?\n", 0), 0u) << t.Output();
  }
}

}  // namespace
