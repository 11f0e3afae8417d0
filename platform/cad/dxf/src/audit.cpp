/*
 * Turns audit findings into text and looks for blocks that insert each other in a loop or that
 * insert a layout block. The nesting check numbers the block records that open, then records each
 * reference between them as an edge of a graph. A depth-first search of that graph yields the
 * cycles. Objects are opened for read only, and what is found is appended to the report's unfixed
 * list, so nothing in the drawing is repaired here.
 */
#include "cad/dxf/audit.h"

#include <algorithm>
#include <map>

#include "base/text.h"
#include "cad/dbblock.h"
#include "cad/dbents.h"
#include "cad/dbmain.h"

namespace sb::cad::dxf {

std::string AuditReport::Describe() const {
  std::string out;
  auto add = [&out](const AuditFinding& f, const char* state) {
    out += "E" + std::to_string(static_cast<int>(f.code));
    if (f.line) out += " line " + std::to_string(f.line);
    if (!f.line && f.offset) out += " byte " + std::to_string(f.offset);
    out += " (" + std::string(state) + "): " + f.message + "\n";
  };
  for (const AuditFinding& f : unfixed) add(f, "not fixed");
  for (const AuditFinding& f : fixed) add(f, "fixed");
  return out;
}

}  // namespace sb::cad::dxf

namespace sb::cad::dxf {
namespace {

// Gives "?" when the name cannot be read, so a message can still be built.
std::string NameOf(const AcDbBlockTableRecord& block) {
  const ACHAR* name = nullptr;
  return block.getName(name) == Acad::eOk && name ? sb::ToUtf8(name) : std::string("?");
}

// Blocks as nodes, "holds a reference of" as edges; the cycles are the
// strongly connected parts with more than one block, or one block that holds
// a reference of itself. Tarjan's walk, kept on a stack of its own: a
// drawing may nest blocks deeper than a thread's stack.
std::vector<std::vector<std::size_t>> Cycles(const std::vector<std::vector<std::size_t>>& edges) {
  const std::size_t n = edges.size(), unseen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> index(n, unseen), low(n, 0), stack;
  std::vector<bool> on_stack(n, false);
  std::vector<std::vector<std::size_t>> out;
  std::size_t next = 0;
  struct Frame {
    std::size_t node, edge;
  };
  for (std::size_t root = 0; root < n; ++root) {
    if (index[root] != unseen) continue;
    std::vector<Frame> walk{{root, 0}};
    index[root] = low[root] = next++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!walk.empty()) {
      // This reference is invalid once walk grows or shrinks. The push below is therefore the last
      // step before continue, and the node is copied out before the pop.
      Frame& f = walk.back();
      if (f.edge < edges[f.node].size()) {
        std::size_t to = edges[f.node][f.edge++];
        if (index[to] == unseen) {
          index[to] = low[to] = next++;
          stack.push_back(to);
          on_stack[to] = true;
          walk.push_back({to, 0});
        } else if (on_stack[to]) {
          // Only blocks still on the stack count: one already taken off belongs to a finished part
          // and must not lower this value.
          low[f.node] = std::min(low[f.node], index[to]);
        }
        continue;
      }
      const std::size_t node = f.node;
      walk.pop_back();
      // With edges 0 to 1, 1 to 2 and 2 to 0, low[2] becomes 0 and is handed back to 1 and then 0.
      // Only 0 keeps low equal to index, so all three come off the stack as one part.
      if (!walk.empty()) low[walk.back().node] = std::min(low[walk.back().node], low[node]);
      if (low[node] != index[node]) continue;
      std::vector<std::size_t> part;
      std::size_t m;
      do {
        m = stack.back();
        stack.pop_back();
        on_stack[m] = false;
        part.push_back(m);
      } while (m != node);
      const bool self = std::find(edges[node].begin(), edges[node].end(), node) != edges[node].end();
      if (part.size() > 1 || self) {
        // Popping gives the newest block first. Reversing puts the block the walk reached first at
        // the front, and the caller takes its line and name for the message.
        std::reverse(part.begin(), part.end());
        out.push_back(std::move(part));
      }
    }
  }
  return out;
}

}  // namespace

void AuditBlockNesting(const AcDbDatabase& db, const std::function<std::uint32_t(const AcDbObject&)>& line_of,
                       AuditReport& report) {
  struct Block {
    AcDbObjectId id;
    std::string name;
    bool layout = false;
  };
  std::vector<Block> blocks;
  std::map<AcDbObjectId, std::size_t> number;
  for (const AcDbObjectId& id : db.objectIds()) {
    if (id.isErased()) continue;
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* block = AcDbBlockTableRecord::cast(obj)) {
      // The number is the block's position in blocks, so it must be taken before the push.
      number[id] = blocks.size();
      blocks.push_back({id, NameOf(*block), block->isLayout()});
    }
    (void)obj->close();
  }
  std::vector<std::vector<std::size_t>> edges(blocks.size());
  std::vector<std::uint32_t> first_line(blocks.size(), 0);  // of a reference that makes the block nest
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blocks[b].id, AcDb::kForRead) != Acad::eOk) continue;
    for (const AcDbObjectId& eid : block->entityIds()) {
      if (eid.isErased()) continue;
      AcDbObject* obj = nullptr;
      if (acdbOpenAcDbObject(obj, eid, AcDb::kForRead) != Acad::eOk) continue;
      if (auto* ref = AcDbBlockReference::cast(obj)) {
        auto to = number.find(ref->blockTableRecord());
        // A reference to a layout block is reported on its own and adds no edge, so layout blocks
        // never appear in a reported cycle, even when one inserts itself.
        if (to != number.end() && blocks[to->second].layout) {
          report.unfixed.push_back({AuditCode::kLayoutBlockInserted, line_of(*obj),
                                    "reference " + eid.handle().asciiText() + " in " + blocks[b].name +
                                        " inserts the layout block " + blocks[to->second].name +
                                        (to->second == b ? " into itself" : "") + "; kept as it is"});
        } else if (to != number.end()) {
          edges[b].push_back(to->second);
          if (!first_line[b]) first_line[b] = line_of(*obj);
        }
      }
      (void)obj->close();
    }
    (void)block->close();
  }
  for (const std::vector<std::size_t>& cycle : Cycles(edges)) {
    std::string names;
    constexpr std::size_t kNamed = 8;
    for (std::size_t k = 0; k < cycle.size() && k < kNamed; ++k) names += blocks[cycle[k]].name + " -> ";
    // Three blocks read "A -> B -> C -> A", closing on the first name. Ten blocks show eight names
    // and then "... (10 blocks)".
    names += cycle.size() > kNamed ? "... (" + std::to_string(cycle.size()) + " blocks)" : blocks[cycle[0]].name;
    report.unfixed.push_back({AuditCode::kBlockCycle, first_line[cycle[0]],
                              cycle.size() == 1 ? "block " + blocks[cycle[0]].name + " inserts itself; kept as it is"
                                                : "blocks insert each other in a cycle, " + names +
                                                      "; kept as they are"});
  }
}

}  // namespace sb::cad::dxf
