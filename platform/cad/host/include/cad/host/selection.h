#pragma once
// Selection on the database: the entities of the current drawing that a
// person picks at "Select objects: ", the filters of acedSSGet, and the
// per-drawing pick-first and previous sets.
#include <optional>
#include <string>
#include <vector>

#include "cad/adsdefs.h"
#include "cad/objectid.h"

namespace sb::cad::host {

class Document;

struct SelectionState {
  std::vector<AcDbObjectId> pickfirst;
  std::vector<AcDbObjectId> previous;
  std::vector<std::int64_t> sets;  // numbers of the sets handed out for this drawing
};

// Asks "Select objects: " until Enter; nullopt when cancelled. An empty
// result means nothing was selected.
std::optional<std::vector<AcDbObjectId>> PromptSelection(Document& doc, const resbuf* filter);
// The entity behind a handle text in the drawing (not erased), or null.
AcDbObjectId EntityByHandle(Document& doc, const std::wstring& handle_text);
// Whether the entity passes the filter chain.
bool PassesFilter(AcDbObjectId id, const resbuf* filter);
// Wild-card match as the host's filters do: * any run, ? one character,
// # a digit, @ a letter, "," separates alternatives; ignoring case.
bool WildMatch(const std::wstring& pattern, const std::wstring& text);

}  // namespace sb::cad::host
