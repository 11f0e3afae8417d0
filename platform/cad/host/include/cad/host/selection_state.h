#pragma once
// The per-drawing selection state (pick-first set, previous set, sets handed
// out by acedSSGet) is defined by the selection code; documents only own it.
namespace sb::cad::host {
struct SelectionState;
SelectionState* NewSelectionState();
void FreeSelectionState(SelectionState* state);
// The pick-first selection lasts until a command other than SELECT ends, as
// the host drops its grips then.
void ClearPickFirst(SelectionState& state);
}  // namespace sb::cad::host
