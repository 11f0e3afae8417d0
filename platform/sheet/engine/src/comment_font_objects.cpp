// Comment and Font.
#include <new>

#include "objects.h"

namespace sb::sheet::engine {

namespace {

// Keeps the sheet and the cell rather than the comment's text, so each call works on what the
// sheet holds at that moment.
class CommentObject final : public ChildObject {
 public:
  CommentObject(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, CellRef cell)
      : ChildObject(app), sheet_(std::move(sheet)), cell_(cell) {}

 protected:
  // Text(Text, Start, Overwrite): all left out reads the text (comment.h
  // has the editing rules); the result is the comment's text afterwards.
  HRESULT Member(DISPID id, Call& call) override {
    // Text is answered as a method call only; a plain property read or write is reported as an
    // unknown member.
    if (id != dispid::kText || !call.method()) return DISP_E_MEMBERNOTFOUND;
    CommentTextArguments args;
    if (HRESULT hr = ReadCommentTextArguments(call, &args); FAILED(hr)) return hr;
    // Arguments left out stay unset in `args`, so the sheet can tell an omitted text from an empty
    // one.
    auto result = sheet_->EditCommentText(cell_, args.text, args.start, args.overwrite);
    if (!result) return call.Refuse(Refusal(L"run the Text method of the Comment", result.status()));
    return call.ReturnText(*result);
  }

 private:
  // Shared ownership keeps the sheet object alive for as long as a script holds this wrapper.
  std::shared_ptr<Worksheet> sheet_;
  CellRef cell_;
};

// Stands for the font of a whole range. Bold can be set but not read.
class FontObject final : public ChildObject {
 public:
  FontObject(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range)
      : ChildObject(app), sheet_(std::move(sheet)), range_(range) {}

 protected:
  HRESULT Member(DISPID id, Call& call) override {
    if (id != dispid::kBold || !call.put()) return DISP_E_MEMBERNOTFOUND;
    // Has to precede PutBool, which takes the new value from the first raw argument without
    // checking that it is one.
    if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
    bool bold = false;
    if (HRESULT hr = call.PutBool(&bold); FAILED(hr)) return hr;
    if (Status s = sheet_->SetBold(range_, bold); !s)
      return call.Refuse(Refusal(L"set the Bold property of the Font", s));
    return S_OK;
  }

 private:
  std::shared_ptr<Worksheet> sheet_;
  RangeRef range_;
};

}  // namespace

IDispatch* NewComment(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, CellRef cell) {
  // With nothrow, running out of memory gives null instead of an exception.
  return new (std::nothrow) CommentObject(app, std::move(sheet), cell);
}

IDispatch* NewFont(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range) {
  return new (std::nothrow) FontObject(app, std::move(sheet), range);
}

}  // namespace sb::sheet::engine
