#pragma once
// Drawing writes of the import and the live link: one block reference, found
// by the handle text a worksheet row carries, gets attribute texts by tag and
// optionally a new insertion point, scale, rotation or layer. Every operation
// opens what it needs, changes it and closes it again before it returns; none
// shows anything, each answers whether it did its whole job.
#include <optional>
#include <string>
#include <vector>

#include "app/host/host_api.h"

// Opens the entity the handle text names in the working database. True when
// it is open in that mode; the caller closes it. False for a text that is no
// handle, a handle of no object, an erased object, a non-entity or a refused
// open (locked layer, already open for write).
[[nodiscard]] bool OpenEntityByHandle(const ACHAR* handle, AcDb::OpenMode mode, AcDbEntity*& entity);

// Sets the texts of the reference's attributes: text i goes to every
// attribute whose tag equals tag i ignoring case. A tag the list holds
// several times (a block whose definitions repeat a tag has a column for
// each) pairs its entries with the reference's attributes of that tag in
// their order: the first entry to the first attribute, and so on. True
// exactly when the number of matches equals the number of texts; lists of
// unequal length change nothing and give false.
[[nodiscard]] bool ApplyAttributeValues(const std::vector<std::wstring>& tags,
                                        const std::vector<std::wstring>& texts, const ACHAR* handle);

// One column of a row alone, as ApplyAttributeValues would apply it within
// its row: the column is number `occurrence` (from 0) of the row's
// `occurrences` columns of `tag`. True when exactly one attribute took it.
[[nodiscard]] bool ApplyAttributeColumn(const std::wstring& tag, std::size_t occurrence, std::size_t occurrences,
                                        const std::wstring& text, const ACHAR* handle);

// Each sets one property of the block reference and then re-places its
// attributes from their definitions. False for anything that is no block
// reference, or when the reference refuses the value (a zero scale factor).
[[nodiscard]] bool SetReferencePosition(const ACHAR* handle, const AcGePoint3d& point);
[[nodiscard]] bool SetReferenceScale(const ACHAR* handle, const AcGeScale3d& scale);
[[nodiscard]] bool SetReferenceRotation(double rotation, const ACHAR* handle);

// Moves any entity (with its attributes) to an existing, visible layer;
// false for a name that is no layer of the drawing.
[[nodiscard]] bool SetReferenceLayer(const ACHAR* handle, const ACHAR* layer);

// What one worksheet row asks of its reference: attribute texts by tag, and
// each property only when the row gave it.
struct ReferenceChanges {
  std::vector<std::wstring> tags, texts;
  std::optional<AcGePoint3d> position;
  std::optional<AcGeScale3d> scale;
  std::optional<std::wstring> layer;
  std::optional<double> rotation;  // radians
};

// ApplyAttributeValues, then SetReferencePosition, SetReferenceScale,
// SetReferenceLayer and SetReferenceRotation, each only for a value that is
// there, one after the other; their results are not kept. Answers whether
// the handle names a block reference of the drawing.
bool ApplyEachReferenceChange(const ACHAR* handle, const ReferenceChanges& changes);

// Leaves the drawing as ApplyEachReferenceChange leaves it, but opens the
// reference once and re-places its attributes once where it can. Answers as
// ApplyEachReferenceChange does.
bool ApplyReferenceChanges(const ACHAR* handle, const ReferenceChanges& changes);

// Re-places every attribute of the reference (open for read at least) from
// its definition under the reference's current transform, keeping the texts.
// An attribute without a definition stays as it is. A null reference shows
// the assertion box and gives false.
[[nodiscard]] bool RealignAttributes(AcDbBlockReference* pRef);

// The definition of the attribute's tag (ignoring case) in the reference's
// block, handed out open in that mode: the caller closes it. False when there
// is none; a null attribute or reference shows the assertion box.
[[nodiscard]] bool FindAttributeDefinition(AcDbAttribute* pAtt, AcDbBlockReference* pRef,
                                           AcDbAttributeDefinition*& definition, AcDb::OpenMode mode);
