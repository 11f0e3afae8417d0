// The shapes of a space: its entities read through the database and the
// tags they were read from, blocks built once and shared.
#include "cad/view/scene.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <set>

#include "cad/dbblock.h"
#include "cad/dbents.h"
#include "cad/dbsymtb.h"
#include "cad/dbtext.h"
#include "cad/dxf/source_records.h"
#include "base/text.h"
#include "dashes.h"
#include "shapes.h"

namespace sb::cad::view {

// An empty box has its low corner at plus infinity and its high one at minus infinity, so the
// first point added sets both corners without a special case.
void Box::Add(Point p) {
  x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
}

// An empty box must be skipped: its infinite corners, added as points, would stretch this box over
// the whole plane.
void Box::Add(const Box& b) {
  if (b.Empty()) return;
  Add(Point{b.x0, b.y0});
  Add(Point{b.x1, b.y1});
}

// The matrix product with o on the left, so order matters: a move by (5, 0) followed by a scaling
// by 2 has e = 10, the other way round e = 5.
Affine Affine::Then(const Affine& o) const {
  return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d, o.a * e + o.c * f + o.e,
          o.b * e + o.d * f + o.f};
}

// The square root of the area factor: scales of 2 and 8 give 4. The absolute value keeps mirrored
// placements positive.
double Affine::Scale() const { return std::sqrt(std::abs(a * d - b * c)); }

Box Shape::Extent() const {
  Box box;
  for (const Point& p : points) box.Add(p);
  if (kind == Kind::Text && !points.empty()) {
    // Roughly the lines' area: each letter about as wide as high.
    size_t longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.size());
    // For height 3, width factor 1 and two lines of at most 10 letters, w is 24 and h is 3 * (1 +
    // 5/3) = 8. The box then runs from 3 above the first baseline to 5 below it, before it is
    // turned by the angle.
    double w = height * width * 0.8 * static_cast<double>(longest);
    double h = height * (1 + 5.0 / 3.0 * (static_cast<double>(lines.size()) - 1));
    double ca = std::cos(angle), sa = std::sin(angle);
    Point o = points[0];
    double shift = align == 1 ? -w / 2 : align == 2 ? -w : 0;
    for (double u : {shift, shift + w})
      for (double v : {height, height - h}) box.Add(Point{o.x + ca * u - sa * v, o.y + sa * u + ca * v});
  }
  return box;
}

namespace {

struct LayerLook {
  Rgb colour = kForeground;
  float weight = 0;
  bool hidden = false;
  // Points into Context::linetypes, whose map entries keep their address, so it is valid as long
  // as the context.
  const Linetype* linetype = nullptr;  // null: continuous
};

// How an entity's lines are dashed: its linetype, resolved through its
// layer and the reference showing it, and its own scale of it. Resolved
// to the table's entry, so that the many entities drawn continuous cost
// nothing.
struct LineStyle {
  const Linetype* linetype = nullptr;  // null: continuous
  double scale = 1;
  // Gives the order and equality that the block cache needs for its key. Linetypes compare by
  // address, which works because each name has one entry in the table.
  auto operator<=>(const LineStyle&) const = default;
};

// The header may hold the number as a real or as an integer; a missing variable or any other kind
// gives the fallback.
double HeaderReal(const AcDbDatabase& db, const ACHAR* name, double fallback) {
  AcDbHeaderValue v;
  if (db.getHeaderVariable(name, v) != Acad::eOk) return fallback;
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return fallback;
}

// Keeps the x and y part of the 3D transform, where entry is [row][column] and the fourth column
// is the move. Anything along z is dropped.
Affine PlaceOf(const AcDbBlockReference& ref) {
  AcGeMatrix3d m = ref.blockTransform();
  return {m.entry[0][0], m.entry[1][0], m.entry[0][1], m.entry[1][1], m.entry[0][3], m.entry[1][3]};
}

}  // namespace

// What one full build reads and caches. The scene's items point at geometry owned by `blocks`, so
// a context may only be replaced together with all items, as BuildAll does.
struct Scene::Context {
  AcDbDatabase& db;
  std::map<AcDbObjectId, LayerLook> layers;
  std::map<std::wstring, Linetype> linetypes;
  bool linetypesRead = false;
  // The drawing's scale of every pattern, and the one new entities get.
  double ltscale = 1, celtscale = 1;
  // A block is built once for every reference style only when lines of it
  // take the reference's linetype; otherwise once, with no style.
  std::map<std::pair<AcDbObjectId, LineStyle>, std::unique_ptr<BlockGeometry>> blocks;
  // Blocks found to hold a line with a "by block" linetype. StyleOf adds to it while a block is
  // being built, and Block reads it once that build is done.
  std::set<AcDbObjectId> byBlockLinetypes;
  std::vector<AcDbObjectId> building;  // against a block that holds itself

  explicit Context(AcDbDatabase& database) : db(database) {
    ReadLayers();
    ltscale = HeaderReal(db, L"LTSCALE", 1);
    celtscale = HeaderReal(db, L"CELTSCALE", 1);
  }

  // The linetype table's records are kept as the file stated them.
  void ReadLinetypes() {
    for (const AcDbObjectId& id : db.objectIds()) {
      if (id.isErased() || id.objectClass() != AcDbOpaqueObject::desc()) continue;
      AcDbObject* obj = nullptr;
      if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
      auto* opaque = AcDbOpaqueObject::cast(obj);
      if (opaque->dxfClassName() == L"LTYPE") {
        auto records = sb::cad::dxf::SourceRecords(db, *opaque);
        std::wstring name;
        if (!records.empty())
          for (const sb::cad::dxf::Tag& t : records[0])
            if (t.code == 2) name = sb::FromUtf8(t.value);
        // Keys are in upper case and Named looks a name up as it is given, so callers must pass
        // upper case too.
        for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
        if (Linetype lt = LinetypeOf(records[0]); !name.empty() && !lt.Continuous()) linetypes[name] = std::move(lt);
      }
      (void)obj->close();
    }
  }

  // A named linetype of the table (null: continuous, or not in the table).
  // The table is read at the first name that is not continuous: finding it
  // walks every object of the drawing, which a drawing drawn all in
  // continuous lines never pays for.
  const Linetype* Named(const std::wstring& name) {
    if (name.empty() || name == L"CONTINUOUS") return nullptr;
    if (!linetypesRead) {
      // Set before the read and whatever it finds, so a drawing without usable linetypes is walked
      // only once.
      linetypesRead = true;
      ReadLinetypes();
    }
    auto it = linetypes.find(name);
    return it == linetypes.end() ? nullptr : &it->second;
  }

  LineStyle StyleOf(const Look& look, const LayerLook& layer, const LineStyle& outer, bool stated) {
    // An entity made since the drawing was read has the current scale.
    double own = stated ? look.linetypeScale : celtscale;
    if (look.linetype == L"BYBLOCK") {
      // Marks the innermost block being built as depending on its reference's style; for an entity
      // standing directly in the space there is no such block.
      if (!building.empty()) byBlockLinetypes.insert(building.back());
      // Scales multiply down the nesting: a line with scale 0.5 in a reference with scale 2 is
      // dashed at 1. Without an outer linetype the line is continuous.
      return outer.linetype ? LineStyle{outer.linetype, own * outer.scale} : LineStyle{};
    }
    const Linetype* linetype = look.linetype.empty() ? layer.linetype : Named(look.linetype);
    // A continuous line's scale changes nothing: one style for all of them.
    return linetype ? LineStyle{linetype, own} : LineStyle{};
  }

  // The entity's paths from `from` on, dashed by its style.
  void Dash(std::vector<Shape>& out, size_t from, const LineStyle& style) {
    if (!style.linetype) return;
    // The shapes are moved out first because Dashed appends its pieces to `out`, which could
    // reallocate under the shape it is still reading.
    std::vector<Shape> shapes(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(from)),
                              std::make_move_iterator(out.end()));
    out.resize(from);
    for (Shape& s : shapes) {
      if (s.kind == Shape::Kind::Path)
        Dashed(s, *style.linetype, ltscale * style.scale, out);
      else
        out.push_back(std::move(s));
    }
  }

  void ReadLayers() {
    layers.clear();
    AcDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
    for (const AcDbObjectId& id : table->recordIds()) {
      AcDbLayerTableRecord* rec = nullptr;
      if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
      LayerLook look;
      look.colour = ColourOfIndex(rec->colorIndex());
      look.hidden = rec->isOff() || rec->isFrozen();
      auto records = sb::cad::dxf::SourceRecords(db, *rec);
      if (!records.empty()) {
        Look stated = LookOf(records[0]);
        // A colour stated in the layer's own record goes before the one found by index.
        if (!stated.byLayer && !stated.byBlock) look.colour = stated.colour;
        // A negative weight on an entity means the layer's weight, but a layer has nothing further
        // to ask, so it becomes 0, the thinnest.
        look.weight = std::max(0.0f, stated.weight);
        look.linetype = Named(stated.linetype);
      }
      layers[id] = look;
      (void)rec->close();
    }
    (void)table->close();
  }

  // The entity's shapes in the coordinates of its owner, its look applied
  // (by-block ones keep the mark). False for an entity not shown.
  // `outer`: the style of the reference that shows it (a block's lines
  // "by block" take it).
  bool ShapesOf(AcDbEntity* ent, std::vector<Shape>& out, const BlockGeometry** block, std::vector<Affine>* places,
                Rgb* ownColour, bool inBlock, const LineStyle& outer = {}) {
    auto found = layers.find(ent->layerId());
    // A layer that isn't in the map gives the default look: foreground colour, thinnest line,
    // visible and continuous.
    LayerLook layer = found != layers.end() ? found->second : LayerLook{};
    if (layer.hidden) return false;
    auto records = sb::cad::dxf::SourceRecords(db, *ent);
    Look look = records.empty() ? Look{} : LookOf(records[0]);
    if (look.invisible) return false;
    Rgb colour = look.byLayer ? layer.colour : look.colour;
    float weight = look.weight < 0 ? layer.weight : look.weight;
    // An entity without source records counts as made since the drawing was read, so StyleOf gives
    // it CELTSCALE.
    LineStyle style = StyleOf(look, layer, outer, !records.empty());
    size_t first = out.size();
    std::wstring blockName;
    if (auto* ref = AcDbBlockReference::cast(ent)) {
      const BlockGeometry* geometry = Block(ref->blockTableRecord(), style);
      Affine place = PlaceOf(*ref);
      std::vector<Affine> all{place};
      if (auto* m = AcDbMInsertBlock::cast(ent)) {
        // The loop produces the plain placement again as row 0, column 0, so the list starts
        // empty. Spacings run along the turned axes: with a rotation of 90 degrees and a column
        // spacing of 10, column 1 lies at (0, 10) from the first.
        all.clear();
        double r = ref->rotation(), cr = std::cos(r), sr = std::sin(r);
        for (int row = 0; row < m->rows(); ++row)
          for (int col = 0; col < m->columns(); ++col) {
            Affine p = place;
            double dx = col * m->columnSpacing(), dy = row * m->rowSpacing();
            p.e += cr * dx - sr * dy;
            p.f += sr * dx + cr * dy;
            all.push_back(p);
          }
      }
      // A reference that is itself "by block" has no colour of its own to hand on, so the
      // foreground stands in until an outer reference settles it.
      Rgb shown = look.byBlock ? kForeground : colour;
      // Directly in the space, the geometry is handed out by pointer with its placements and not
      // copied, which is what lets many references share one block.
      if (block && !inBlock) {
        *block = geometry;
        *places = all;
        *ownColour = shown;
      } else if (geometry) {
        // Nested in a block: flattened into it.
        for (const Affine& p : all)
          for (const Shape& s : geometry->shapes) {
            Shape placed = Placed(s, p);
            // The colour is settled at the first reference outward that has one. If this one is
            // "by block" too, the mark stays on for the next level.
            if (placed.byBlock && !look.byBlock) placed.byBlock = false, placed.colour = shown;
            out.push_back(std::move(placed));
          }
        first = out.size();
      }
      for (const AcDbObjectId& aid : ref->attributeIds()) {
        AcDbAttribute* att = nullptr;
        if (ref->openAttribute(att, aid, AcDb::kForRead) != Acad::eOk) continue;
        if (!att->isErased() && !att->isInvisible()) {
          std::vector<Shape> own;
          // Attributes get the reference's style as their outer one, but are not put through its
          // placement: their positions are used as they stand.
          if (ShapesOf(att, own, nullptr, nullptr, nullptr, true, style)) {
            for (auto& s : own)
              if (s.byBlock) s.byBlock = look.byBlock, s.colour = shown;
            out.insert(out.end(), own.begin(), own.end());
          }
        }
        (void)att->close();
      }
      return true;
    }
    if (auto* text = AcDbText::cast(ent)) {
      std::wstring value;
      if (auto* def = AcDbAttributeDefinition::cast(ent)) {
        // Inside a block only a constant one shows (its value); on its own
        // its tag shows.
        if (inBlock && !def->isConstant()) return false;
        value = inBlock ? text->textStringConst() : def->tagConst();
      } else {
        value = text->textStringConst();
      }
      AcGePoint3d pos = text->position(), align = text->alignmentPoint();
      Shape s = PlacedText(value, {pos.x, pos.y}, {align.x, align.y}, text->height(), text->rotation(),
                           text->widthFactor(), text->horizontalMode(), text->verticalMode());
      s.lines = {value};
      out.push_back(std::move(s));
    } else if (auto* opaque = AcDbOpaqueEntity::cast(ent)) {
      std::string type(opaque->dxfClassName().begin(), opaque->dxfClassName().end());
      // Only the shapes TagShapes adds are dashed here. Those copied from a block below were
      // dashed when the block was built, and a second pass would cut the dashes up again.
      size_t tagged = out.size();
      TagShapes(type, records, out, blockName);
      Dash(out, tagged, style);
      if (!blockName.empty()) {
        AcDbBlockTable* table = nullptr;
        AcDbObjectId bid;
        if (db.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
          (void)table->getAt(blockName.c_str(), bid);
          (void)table->close();
        }
        if (const BlockGeometry* g = bid.isNull() ? nullptr : Block(bid, style))
          for (const Shape& s : g->shapes) {
            Shape copy = s;
            // The block's shapes are copied into the entity's own, so their "by block" colour is
            // settled now.
            if (copy.byBlock) copy.byBlock = false, copy.colour = colour;
            out.push_back(std::move(copy));
          }
        // Moves the start of the loop below past the copied shapes, which would otherwise lose
        // their own colours and weights to the entity's.
        first = out.size();
      }
    }
    for (size_t i = first; i < out.size(); ++i) {
      out[i].colour = colour;
      out[i].byBlock = look.byBlock;
      out[i].weight = weight;
    }
    return true;
  }

  const BlockGeometry* Block(AcDbObjectId id, const LineStyle& style) {
    // The plain build comes first because only building a block shows whether its lines depend on
    // the style. A block that does, shown in two dashed styles, ends up with three geometries: the
    // plain one and one for each style.
    const BlockGeometry* plain = Build(id, {});
    if (!byBlockLinetypes.count(id) || style == LineStyle{}) return plain;
    return Build(id, style);
  }

  const BlockGeometry* Build(AcDbObjectId id, const LineStyle& style) {
    if (auto it = blocks.find({id, style}); it != blocks.end()) return it->second.get();
    // The block is already being built further up, so it holds itself, directly or through
    // another. The null makes the caller leave this inner reference out and ends the recursion.
    if (std::find(building.begin(), building.end(), id) != building.end()) return nullptr;
    building.push_back(id);
    auto geometry = std::make_unique<BlockGeometry>();
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) {
      AcGePoint3d base = rec->origin();
      // Moves the base point to 0,0, where references expect it: with an origin of (10, 5), a
      // point at (12, 5) is stored as (2, 0).
      Affine toBase{1, 0, 0, 1, -base.x, -base.y};
      AcDbBlockTableRecordIterator* it = nullptr;
      if (rec->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
          AcDbEntity* ent = nullptr;
          if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
          std::vector<Shape> shapes;
          if (ShapesOf(ent, shapes, nullptr, nullptr, nullptr, true, style))
            for (auto& s : shapes) geometry->shapes.push_back(Placed(s, toBase));
          (void)ent->close();
        }
        delete it;
      }
      (void)rec->close();
    }
    for (const Shape& s : geometry->shapes) geometry->box.Add(s.Extent());
    building.pop_back();
    // Stored even when the record could not be opened, so an empty result isn't tried again. The
    // geometry sits behind a unique_ptr, and its address holds while the map grows.
    return (blocks[{id, style}] = std::move(geometry)).get();
  }
};

Scene::Scene(AcDbDatabase& db, AcDbObjectId space) : db_(db), space_(space) { BuildAll(); }
Scene::~Scene() = default;

std::uint64_t Scene::LayersVersion() const {
  // Layers and block definitions change what every reference shows.
  std::uint64_t v = 0;
  for (AcDbObjectId table : {db_.layerTableId(), db_.blockTableId()}) {
    AcDbSymbolTable* t = nullptr;
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, table, AcDb::kForRead) != Acad::eOk) continue;
    t = AcDbSymbolTable::cast(obj);
    if (t)
      for (const AcDbObjectId& id : t->recordIds()) {
        AcDbObject* rec = nullptr;
        if (acdbOpenAcDbObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
        // The + 1 makes a record that was never modified count as well: two records at 0 give 1 *
        // 31 + 1 = 32, so adding or removing one changes the result.
        v = v * 31 + rec->modificationCount() + 1;
        (void)rec->close();
      }
    (void)obj->close();
  }
  return v;
}

void Scene::BuildItem(AcDbObjectId id, Item& item) {
  // Starts from a blank item, since a rebuild must not keep old shapes, places or a block pointer.
  // If the entity then can't be opened, the item keeps its id and an empty box, which neither Pick
  // nor Within can hit.
  item = Item{};
  item.id = id;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return;
  std::uint64_t version = ent->modificationCount();
  if (auto* ref = AcDbBlockReference::cast(ent))
    for (const AcDbObjectId& aid : ref->attributeIds()) {
      AcDbObject* att = nullptr;
      if (acdbOpenAcDbObject(att, aid, AcDb::kForRead) != Acad::eOk) continue;
      // Refresh works out the same sum from the same counts. Change both together, or every
      // refresh would rebuild items that have not changed.
      version = version * 31 + att->modificationCount();
      (void)att->close();
    }
  item.version = version;
  context_->ShapesOf(ent, item.own, &item.block, &item.places, &item.colour, false);
  (void)ent->close();
  for (const Shape& s : item.own) item.box.Add(s.Extent());
  // Mapping the infinite corners of an empty box would give infinities or NaN, so such a block
  // adds nothing to the extent.
  if (item.block && !item.block->box.Empty())
    for (const Affine& p : item.places) {
      const Box& b = item.block->box;
      // All four corners are needed, as a turned placement can make any of them the outermost. The
      // result encloses the block but may be larger than its tightest box.
      for (Point c : {Point{b.x0, b.y0}, Point{b.x1, b.y0}, Point{b.x0, b.y1}, Point{b.x1, b.y1}})
        item.box.Add(p.Map(c));
    }
}

void Scene::BuildAll() {
  context_ = std::make_unique<Context>(db_);
  items_.clear();
  extents_ = Box{};
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, space_, AcDb::kForRead) == Acad::eOk) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (rec->newIterator(it) == Acad::eOk) {
      for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
      }
      delete it;
    }
    (void)rec->close();
    // Every entity gets an item, even one that shows nothing, because Refresh compares ids with
    // items by position.
    items_.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) BuildItem(ids[i], items_[i]);
  }
  for (const Item& item : items_) extents_.Add(item.box);
  dbVersion_ = db_.modificationCount();
  layersVersion_ = LayersVersion();
}

// Goes from the cheapest test to the dearest: the database's change count, then layers and block
// definitions, then the list of entities, then each entity's version. The first two kinds of
// difference after the change count lead to a full build, the last to single items.
bool Scene::Refresh() {
  if (db_.modificationCount() == dbVersion_) return false;
  if (LayersVersion() != layersVersion_) {
    BuildAll();
    return true;
  }
  // Entities added or erased: the list itself changed.
  std::vector<AcDbObjectId> ids;
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, space_, AcDb::kForRead) == Acad::eOk) {
    AcDbBlockTableRecordIterator* it = nullptr;
    if (rec->newIterator(it) == Acad::eOk) {
      for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
      }
      delete it;
    }
    (void)rec->close();
  }
  bool same = ids.size() == items_.size();
  // Compares order as well as membership, so entities that only changed places also lead to a full
  // build.
  for (size_t i = 0; same && i < ids.size(); ++i) same = ids[i] == items_[i].id;
  if (!same) {
    BuildAll();
    return true;
  }
  bool changed = false;
  for (Item& item : items_) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, item.id, AcDb::kForRead) != Acad::eOk) continue;
    std::uint64_t version = ent->modificationCount();
    if (auto* ref = AcDbBlockReference::cast(ent))
      for (const AcDbObjectId& aid : ref->attributeIds()) {
        AcDbObject* att = nullptr;
        if (acdbOpenAcDbObject(att, aid, AcDb::kForRead) != Acad::eOk) continue;
        version = version * 31 + att->modificationCount();
        (void)att->close();
      }
    (void)ent->close();
    if (version != item.version) {
      // The id is passed by value, so it survives BuildItem resetting the item it came from.
      BuildItem(item.id, item);
      changed = true;
    }
  }
  // A box can only grow, so an entity that moved inward or shrank needs the extents summed from
  // nothing.
  extents_ = Box{};
  for (const Item& item : items_) extents_.Add(item.box);
  // Taken over even when no item changed, so that a change elsewhere in the database is looked
  // into only once.
  dbVersion_ = db_.modificationCount();
  return changed;
}

namespace {

double SegmentDistance(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  // `len` is the squared length, so t is the share of the way from a to b. For p (5, 3) and a
  // segment from (0, 0) to (2, 0), 10 / 4 is clamped to 1 and the distance is taken to b. A
  // segment of no length counts as the point a.
  double t = len == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double ShapeDistance(const Shape& s, Point p) {
  // Text is hit anywhere in its rough box, so its distance is either 0 or infinite.
  if (s.kind == Shape::Kind::Text) return s.Extent().Contains(p) ? 0 : std::numeric_limits<double>::infinity();
  if (s.points.size() == 1) return std::hypot(p.x - s.points[0].x, p.y - s.points[0].y);
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < s.points.size(); ++i)
    best = std::min(best, SegmentDistance(p, s.points[i], s.points[i + 1]));
  if (s.closed && s.points.size() > 2) best = std::min(best, SegmentDistance(p, s.points.back(), s.points.front()));
  return best;
}

}  // namespace

AcDbObjectId Scene::Pick(Point p, double tolerance) const {
  AcDbObjectId best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const Item& item : items_) {
    // A cheap test that spares most far-off items the walk over their shapes; the box is widened
    // so that a point just outside an edge still counts.
    if (!item.box.Inflated(tolerance).Contains(p)) continue;
    double d = std::numeric_limits<double>::infinity();
    for (const Shape& s : item.own) d = std::min(d, ShapeDistance(s, p));
    if (item.block)
      for (const Affine& place : item.places) {
        // The point in the block's coordinates, the tolerance with it.
        double det = place.a * place.d - place.b * place.c;
        // A placement that flattens the block to a line or a point has no inverse, so it can't be
        // searched this way.
        if (det == 0) continue;
        double x = p.x - place.e, y = p.y - place.f;
        Point local{(place.d * x - place.c * y) / det, (-place.b * x + place.a * y) / det};
        double scale = place.Scale();
        // The distance found in the block is brought back to world units: 1.5 in a block shown at
        // scale 2 is 3. With uneven scales it is an approximation through the mean.
        for (const Shape& s : item.block->shapes) d = std::min(d, ShapeDistance(s, local) * scale);
      }
    // The strict comparison lets the earlier item win a tie, so among texts that overlap at the
    // point the first in the space's order is picked.
    if (d <= tolerance && d < bestDistance) {
      bestDistance = d;
      best = item.id;
    }
  }
  return best;
}

std::vector<AcDbObjectId> Scene::Within(const Box& box, bool crossing) const {
  std::vector<AcDbObjectId> ids;
  // Both tests go by the item's box, not its lines. The check for an empty box matters for the
  // window case: its reversed infinite corners would pass Inside for any box.
  for (const Item& item : items_)
    if (!item.box.Empty() && (crossing ? item.box.Intersects(box) : item.box.Inside(box))) ids.push_back(item.id);
  return ids;
}

}  // namespace sb::cad::view
