#pragma once
// The per-drawing selection state (pick-first set, previous set, sets handed
// out by acedSSGet) is defined by the selection code; documents only own it.
namespace cadhost {
struct SelectionState;
SelectionState* NewSelectionState();
void FreeSelectionState(SelectionState* state);
}  // namespace cadhost
