#include "cad/host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <utility>

#include "base/file_names.h"
#include "base/text.h"
#include "cad/adsdefs.h"
#include "cad/host/app_loader.h"
#include "cad/host/command_stack.h"
#include "cad/host/documents.h"
#include "cad/host/host_commands.h"
#include "cad/host/menus.h"
#include "cad/host/message_boxes.h"
#include "cad/host/message_pump.h"
#include "cad/host/selection_state.h"
#include "cad/host/var_context.h"
#include "cad/host/wide_format.h"

namespace sb::cad::host {

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = VFormatWide(format, args);
  va_end(args);
  return out;
}

Host& Host::Get() {
  // Lives to the end of the process: modules may call in late. Built in two
  // steps because registering the host's commands already asks for it.
  static Host* host = nullptr;
  if (!host) {
    // The pointer is stored before Init runs, so a nested Get() finds this object and does not
    // start a second one.
    host = new Host();
    host->Init();
  }
  return *host;
}

Host::Host() {
  sysvars_ = std::make_unique<SysVars>(HostVarContext());
  commands_ = std::make_unique<CommandStack>();
  apps_ = std::make_unique<AppLoader>();
  documents_ = std::make_unique<DocumentManager>();
  menus_ = std::make_unique<MenuManager>();
}

void Host::Init() {
  // Publishes the command stack under the name by which loaded modules look it up; commands_
  // remains the owner.
  apps_->registry().atPut(L"ACAD_REGISTERED_COMMANDS", commands_.get());
  RegisterHostCommands(*commands_);
  // The two conditions match the two kinds of work RunPendingWork takes up: input sent to a
  // drawing and queued LISP expressions.
  SetWorkProbe([] {
    Host& h = Host::Get();
    return h.documents().DocumentWithSentInput() != nullptr ||
           (h.documents().current() && !h.documents().current()->queued_exprs().empty());
  });
}

// The last source is the innermost script. sources_ must not be empty, which callers check first.
InputSource& Host::PrimaryInput() { return *sources_.back(); }

Input Host::ReadDialogInput(const std::wstring& prompt) {
  if (stopping_ || input_ended_ || sources_.empty()) return {Input::Kind::End, {}};
  for (;;) {
    Input in = PrimaryInput().Read(prompt, false);
    if (in.kind == Input::Kind::End && sources_.size() > 1) {
      sources_.pop_back();
      continue;
    }
    // Ctrl+D in a dialog closes the dialog, as Esc does.
    if (in.kind == Input::Kind::End && !PrimaryInput().EndsForGood()) return {Input::Kind::Cancel, {}};
    if (in.kind == Input::Kind::End) input_ended_ = true;
    return in;
  }
}

void Host::PushScript(std::unique_ptr<InputSource> script) { sources_.push_back(std::move(script)); }

void Host::SetInitGet(int bits, std::optional<KeywordList> keywords) {
  initget_bits_ = bits;
  initget_keywords_ = std::move(keywords);
}
int Host::TakeInitGetBits() { return std::exchange(initget_bits_, 0); }
std::optional<KeywordList> Host::TakeInitGetKeywords() {
  auto k = std::move(initget_keywords_);
  // Moving from an optional leaves it engaged, so without the reset the next input call would find
  // an empty keyword list instead of none.
  initget_keywords_.reset();
  return k;
}

// printed says that the message is already on the console. Input refused from a script stops the
// whole run, and the stderr line names the place in the script; once stopping_ is set, later
// refusals add no second line.
void Host::Refuse(const std::wstring& message, bool printed) {
  if (!printed) {
    console_.EnsureLineStart();
    console_.Print(message + L"\n");
  }
  if (!sources_.empty() && PrimaryInput().IsScript() && !stopping_) {
    stopping_ = true;
    std::fprintf(stderr, "sbcad: %s: refused input: %s\n", sb::ToUtf8(PrimaryInput().Position()).c_str(),
                 sb::ToUtf8(message).c_str());
  }
}

// Softer than Refuse: a batch run goes on but ends with exit code 1, and an interactive run
// ignores the call.
void Host::NoteFailure(const std::wstring& message) {
  if (!batch_) return;
  failed_ = true;
  // Inside a command of the script the line is named; a drawing of the
  // command line fails before the script is read.
  if (command_depth_ > 0 && !sources_.empty() && PrimaryInput().IsScript())
    std::fprintf(stderr, "sbcad: %s: %s\n", sb::ToUtf8(PrimaryInput().Position()).c_str(), sb::ToUtf8(message).c_str());
  else
    std::fprintf(stderr, "sbcad: %s\n", sb::ToUtf8(message).c_str());
}

// With front set, the text goes ahead of input already waiting, so a caller with several pieces
// has to queue them last one first.
void Host::QueueInput(const std::wstring& text, bool echo, bool front) {
  Queued q{text, echo};
  if (front)
    queued_.push_front(std::move(q));
  else
    queued_.push_back(std::move(q));
}

// "^C^CLINE;" queues two cancels and then the answer "LINE".
void Host::QueueMacro(const std::wstring& macro) {
  // Menu macro syntax: ^C cancels, ";" and space are Enter, "\" would pause
  // for the person (it simply ends an answer here).
  std::wstring cur;
  // Tells an empty answer from no answer: ";;" queues two empty ones, while a ^C with no text
  // before it queues just the cancel.
  bool any = false;
  auto flush = [&] {
    if (any) QueueInput(cur, true);
    cur.clear();
    any = false;
  };
  for (size_t i = 0; i < macro.size(); ++i) {
    wchar_t c = macro[i];
    if (c == L'^' && i + 1 < macro.size() && (macro[i + 1] == L'C' || macro[i + 1] == L'c')) {
      flush();
      Queued q{L"", false, true};
      queued_.push_back(q);
      ++i;
    } else if (c == L';' || c == L' ' || c == L'\\') {
      any = true;
      flush();
    } else {
      cur += c;
      any = true;
    }
  }
  // Text without a closing ";" or space is still queued as a complete answer.
  if (!cur.empty()) flush();
}

Answer Host::Ask(const std::wstring& prompt) {
  if (stopping_) return {Answer::Kind::End, {}};
  if (command_depth_ > 0 && TakeBreak()) return {Answer::Kind::Cancel, {}};
  bool echo_on = sysvars_->GetShort(L"CMDECHO", 1) != 0;
  // 1. the answers of an acedCommand in progress
  if (!arg_feeds_.empty()) {
    ArgFeed& feed = arg_feeds_.back();
    if (feed.next >= feed.args.size()) {
      feed.exhausted = true;
      return {Answer::Kind::Cancel, {}};
    }
    std::wstring text = feed.args[feed.next++];
    if (echo_on) console_.Print(prompt + text + L"\n");
    return {Answer::Kind::Text, text};
  }
  // 2. queued input (rest of a command line, macros, sent strings)
  if (!queued_.empty()) {
    Queued q = std::move(queued_.front());
    queued_.pop_front();
    if (q.cancel) return {Answer::Kind::Cancel, {}};
    if (q.echo)
      console_.Print(prompt + q.text + L"\n");
    return {Answer::Kind::Text, q.text, q.sent};
  }
  // 3. the person or the script
  if (input_ended_ || sources_.empty()) return {Answer::Kind::End, {}};
  prompting_ = command_depth_ > 0;
  for (;;) {
    Input in = PrimaryInput().Read(prompt, command_depth_ == 0);
    if (in.kind == Input::Kind::End && sources_.size() > 1) {
      sources_.pop_back();  // a SCRIPT ended: back to the source that started it
      continue;
    }
    prompting_ = false;
    switch (in.kind) {
      case Input::Kind::Text:
        return {Answer::Kind::Text, in.text};
      case Input::Kind::Cancel:
        return {Answer::Kind::Cancel, {}};
      case Input::Kind::End:
        if (PrimaryInput().EndsForGood()) input_ended_ = true;
        else end_typed_ = true;
        return {Answer::Kind::End, {}};
      case Input::Kind::Wake:
        return {Answer::Kind::Wake, {}};
    }
  }
}

void Host::RunPendingWork() {
  PumpMessages();
  Document* doc = documents_->current();
  // Expressions queued with ads_queueexpr run once the drawing is ready.
  while (doc && Idle() && !stopping_ && !doc->queued_exprs().empty()) {
    std::wstring expr = doc->queued_exprs().front();
    doc->queued_exprs().pop_front();
    EvalLisp(expr, false);
    doc = documents_->current();
  }
  // Input sent to a drawing runs when that drawing is current and idle.
  if (Document* target = documents_->DocumentWithSentInput(); target && Idle() && queued_.empty()) {
    if (target != documents_->current()) documents_->setCurDocument(target);
    for (auto& s : target->sent_input()) queued_.push_back(Queued{s.text, s.echo, false, true});
    target->sent_input().clear();
  }
}

void Host::ServeDelay() {
  while (delay_until_ && !stopping_) {
    auto now = std::chrono::steady_clock::now();
    if (now >= *delay_until_) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*delay_until_ - now);
    WaitForInputOrMessages(-1, std::min(left, std::chrono::milliseconds(50)));
    RunPendingWork();
    // Sent input runs during the pause, ahead of the script's next line.
    while (!queued_.empty() && !stopping_) {
      Answer a = Ask(L"Command: ");
      if (a.kind == Answer::Kind::Cancel) {
        console_.Print(L"*Cancel*\n");
        continue;
      }
      if (a.kind != Answer::Kind::Text) break;
      ExecuteCommandLine(a.text, !a.sent);
      RunPendingWork();
    }
  }
  delay_until_.reset();
}

int Host::Run(const HostOptions& options) {
  batch_ = options.script.has_value();
  if (options.script) {
    auto script = OpenScript(*options.script);
    if (!script) {
      std::fprintf(stderr, "sbcad: cannot read the script \"%s\": %s\n", options.script->c_str(),
                   sb::ToUtf8(script.message()).c_str());
      return 1;
    }
    sources_.push_back(std::move(*script));
    InstallBatchMessageBoxes();
  } else if (options.input) {
    sources_.push_back(options.input());
  } else if (isatty(0)) {
    sources_.push_back(TerminalInput());
  } else {
    sources_.push_back(StdinLines());
  }

  for (auto& file : options.drawings) documents_->Open(std::filesystem::path(file));
  if (documents_->documentCount() == 0) documents_->New();
  if (options.startup_lists) apps_->LoadStartupLists();
  // A module the command line asked for is as needed as its drawings: a batch
  // run without it ends with status 1, the reason printed already.
  for (auto& m : options.load)
    if (!apps_->Load(sb::WideFromPath(m), true)) NoteFailure(L"--load " + sb::WideFromPath(m) + L" failed");

  while (!quit_requested_ && !stopping_) {
    RunPendingWork();
    ServeDelay();
    if (quit_requested_ || stopping_) break;
    if (end_typed_) {
      if (EndAsked()) break;
      continue;
    }
    console_.EnsureLineStart();
    Answer a = Ask(L"Command: ");
    if (a.kind == Answer::Kind::Wake) continue;
    if (a.kind == Answer::Kind::End) {
      if (end_typed_) continue;
      break;
    }
    if (a.kind == Answer::Kind::Cancel) {
      console_.Print(L"*Cancel*\n");
      continue;
    }
    ExecuteCommandLine(a.text, !a.sent);
  }
  if (!quit_requested_) Shutdown(false);
  std::fflush(stdout);
  return stopping_ || failed_ ? 1 : 0;
}

bool Host::EndAsked() {
  end_typed_ = false;
  console_.EnsureLineStart();
  return Shutdown(true);
}

void Host::ExecuteCommandLine(const std::wstring& raw, bool person) {
  std::wstring line = raw;
  while (!line.empty() && (line.back() == L' ' || line.back() == L'\t')) line.pop_back();
  size_t start = line.find_first_not_of(L" \t");
  if (start == std::wstring::npos) {
    // Enter at "Command: " repeats the person's last command, as the host
    // does (never one a module sent).
    if (!last_command_.empty()) ExecuteResolved(last_command_);
    return;
  }
  line = line.substr(start);
  if (line[0] == L'(') {
    EvalLisp(line, true);
    return;
  }
  // At "Command: " a space ends an answer: the rest answers the prompts that
  // follow, as if typed one by one. Double quotes keep a path with spaces
  // together.
  std::vector<std::wstring> words;
  std::wstring cur;
  bool quoted = false, any = false;
  for (wchar_t c : line) {
    if (c == L'"') {
      quoted = !quoted;
      any = true;
    } else if ((c == L' ' || c == L'\t') && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  for (size_t i = words.size(); i-- > 1;) QueueInput(words[i], true, true);
  ExecuteResolved(words[0], person);
}

bool Host::ExecuteResolved(const std::wstring& typed, bool remember) {
  std::wstring name = typed;
  bool global = false, host_only = false;
  while (!name.empty() && (name[0] == L'_' || name[0] == L'.')) {
    (name[0] == L'_' ? global : host_only) = true;
    name.erase(0, 1);
  }
  if (name.empty()) {
    Refuse(Format(L"Unknown command \"%ls\".  Press F1 for help.", typed.c_str()));
    return false;
  }
  if (const CommandEntry* cmd = commands_->Find(name, global, host_only)) {
    if (remember) last_command_ = typed;
    RunCommandFunction(cmd->local, cmd->fn, false, L"");
    return true;
  }
  // A LISP function "C:NAME" of the drawing is the command NAME.
  if (!host_only) {
    if (Document* doc = documents_->current()) {
      std::wstring key = L"C:" + name;
      for (auto& c : key) c = std::towupper(c);
      if (doc->lisp().count(key)) {
        if (remember) last_command_ = typed;
        RunCommandFunction(name, nullptr, true, key);
        return true;
      }
    }
  }
  Refuse(Format(L"Unknown command \"%ls\".  Press F1 for help.", name.c_str()));
  return false;
}

bool Host::RunCommandByName(const std::wstring& name) { return ExecuteResolved(name); }

void Host::EnterCommand() {
  if (command_depth_++ > 0) return;
  Document* doc = documents_->current();
  progress_.Begin(doc ? doc->database() : nullptr);
}

void Host::LeaveCommand() {
  if (--command_depth_ > 0) return;
  break_requested_ = false;
  bool still_open = false;
  for (const auto& doc : documents_->docs()) still_open = still_open || doc->database() == progress_.database();
  progress_.End(still_open);
}

void Host::RunCommandFunction(const std::wstring& name, void (*fn)(), bool lisp_command,
                              const std::wstring& lisp_name) {
  size_t resource_depth = documents_->resource_depth();
  bool outer = command_depth_ == 0;
  if (outer) cancelled_ = false;
  EnterCommand();
  try {
    if (lisp_command)
      CallLispFunction(lisp_name, {}, false);
    else
      fn();
  } catch (const std::exception& e) {
    console_.EnsureLineStart();
    console_.Print(Format(L"Error in command %ls: %ls\n", name.c_str(), sb::FromUtf8(e.what()).c_str()));
  } catch (...) {
    console_.EnsureLineStart();
    console_.Print(Format(L"Error in command %ls: unexpected exception\n", name.c_str()));
  }
  LeaveCommand();
  if (documents_->resource_depth() != resource_depth) {
    console_.EnsureLineStart();
    console_.Print(Format(L"*Warning* command %ls ended with %d resource handle(s) %ls; restored.\n",
                          name.c_str(),
                          static_cast<int>(documents_->resource_depth() > resource_depth
                                               ? documents_->resource_depth() - resource_depth
                                               : resource_depth - documents_->resource_depth()),
                          documents_->resource_depth() > resource_depth ? L"still pushed"
                                                                         : L"popped too many"));
    documents_->RestoreResourceDepth(resource_depth);
  }
  if (outer && !sb::EqualsNoCase(name, L"SELECT"))
    if (Document* doc = documents_->current()) ClearPickFirst(doc->selection());
  if (outer && cancelled_) {
    console_.EnsureLineStart();
    console_.Print(L"*Cancel*\n");
    cancelled_ = false;
  }
  initget_bits_ = 0;
  initget_keywords_.reset();
}

int Host::RunCommandWithArgs(const std::vector<std::wstring>& args) {
  if (args.empty()) return RTERROR;
  std::wstring first = args[0];
  if (!first.empty() && first[0] == L'(') return RTERROR;
  ArgFeed feed;
  feed.args.assign(args.begin() + 1, args.end());
  arg_feeds_.push_back(std::move(feed));
  bool echo_on = sysvars_->GetShort(L"CMDECHO", 1) != 0;
  if (echo_on) {
    console_.EnsureLineStart();
    console_.Print(L"Command: " + first + L"\n");
  }
  bool saved_cancel = cancelled_;
  cancelled_ = false;
  bool found = ExecuteResolved(first, /*remember=*/false);
  ArgFeed done = std::move(arg_feeds_.back());
  arg_feeds_.pop_back();
  bool was_cancelled = cancelled_ || done.exhausted;
  cancelled_ = saved_cancel;
  if (!found) return RTERROR;
  return was_cancelled ? RTCAN : RTNORM;
}

bool Host::Shutdown(bool save_prompt) {
  // Unsaved changes: asked about interactively; a batch run discards them.
  for (auto& doc : documents_->docs()) {
    if (!doc->isModified()) continue;
    if (!save_prompt) {
      console_.EnsureLineStart();
      console_.Print(Format(L"Changes to \"%ls\" discarded (not saved).\n", doc->docTitle()));
      continue;
    }
    auto kw = KeywordList::Parse(L"Yes No Cancel");
    Answer a;
    for (;;) {
      a = Ask(Format(L"Save changes to %ls? [Yes/No/Cancel] <Yes>: ", doc->docTitle()));
      if (a.kind != Answer::Kind::Text) break;
      if (a.text.empty()) a.text = L"Yes";
      if (auto m = kw->Match(a.text)) {
        a.text = *m;
        break;
      }
      console_.Print(L"Invalid option keyword.\n");
    }
    if (a.kind != Answer::Kind::Text || a.text == L"Cancel") return false;
    if (a.text == L"Yes") {
      if (!doc->titled()) {
        Answer p = Ask(L"Save drawing as <" + std::wstring(doc->docTitle()) + L">: ");
        if (p.kind != Answer::Kind::Text) return false;
        std::wstring path = p.text.empty() ? doc->docTitle() : p.text;
        if (!documents_->Save(doc.get(), sb::PathFromWide(path))) return false;
      } else if (!documents_->Save(doc.get(), doc->path())) {
        return false;
      }
    }
  }
  apps_->Broadcast(AcRx::kPreQuitMsg);
  apps_->Broadcast(AcRx::kQuitMsg);
  while (documents_->documentCount() > 0) documents_->Close(documents_->docs().front().get());
  apps_->UnloadAll();
  quit_requested_ = true;
  return true;
}

}  // namespace sb::cad::host

AcEdCommandStack* acedRegCmdsPtr() { return &sb::cad::host::Host::Get().commands(); }
