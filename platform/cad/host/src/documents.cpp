/*
 * Owns the open drawings and decides which one is current. Opening, creating and closing all go
 * through setCurDocument, which moves the current pointer and the working database together, so
 * applications that receive a broadcast see the drawing it concerns. Save makes its document
 * current just for the save message and then goes back. Documents are looked up by address or by
 * normalized path, and input sent to a document waits in its own queue until the host collects it.
 * The manager also keeps the stack of resource handles that applications push and pop.
 */
#include "cad/host/documents.h"

#include <algorithm>

#include "base/file_names.h"
#include "base/text.h"
#include "cad/host/app_loader.h"
#include "cad/host/host.h"
#include "cad/host/selection_state.h"

namespace sb::cad::host {
namespace {

void Say(const std::wstring& text) {
  Console& c = Host::Get().console();
  c.EnsureLineStart();
  c.Print(text + L"\n");
}

// A drawing that was asked for and could not be opened or saved.
void SayFailed(const std::wstring& text) {
  Say(text);
  Host::Get().NoteFailure(text);
}

// Gives paths one form, so that FindByPath can compare them with ==. Each step has a fallback,
// because a path that cannot be resolved must still yield something to compare and to report.
std::filesystem::path Normal(const std::filesystem::path& p) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(p, ec);
  if (ec) return p;
  auto canon = std::filesystem::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : canon;
}

}  // namespace

Document::Document(std::unique_ptr<Drawing> drawing, std::filesystem::path file, std::wstring title)
    : drawing_(std::move(drawing)), selection_(NewSelectionState(), FreeSelectionState) {
  title_ = std::move(title);
  SetPath(file);
}

Document::~Document() = default;

void Document::SetPath(const std::filesystem::path& file) {
  path_ = file;
  file_name_ = sb::WideFromPath(file);
  // An untitled drawing has an empty path and keeps the title passed to the constructor, such as
  // "Drawing1.dxf".
  if (!file.empty()) title_ = sb::WideFromPath(file.filename());
}

// Commands run on the current document, so any other document is reported as quiescent and only
// the current one depends on the host being idle.
bool Document::isQuiescent() const {
  Host& host = Host::Get();
  if (host.documents().current() != this) return true;
  return host.Idle();
}

SelectionState& Document::selection() { return *selection_; }

DocumentManager::DocumentManager() = default;
DocumentManager::~DocumentManager() = default;

AcApDocument* DocumentManager::document(int i) const {
  return i >= 0 && i < documentCount() ? docs_[static_cast<size_t>(i)].get() : nullptr;
}

// Compares addresses without dereferencing doc, so null or a pointer to a document closed
// meanwhile can be passed in.
Document* DocumentManager::Find(const AcApDocument* doc) const {
  for (auto& d : docs_)
    if (d.get() == doc) return d.get();
  return nullptr;
}

Document* DocumentManager::FindByPath(const std::filesystem::path& file) const {
  auto n = Normal(file);
  for (auto& d : docs_)
    if (d->titled() && d->path() == n) return d.get();
  return nullptr;
}

bool DocumentManager::setCurDocument(AcApDocument* doc) {
  Document* d = Find(doc);
  if (!d) return false;
  current_ = d;
  // The working database has to follow the current document, or code that uses it would act on
  // another drawing.
  BindWorkingDatabase(d->database());
  return true;
}

void DocumentManager::pushResourceHandle(HINSTANCE h) { resources_.push_back(h); }

void DocumentManager::popResourceHandle() {
  if (resources_.empty()) {
    Say(L"*Warning* popResourceHandle without a matching pushResourceHandle; ignored.");
    return;
  }
  resources_.pop_back();
}

HINSTANCE DocumentManager::currentResourceHandle() const {
  return resources_.empty() ? nullptr : resources_.back();
}

// Brings the stack back to a known depth after pushes and pops that did not balance. Handles
// popped below that depth are lost, so null entries take their place.
void DocumentManager::RestoreResourceDepth(size_t depth) {
  while (resources_.size() > depth) resources_.pop_back();
  while (resources_.size() < depth) resources_.push_back(nullptr);
}

bool DocumentManager::sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate,
                                          bool wrapUp, bool echo) {
  Document* d = Find(doc);
  if (!d || !text || !*text) return false;
  std::wstring t = text, piece;
  bool any = false;
  for (wchar_t c : t) {
    // Each line end closes one piece, even an empty one, which stands for a bare Enter. "LIST\n\n"
    // queues "LIST" and then "".
    if (c == L'\n' || c == L'\r') {
      d->sent_input().push_back({piece, echo});
      piece.clear();
      any = false;
    } else {
      piece += c;
      any = true;
    }
  }
  // Text after the last line end is queued as a piece of its own.
  if (any) d->sent_input().push_back({piece, echo});
  if (activate || wrapUp) pending_activation_ = d;
  return true;
}

Document* DocumentManager::DocumentWithSentInput() const {
  if (current_ && !current_->sent_input().empty()) return current_;
  // Find runs before the dereference, since the pending document may have been closed.
  if (pending_activation_ && Find(pending_activation_) && !pending_activation_->sent_input().empty())
    return pending_activation_;
  return nullptr;
}

Document* DocumentManager::Open(const std::filesystem::path& file) {
  if (Document* open = FindByPath(file)) {
    Say(Format(L"\"%ls\" is open already; it is now the current drawing.", open->fileName()));
    setCurDocument(open);
    return open;
  }
  // Checked before the file is read, so a refusal costs nothing and leaves the current drawing as
  // it was.
  if (!docs_.empty() && Host::Get().apps().AnyNotMdiAware()) {
    SayFailed(L"A loaded application works with one drawing only; close the drawing first.");
    return nullptr;
  }
  auto result = ReadDrawing(file);
  if (!result) {
    SayFailed(Format(L"Cannot open \"%ls\": %ls", sb::WideFromPath(file).c_str(), result.message().c_str()));
    return nullptr;
  }
  if (!result->notes.empty())
    Say(Format(L"Audit of \"%ls\":\n%ls", sb::WideFromPath(file).c_str(), result->notes.c_str()));
  auto doc = std::make_unique<Document>(std::move(result->drawing), Normal(file), L"");
  // docs_ holds unique_ptrs, so this address stays valid when the vector grows.
  Document* d = doc.get();
  docs_.push_back(std::move(doc));
  setCurDocument(d);
  Host::Get().apps().Broadcast(AcRx::kLoadDwgMsg);
  return d;
}

Document* DocumentManager::New() {
  auto doc = std::make_unique<Document>(NewDrawing(), std::filesystem::path(),
                                        Format(L"Drawing%d.dxf", ++untitled_counter_));
  Document* d = doc.get();
  docs_.push_back(std::move(doc));
  setCurDocument(d);
  Host::Get().apps().Broadcast(AcRx::kLoadDwgMsg);
  return d;
}

void DocumentManager::Close(Document* doc) {
  if (!Find(doc)) return;
  // Null when the current drawing is the one being closed; otherwise it is the drawing to return
  // to.
  Document* previous = current_ == doc ? nullptr : current_;
  setCurDocument(doc);
  // Sent while the document is still in the list and current, so applications can clean up their
  // data in it.
  Host::Get().apps().Broadcast(AcRx::kUnloadDwgMsg);
  if (pending_activation_ == doc) pending_activation_ = nullptr;
  docs_.erase(std::find_if(docs_.begin(), docs_.end(), [&](auto& d) { return d.get() == doc; }));
  // current_ still points at the destroyed document, so it is cleared before a successor is
  // chosen: the previous drawing, else the last in the list, else none.
  current_ = nullptr;
  if (previous)
    setCurDocument(previous);
  else if (!docs_.empty())
    setCurDocument(docs_.back().get());
  else
    BindWorkingDatabase(nullptr);
}

bool DocumentManager::Save(Document* doc, const std::filesystem::path& file, std::optional<FileFormat> format) {
  Document* previous = current_;
  setCurDocument(doc);
  Host::Get().apps().Broadcast(AcRx::kSaveMsg);
  // A handler of the save message may have closed the previous document, hence the lookup.
  if (previous && Find(previous)) setCurDocument(previous);
  std::filesystem::path target = Normal(file);
  if (sb::Status saved = doc->drawing().Save(target, format.value_or(doc->drawing().Format())); !saved) {
    SayFailed(Format(L"Cannot save \"%ls\": %ls", sb::WideFromPath(target).c_str(), saved.message().c_str()));
    return false;
  }
  // The path and title change only after a successful write; a failed save keeps the old ones.
  doc->SetPath(target);
  Say(Format(L"Saved \"%ls\".", sb::WideFromPath(target).c_str()));
  return true;
}

}  // namespace sb::cad::host

// Gives applications the same manager the host uses, so both share one current document.
AcApDocManager* acDocManagerPtr() { return &sb::cad::host::Host::Get().documents(); }
