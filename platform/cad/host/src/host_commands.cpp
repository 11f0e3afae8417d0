/*
 * Runs the host's built-in commands: free functions that ask for their input, act on the host's
 * variables, modules, menus or documents, and report on the console. RegisterHostCommands binds
 * them to their names. Questions go through PromptText and PromptKeyword, where an empty optional
 * means the prompt got no text (a cancel or the end of input) and an empty string means a bare
 * Enter. Loops that ask again after a refusal test stopping() first, so that a host on its way out
 * is not kept waiting for an answer.
 */
#include "cad/host/host_commands.h"

#include <algorithm>

#include "base/file_names.h"
#include "base/text.h"
#include "cad/host/app_loader.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/menus.h"

namespace sb::cad::host {

// EnsureLineStart comes first so that the text gets a line of its own even when something was
// printed without a newline before it.
void Say(const std::wstring& text) {
  Console& c = Host::Get().console();
  c.EnsureLineStart();
  c.Print(text + L"\n");
}

// Turns every answer that is not text into nullopt and records the cancel with the host, so
// callers just return and need not report it. Callers must test the optional before the string: a
// bare Enter arrives as an empty string, not as nullopt.
std::optional<std::wstring> PromptText(const std::wstring& prompt) {
  Answer a = Host::Get().Ask(prompt);
  if (a.kind != Answer::Kind::Text) {
    Host::Get().NoteCancel();
    return std::nullopt;
  }
  return a.text;
}

// Returns the keyword in its global spelling, whatever was typed, so callers compare against the
// literal from their list: with "Yes No Cancel", the answer "y" gives "Yes". The fallback is
// returned unchanged and so has to be spelled the same way.
std::optional<std::wstring> PromptKeyword(const std::wstring& prompt, const std::wstring& list,
                                          std::optional<std::wstring> fallback) {
  // The parse result is used without a test, so `list` must be well formed: at most 64 local words
  // and, if "_" is present, as many global words after it.
  auto keywords = KeywordList::Parse(list);
  for (;;) {
    auto a = PromptText(prompt);
    if (!a) return std::nullopt;
    // Enter takes the fallback; without one the same question is put again, with no message.
    if (a->empty()) {
      if (fallback) return fallback;
      continue;
    }
    if (auto m = keywords->Match(*a)) return m;
    Host::Get().Refuse(L"Invalid option keyword.");
    if (Host::Get().stopping()) return std::nullopt;
  }
}

namespace {

Host& H() { return Host::Get(); }

void CmdSetvar() {
  auto name = PromptText(L"Enter variable name or [?]: ");
  if (!name || name->empty()) return;
  SysVars& vars = H().sysvars();
  if (*name == L"?") {
    for (auto& spec : vars.specs()) {
      auto v = vars.Get(spec.name);
      // The strings behind these c_str() calls are temporaries that live until the end of the full
      // statement, so the pointers stay valid while Format and Say run.
      Say(Format(L"%-12ls %ls%ls", spec.name.c_str(), v ? SysVars::Format(*v).c_str() : L"",
                 spec.read_only ? L"  (read only)" : L""));
    }
    return;
  }
  const VarSpec* spec = vars.Find(*name);
  if (!spec) {
    H().Refuse(L"Unknown variable name.  Type SETVAR ? for a list of variables.");
    return;
  }
  auto current = vars.Get(spec->name);
  // A read-only variable is shown but never prompted for, so SETVAR leaves by this return without
  // reaching SetFromText.
  if (spec->read_only) {
    Say(Format(L"%ls = %ls (read only)", spec->name.c_str(), SysVars::Format(*current).c_str()));
    return;
  }
  // `current` was read before the loop, so each repeat after a refusal offers the same value.
  // Enter keeps it by returning without setting anything.
  for (;;) {
    auto value = PromptText(Format(L"Enter new value for %ls <%ls>: ", spec->name.c_str(),
                                   SysVars::Format(*current).c_str()));
    if (!value || value->empty()) return;
    switch (vars.SetFromText(spec->name, *value)) {
      case SetVarResult::Ok: return;
      case SetVarResult::WrongType:
        H().Refuse(spec->type == VarType::Short ? L"Requires an integer value." : L"Requires a real value.");
        break;
      case SetVarResult::OutOfRange:
        H().Refuse(Format(L"Value must be between %g and %g.", spec->min, spec->max));
        break;
      case SetVarResult::Refused:
        H().Refuse(Format(L"%ls cannot be set to %ls in this drawing.", spec->name.c_str(), value->c_str()));
        break;
      default:
        H().Refuse(L"Cannot set that variable.");
        break;
    }
    if (H().stopping()) return;
  }
}

void CmdAppload() {
  auto name = PromptText(L"Enter the application to load: ");
  if (!name || name->empty()) return;
  H().apps().Load(*name, true);
}

// No fallback is passed, so the option can only be "?", "Load" or "Unload", and the last branch
// needs no test of its own. The capitals allow "l" and "u" as short answers.
void CmdArx() {
  auto option = PromptKeyword(L"Enter an option [?/Load/Unload]: ", L"? Load Unload", std::nullopt);
  if (!option) return;
  if (*option == L"?") {
    if (H().apps().apps().empty()) Say(L"No applications loaded.");
    for (auto& a : H().apps().apps())
      Say(Format(L"%ls%ls", sb::WideFromPath(a->path).c_str(), a->locked ? L" (locked)" : L""));
  } else if (*option == L"Load") {
    if (auto name = PromptText(L"Enter the application to load: "); name && !name->empty())
      H().apps().Load(*name, true);
  } else if (auto name = PromptText(L"Enter the application to unload: "); name && !name->empty()) {
    H().apps().Unload(*name, false);
  }
}

void CmdScript() {
  auto name = PromptText(L"Enter script file name: ");
  if (!name || name->empty()) return;
  auto script = OpenScript(sb::ToUtf8(*name));
  if (!script) {
    H().Refuse(Format(L"Cannot open the script \"%ls\": %ls.", name->c_str(), script.message().c_str()));
    return;
  }
  // Ownership of the opened source passes to the host; this command reads none of its lines
  // itself.
  H().PushScript(std::move(*script));
}

void CmdMenuload() {
  auto name = PromptText(L"Enter name of menu file to load: ");
  if (!name || name->empty()) return;
  H().menus().Load(sb::PathFromWide(*name));
}

void CmdMenuunload() {
  auto name = PromptText(L"Enter the name of a menu group to unload: ");
  if (!name || name->empty()) return;
  if (H().menus().Unload(*name))
    Say(Format(L"Menu group \"%ls\" unloaded.", name->c_str()));
  else
    H().Refuse(Format(L"Menu group \"%ls\" is not loaded.", name->c_str()));
}

void CmdToolbar() {
  auto name = PromptText(L"Enter toolbar name or [ALL]: ");
  if (!name || name->empty()) return;
  // The name is compared directly rather than through a KeywordList, which would strip the
  // underscore, so the global form "_ALL" has to be listed here as well.
  bool all = sb::EqualsNoCase(*name, L"ALL") || sb::EqualsNoCase(*name, L"_ALL");
  Toolbar* bar = all ? nullptr : H().menus().FindToolbar(*name);
  // `bar` is null both for ALL and for a name that was not found; only the flag tells the two
  // apart. Past this check a null `bar` means ALL.
  if (!all && !bar) {
    H().Refuse(Format(L"Cannot find toolbar \"%ls\".", name->c_str()));
    return;
  }
  auto option = PromptKeyword(L"Enter an option [Show/Hide] <Show>: ", L"Show Hide _ Show Hide", L"Show");
  if (!option) return;
  bool show = *option == L"Show";
  // One step shared by both paths below, so a single toolbar and ALL change the flag and report it
  // in the same way.
  auto apply = [&](Toolbar& t) {
    t.visible = show;
    Say(Format(L"Toolbar \"%ls\" %ls.", PlainLabel(t.label).c_str(), show ? L"shown" : L"hidden"));
  };
  if (bar) {
    apply(*bar);
    return;
  }
  for (auto& g : const_cast<std::vector<MenuGroup>&>(H().menus().groups()))
    for (auto& t : g.toolbars) apply(t);
}

// Walks a menu depth first. A separator is tested before children, a submenu is marked with " >"
// and its items are indented four more spaces, and a plain item shows its macro after the label.
// The recursion ends at items that have no children.
void ListItems(const std::vector<MenuItem>& items, const std::wstring& indent) {
  for (auto& item : items) {
    if (item.separator) {
      Say(indent + L"----");
    } else if (!item.children.empty()) {
      Say(indent + PlainLabel(item.label) + L" >");
      ListItems(item.children, indent + L"    ");
    } else {
      Say(indent + PlainLabel(item.label) + L"    " + item.macro);
    }
  }
}

void CmdMenubar() {
  // Numbers the bar entries from 0 in the order the bar holds them.
  int i = 0;
  for (auto& entry : H().menus().bar()) {
    Say(Format(L"%d  %ls%ls", i++, PlainLabel(entry.label).c_str(),
               entry.group.empty() ? L"" : (L"  (" + entry.group + L"." + entry.alias + L")").c_str()));
    ListItems(H().menus().ItemsOf(entry), L"      ");
  }
  // Toolbars belong to the menu groups and not to the bar, so they are listed in a second pass,
  // hidden ones included.
  for (auto& g : H().menus().groups())
    for (auto& t : g.toolbars) {
      Say(Format(L"Toolbar %ls.%ls \"%ls\" (%ls)", g.name.c_str(), t.alias.c_str(),
                 PlainLabel(t.label).c_str(), t.visible ? L"shown" : L"hidden"));
      ListItems(t.buttons, L"      ");
    }
}

void CmdMenupick() {
  auto path = PromptText(L"Enter menu item or toolbar button (Menu/Item): ");
  if (!path || path->empty()) return;
  const MenuItem* item = H().menus().FindByLabel(*path);
  if (!item) {
    H().Refuse(Format(L"No menu item or toolbar button \"%ls\".", path->c_str()));
    return;
  }
  // Hands over the macro text through the host's queue; MENUPICK does not carry it out itself.
  H().QueueMacro(item->macro);
}

void CmdDelay() {
  for (;;) {
    auto text = PromptText(L"Enter delay time (in milliseconds): ");
    if (!text) return;
    wchar_t* end = nullptr;
    long ms = std::wcstol(text->c_str(), &end, 10);
    // The empty test is needed because wcstol reads "" as 0 with `end` at the terminator, which
    // would otherwise pass as a delay of 0. `*end == 0` turns down trailing text, so "250" is
    // taken and "250ms" is refused. A number too large for long comes back as LONG_MAX or LONG_MIN
    // and fails the range test.
    if (!text->empty() && *end == 0 && ms >= 0 && ms <= 32767) {
      // The deadline is on the steady clock, so a change of the system time does not stretch or
      // cut the pause.
      H().DelayUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
      return;
    }
    H().Refuse(L"Requires an integer between 0 and 32767.");
    if (H().stopping()) return;
  }
}

void CmdHelp() {
  Say(L"Commands (type a name at \"Command: \"; \"_NAME\" for the global name, \".NAME\" for the host's own):");
  auto all = H().commands().All();
  // Sorts a local list of pointers by local name, ignoring case; the order kept by the command
  // stack is not touched. A command without help text shows its group in brackets instead.
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return sb::CompareNoCase(a->local, b->local) < 0; });
  for (auto* c : all)
    Say(Format(L"  %-14ls %ls", c->local.c_str(),
               c->help.empty() ? (L"(" + c->group + L")").c_str() : c->help.c_str()));
}

// The argument is true when the primary input is not a script. Piped standard input counts as a
// script here too, since LineSource answers IsScript with true for both.
void CmdQuit() { H().Shutdown(!H().PrimaryInput().IsScript()); }

void CmdOpen() {
  auto name = PromptText(L"Enter name of drawing to open: ");
  if (!name || name->empty()) return;
  H().documents().Open(sb::PathFromWide(*name));
}

void CmdNew() { H().documents().New(); }

// Decides whether a close may go ahead: true lets CmdClose continue, false keeps the drawing open.
// An unmodified drawing passes without a question.
bool AskSaveChanges(Document* doc) {
  if (!doc->isModified()) return true;
  // A question here would take the script's next line as its answer and shift all that follows, so
  // the changes are dropped and a message says so.
  if (H().PrimaryInput().IsScript()) {
    Say(Format(L"Changes to \"%ls\" discarded (not saved).", doc->docTitle()));
    return true;
  }
  auto answer = PromptKeyword(Format(L"Save changes to %ls? [Yes/No/Cancel] <Yes>: ", doc->docTitle()),
                              L"Yes No Cancel", L"Yes");
  // A cancelled prompt counts the same as the keyword Cancel; neither may lose the drawing.
  if (!answer || *answer == L"Cancel") return false;
  if (*answer == L"No") return true;
  // The outcome of the save is the answer, so a drawing that could not be saved is not closed. An
  // untitled drawing uses its title as the file name.
  return H().documents().Save(doc, doc->titled() ? doc->path() : sb::PathFromWide(doc->docTitle()));
}

void CmdClose() {
  Document* doc = H().documents().current();
  if (!doc || !AskSaveChanges(doc)) return;
  H().documents().Close(doc);
  // Closing the last drawing starts a new one, so that the session goes on with a current
  // document.
  if (H().documents().documentCount() == 0) H().documents().New();
}

// Asks for the file; the keywords Ascii and Binary choose the form it is
// written in (the drawing's own by default) and ask again. A file whose
// name is a keyword ("b") is given with its extension.
void SaveAs() {
  Document* doc = H().documents().current();
  if (!doc) return;
  std::wstring current = doc->titled() ? sb::WideFromPath(doc->path()) : std::wstring(doc->docTitle());
  // Starts from the drawing's own form; a keyword answer changes it for this save and may be given
  // repeatedly, the last one winning.
  FileFormat format = doc->drawing().Format();
  auto forms = KeywordList::Parse(L"Ascii Binary");
  for (;;) {
    auto name = PromptText(Format(L"Save drawing as [Ascii/Binary] <%ls>: ", current.c_str()));
    if (!name) return;
    // Match returns nothing for an empty answer, so Enter falls through to the default name. "b"
    // selects binary, while "b.dxf" matches no keyword and is taken as a file name.
    if (auto form = forms->Match(*name)) {
      format = *form == L"Binary" ? FileFormat::kBinary : FileFormat::kAscii;
      Say(format == FileFormat::kBinary ? L"Saving as binary DXF." : L"Saving as ASCII DXF.");
      continue;
    }
    std::filesystem::path target = sb::PathFromWide(name->empty() ? current : *name);
    // Adds an extension only where there is none: "plan" becomes "plan.dxf", while "plan.dxb"
    // stays as typed.
    if (target.extension().empty()) target += ".dxf";
    H().documents().Save(doc, target, format);
    return;
  }
}

void CmdQsave() {
  Document* doc = H().documents().current();
  if (!doc) return;
  // Without a title there is no path to write to, so the first quick save asks for a name.
  if (!doc->titled()) {
    SaveAs();
    return;
  }
  H().documents().Save(doc, doc->path());
}

void CmdSave() { SaveAs(); }

}  // namespace

// Fills the stack with the handlers above; the third argument is the line HELP prints. The drawing
// commands are added to the same stack at the end.
void RegisterHostCommands(CommandStack& c) {
  c.AddHostCommand(L"SETVAR", CmdSetvar, L"shows or sets a system variable");
  c.AddHostCommand(L"APPLOAD", CmdAppload, L"loads an application module");
  c.AddHostCommand(L"ARX", CmdArx, L"lists, loads and unloads application modules");
  c.AddHostCommand(L"SCRIPT", CmdScript, L"runs a script file");
  c.AddHostCommand(L"MENULOAD", CmdMenuload, L"loads a customisation (menu) file");
  c.AddHostCommand(L"MENUUNLOAD", CmdMenuunload, L"unloads a menu group");
  c.AddHostCommand(L"-TOOLBAR", CmdToolbar, L"shows or hides a toolbar");
  c.AddHostCommand(L"MENUBAR", CmdMenubar, L"lists the menu bar, its menus and the toolbars");
  c.AddHostCommand(L"MENUPICK", CmdMenupick, L"runs a menu item or toolbar button by its label");
  c.AddHostCommand(L"DELAY", CmdDelay, L"pauses (milliseconds); timers and sent input run meanwhile");
  c.AddHostCommand(L"HELP", CmdHelp, L"lists the commands");
  c.AddHostCommand(L"QUIT", CmdQuit, L"closes every drawing and ends the session");
  c.AddHostCommand(L"OPEN", CmdOpen, L"opens a DXF drawing");
  c.AddHostCommand(L"NEW", CmdNew, L"starts a new drawing");
  c.AddHostCommand(L"CLOSE", CmdClose, L"closes the current drawing");
  c.AddHostCommand(L"QSAVE", CmdQsave, L"saves the current drawing under its name");
  c.AddHostCommand(L"SAVE", CmdSave, L"saves the current drawing under a name asked for");
  // Shares its handler with SAVE, as both ask for a file name.
  c.AddHostCommand(L"SAVEAS", CmdSave, L"saves the current drawing under a new name");
  RegisterDrawingCommands(c);
}

}  // namespace sb::cad::host
