#pragma once
// Which references of a block take part in an export: every reference the
// host lists for the block, narrowed by the layer filter and by the
// person's selection. Both filters are module-wide state of the main
// thread, kept from load to unload and never stored.
#include <string>
#include <string_view>
#include <vector>

#include "app/host/host_api.h"

// The references the person selected for the export, in selection order.
// Empty means no selection: the selection filter is off. SelectReferences
// adds to it; the export commands empty it when they start.
extern AcDbObjectIdArray SelectedReferenceIds;

struct LayerFilter {
  bool Enabled = false;              // the layer filter applies
  std::vector<std::wstring> Layers;  // the chosen layer names
};
// Set by the layer-filter dialog when it is confirmed; read by every export.
extern LayerFilter LayerFilterState;

// Takes the person's pick-first selection when there is one, else asks for
// a selection; block references only (multiple inserts included). Appends
// the selected ids to SelectedReferenceIds and returns how many; 0 when the
// person cancelled or selected nothing.
int SelectReferences();

// The references of the named block (found ignoring case) in the host's
// order, direct references only (wherever they sit, inside other blocks
// too), then without those the layer filter rejects (or that cannot be
// opened for the test) and, with a selection, without those not selected.
// Empty when the block table or the name cannot be found.
AcDbObjectIdArray CollectBlockReferences(std::wstring_view blockName);
