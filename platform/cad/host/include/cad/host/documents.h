#pragma once
// The open drawings and the document manager (acDocManager).
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/acdocman.h"
#include "cad/host/drawing.h"

namespace sb::cad::host {

class AppRecord;

struct LispDefinition {
  std::wstring name;  // as defined
  AppRecord* app = nullptr;
  int fcode = 0;
};

struct SentInput {
  std::wstring text;
  bool echo = true;
};

// Per-drawing selection state lives with the database layer (selection.cpp);
// the document keeps it behind this opaque holder.
struct SelectionState;

class Document : public AcApDocument {
 public:
  Document(std::unique_ptr<Drawing> drawing, std::filesystem::path file, std::wstring title);
  ~Document() override;

  const ACHAR* fileName() const override { return file_name_.c_str(); }
  const ACHAR* docTitle() const override { return title_.c_str(); }
  AcDbDatabase* database() const override { return drawing_->database(); }
  bool isQuiescent() const override;
  bool isModified() const override { return drawing_->IsModified(); }

  Drawing& drawing() { return *drawing_; }
  const std::filesystem::path& path() const { return path_; }
  void SetPath(const std::filesystem::path& file);
  bool titled() const { return !path_.empty(); }

  std::map<std::wstring, LispDefinition>& lisp() { return lisp_; }  // key: upper-case name
  std::deque<std::wstring>& queued_exprs() { return queued_exprs_; }
  std::deque<SentInput>& sent_input() { return sent_input_; }
  SelectionState& selection();

 private:
  std::unique_ptr<Drawing> drawing_;
  std::filesystem::path path_;
  std::wstring file_name_;
  std::wstring title_;
  std::map<std::wstring, LispDefinition> lisp_;
  std::deque<std::wstring> queued_exprs_;
  std::deque<SentInput> sent_input_;
  std::unique_ptr<SelectionState, void (*)(SelectionState*)> selection_;
};

class DocumentManager : public AcApDocManager {
 public:
  DocumentManager();
  ~DocumentManager() override;

  AcApDocument* curDocument() const override { return current_; }
  AcApDocument* mdiActiveDocument() const override { return current_; }
  int documentCount() const override { return static_cast<int>(docs_.size()); }
  AcApDocument* document(int i) const override;
  bool setCurDocument(AcApDocument* doc) override;
  bool activateDocument(AcApDocument* doc) override { return setCurDocument(doc); }
  void pushResourceHandle(HINSTANCE h) override;
  void popResourceHandle() override;
  HINSTANCE currentResourceHandle() const override;
  bool sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate, bool wrapUp,
                           bool echo) override;

  Document* current() const { return current_; }
  Document* Find(const AcApDocument* doc) const;
  Document* FindByPath(const std::filesystem::path& file) const;
  const std::vector<std::unique_ptr<Document>>& docs() const { return docs_; }

  // Opens a DXF file as a new document (made current; applications get
  // kLoadDwgMsg). Prints the reason and answers null when it cannot.
  Document* Open(const std::filesystem::path& file);
  // A new empty drawing "DrawingN.dxf".
  Document* New();
  // Closes it (applications get kUnloadDwgMsg). No question about changes:
  // the callers ask.
  void Close(Document* doc);
  // Saves to file (kSaveMsg first) in the drawing's own form or the one
  // given; prints the outcome. Answers success.
  bool Save(Document* doc, const std::filesystem::path& file, std::optional<FileFormat> format = std::nullopt);

  size_t resource_depth() const { return resources_.size(); }
  void RestoreResourceDepth(size_t depth);
  // Sent input of the current document that waits to run (deferred ones of
  // other documents wait for them to become current).
  Document* DocumentWithSentInput() const;

 private:
  std::vector<std::unique_ptr<Document>> docs_;
  Document* current_ = nullptr;
  std::vector<HINSTANCE> resources_;
  int untitled_counter_ = 0;
  Document* pending_activation_ = nullptr;
};

// Sets the database layer's working database (no-op without that layer).
void BindWorkingDatabase(AcDbDatabase* db);

}  // namespace sb::cad::host
