/*
 * Splits formula text into tokens, and uses them to shift relative references and to find the
 * operands of arithmetic. TokenizeFormula tries ReferenceEnd wherever a reference could start, and
 * a reference token records both its own start and the start of its cells after a sheet prefix.
 * MoveFormula parses the cells again from that second position, while ArithmeticOperands judges a
 * token by its neighbours. Tokens hold byte offsets and no text, so they must be used with the
 * string they came from.
 */
#include "sheet/model/formula_text.h"

#include <optional>

#include "base/sheet_grid.h"
#include "sheet/model/cell_ref.h"

namespace sb::sheet {

namespace {

bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up belong to UTF-8 sequences; counting them as word characters keeps a name with
// non-ASCII letters in one token.
bool WordChar(char c) {
  return Letter(c) || Digit(c) || c == '_' || c == '.' || c == '\\' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One side of a reference: a cell ("$A1"), a column ("A") or a row ("$3").
struct Part {
  bool has_column = false, has_row = false;
  bool fixed_column = false, fixed_row = false;
  std::int32_t column = 0, row = 0;
};

// Moves `i` only on success, so a caller can try a part and fall back to another reading from the
// same place.
std::optional<Part> ReadPart(std::string_view s, std::size_t& i) {
  Part p;
  std::size_t at = i;
  // The '$' belongs to the column only when a letter follows; in "$3" it is left for the row test
  // below.
  if (at < s.size() && s[at] == '$' && at + 1 < s.size() && Letter(s[at + 1])) p.fixed_column = true, ++at;
  std::size_t letters = 0;
  std::int64_t column = 0;
  while (at < s.size() && Letter(s[at]) && letters < 4) {
    // Setting bit 0x20 lowers an ASCII letter, so "ab" and "AB" both give 1 * 26 + 2 = 28.
    column = column * 26 + ((s[at] | 0x20) - 'a' + 1);
    ++at, ++letters;
  }
  // The loop takes at most four letters, enough to tell that there are too many without the column
  // overflowing; the row's digits are bounded likewise at eight.
  if (letters > 3 || (at < s.size() && Letter(s[at])) || column > kMaxColumns) return std::nullopt;
  p.has_column = letters > 0;
  p.column = static_cast<std::int32_t>(column);
  if (at < s.size() && s[at] == '$' && at + 1 < s.size() && Digit(s[at + 1])) p.fixed_row = true, ++at;
  std::size_t digits = 0;
  std::int64_t row = 0;
  while (at < s.size() && Digit(s[at]) && digits < 8) row = row * 10 + (s[at] - '0'), ++at, ++digits;
  if (digits > 7 || row > kMaxRows || (digits > 0 && row == 0)) return std::nullopt;
  p.has_row = digits > 0;
  p.row = static_cast<std::int32_t>(row);
  if (!p.has_column && !p.has_row) return std::nullopt;
  if (p.fixed_column && !p.has_column) return std::nullopt;
  i = at;
  return p;
}

// The end of a reference starting at `i` ("A1", "A1:B2", "A:C", "1:3"), or
// `i` when none starts there.
std::size_t ReferenceEnd(std::string_view s, std::size_t i, std::vector<Part>* parts = nullptr) {
  std::size_t at = i;
  auto a = ReadPart(s, at);
  if (!a) return i;
  std::size_t end = at;
  std::optional<Part> b;
  if (at < s.size() && s[at] == ':') {
    std::size_t next = at + 1;
    b = ReadPart(s, next);
    // Both sides must have the same shape. In "A1:B" the second side has no row, so the reference
    // ends after A1 and the colon becomes a token of its own.
    if (b && b->has_column == a->has_column && b->has_row == a->has_row) end = next;
    else b.reset();
  }
  const bool cell = a->has_column && a->has_row;
  if (!cell && !b) return i;  // a lone column or row is a name ("A", "x")
  // What follows can show that the text was no reference: "A1_x" is a name, and "A1!" starts a
  // sheet prefix. `parts` is filled only after this test, so a failed try leaves it untouched.
  if (end < s.size() && (WordChar(s[end]) || s[end] == '(' || s[end] == '!')) return i;
  if (parts) {
    parts->push_back(*a);
    if (b) parts->push_back(*b);
  }
  return end;
}

constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                        "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};

// Formula text is UTF-8; column letters are ASCII, so narrowing is exact.
std::string ColumnName(std::int32_t column) {
  const std::wstring letters = sb::ColumnLetters(column);
  return std::string(letters.begin(), letters.end());
}

}  // namespace

// Every branch consumes at least one character, so the loop ends, and the tokens cover the text
// without gaps, spaces included. Unclosed quotes or brackets run to the end of the text instead of
// failing.
std::vector<FormulaToken> TokenizeFormula(std::string_view s) {
  using Kind = FormulaToken::Kind;
  std::vector<FormulaToken> tokens;
  std::size_t i = 0;
  // Takes the token from `i` to `end` and moves `i` there, so a branch must work out its positions
  // before calling it.
  auto add = [&](Kind kind, std::size_t end, std::size_t cells = 0) {
    tokens.push_back({kind, i, end, cells});
    i = end;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      std::size_t j = i + 1;
      for (; j < s.size(); ++j)
        if (s[j] == '"') {
          // A doubled quote stands for one quote inside the text, so "a""b" stays a single token.
          if (j + 1 < s.size() && s[j + 1] == '"') ++j;
          else break;
        }
      add(Kind::Text, std::min(j + 1, s.size()));
    } else if (c == '\'') {
      std::size_t j = i + 1;
      for (; j < s.size(); ++j)
        if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') ++j;
          else break;
        }
      if (j + 1 < s.size() && s[j + 1] == '!') {
        // In 'My Sheet'!B2 the token begins at offset 0, its cells at 11, and it ends at 13.
        const std::size_t cells = j + 2, end = ReferenceEnd(s, cells);
        if (end > cells) add(Kind::Reference, end, cells);
        else add(Kind::Name, cells);
      } else {
        add(Kind::Other, std::min(j + 1, s.size()));
      }
    } else if (c == '#') {
      std::size_t end = i + 1;
      for (auto e : kErrors)
        if (s.size() - i >= e.size()) {
          bool same = true;
          // Clearing bit 0x20 raises letters only, so "#ref!" matches too while digits and signs
          // are compared as they are.
          for (std::size_t k = 0; same && k < e.size(); ++k)
            same = (Letter(s[i + k]) ? static_cast<char>(s[i + k] & ~0x20) : s[i + k]) == e[k];
          if (same) end = i + e.size();
        }
      add(end > i + 1 ? Kind::Error : Kind::Other, end);
    } else if (c == '[') {
      std::size_t j = i, depth = 0;
      for (; j < s.size(); ++j) {
        // Brackets nest, so "[[a],[b]]" ends at its last bracket. Being one token of kind Other,
        // its content is not taken for references.
        if (s[j] == '[') ++depth;
        else if (s[j] == ']' && --depth == 0) break;
      }
      add(Kind::Other, std::min(j + 1, s.size()));
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      std::size_t j = i;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\n' || s[j] == '\r' || s[j] == '\t')) ++j;
      add(Kind::Space, j);
    } else if (Digit(c) || (c == '.' && i + 1 < s.size() && Digit(s[i + 1]))) {
      // Tried before the number, or "1:3" would split into two numbers and a colon. A plain "12"
      // falls through, as a lone row is no reference.
      if (std::size_t end = ReferenceEnd(s, i); end > i) {
        add(Kind::Reference, end, i);  // rows, "1:3"
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && (Digit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        // The exponent counts only with a digit in it: "1E+5" is one number, while "2E" ends after
        // the 2 and leaves the E to the next token.
        if (k < s.size() && Digit(s[k])) {
          j = k;
          while (j < s.size() && Digit(s[j])) ++j;
        }
      }
      add(Kind::Number, j);
    } else if (WordChar(c)) {
      std::size_t j = i;
      while (j < s.size() && WordChar(s[j])) ++j;
      if (j < s.size() && s[j] == '!') {
        const std::size_t cells = j + 1, end = ReferenceEnd(s, cells);
        if (end > cells) {
          add(Kind::Reference, end, cells);
        } else {
          std::size_t k = cells;
          while (k < s.size() && WordChar(s[k])) ++k;
          add(Kind::Name, k);  // a name of that sheet
        }
      } else if (j < s.size() && s[j] == '(') {
        // Tested before the reference because some function names read as cells: LOG10 would be
        // column 8509, row 10. The parenthesis is a token of its own.
        add(Kind::Function, j);
      } else if (std::size_t end = ReferenceEnd(s, i); end > i) {
        add(Kind::Reference, end, i);
      } else {
        add(Kind::Name, j);
      }
    } else if ((c == '<' || c == '>') && i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) {
      add(Kind::Operator, i + 2);
    } else if (std::string_view("+-*/^&=<>%(),;:").find(c) != std::string_view::npos) {
      add(Kind::Operator, i + 1);
    } else {
      add(Kind::Other, i + 1);
    }
  }
  return tokens;
}

// Rewrites the cells of each reference and copies everything between them as it stands, sheet
// prefixes included. Moving "A1+$B2" by one row and two columns gives "C2+$B3".
std::string MoveFormula(std::string_view formula, std::int32_t rows, std::int32_t columns) {
  std::string out;
  std::size_t copied = 0;
  for (const FormulaToken& t : TokenizeFormula(formula)) {
    if (t.kind != FormulaToken::Kind::Reference) continue;
    std::vector<Part> parts;
    ReferenceEnd(formula, t.cells, &parts);
    std::string moved;
    bool off_sheet = false;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      Part p = parts[k];
      if (p.has_column && !p.fixed_column) p.column += columns;
      if (p.has_row && !p.fixed_row) p.row += rows;
      // One part off the sheet makes the whole reference #REF!, as when A1 moves up a row to row
      // 0. A fixed part does not move and so cannot leave the sheet.
      off_sheet = off_sheet || (p.has_column && (p.column < 1 || p.column > kMaxColumns)) ||
                  (p.has_row && (p.row < 1 || p.row > kMaxRows));
      if (k) moved += ':';
      if (p.has_column) moved += (p.fixed_column ? "$" : "") + ColumnName(p.column);
      if (p.has_row) moved += (p.fixed_row ? "$" : "") + std::to_string(p.row);
    }
    // Copies up to `cells`, not `begin`, so that the sheet prefix stays in front of the moved
    // reference.
    out.append(formula.substr(copied, t.cells - copied));
    out += off_sheet ? "#REF!" : moved;
    copied = t.end;
  }
  out.append(formula.substr(copied));
  return out;
}

std::vector<FormulaToken> ArithmeticOperands(std::string_view formula, const std::vector<FormulaToken>& tokens) {
  using Kind = FormulaToken::Kind;
  // Spaces are dropped so that the neighbours in "A1 + B1" are the operator and not the gap. The
  // pointers refer into `tokens`, which must not change meanwhile.
  std::vector<const FormulaToken*> solid;  // without spaces
  for (const auto& t : tokens)
    if (t.kind != Kind::Space) solid.push_back(&t);
  // Accepts null as no match, which covers the first and last token, having no neighbour on one
  // side.
  auto op = [&](const FormulaToken* t, std::string_view ops) {
    return t && t->kind == Kind::Operator && t->end - t->begin == 1 &&
           ops.find(formula[t->begin]) != std::string_view::npos;
  };
  std::vector<FormulaToken> out;
  for (std::size_t k = 0; k < solid.size(); ++k) {
    const FormulaToken& t = *solid[k];
    const bool single_cell =
        t.kind == Kind::Reference && formula.substr(t.cells, t.end - t.cells).find(':') == std::string_view::npos;
    if (t.kind != Kind::Text && !single_cell) continue;
    const FormulaToken* before = k > 0 ? solid[k - 1] : nullptr;
    const FormulaToken* after = k + 1 < solid.size() ? solid[k + 1] : nullptr;
    // Only direct neighbours count: in "A1&B1*2" B1 is taken and A1 is not. '%' is looked for only
    // after the operand, since it follows the value it applies to.
    if (op(before, "+-*/^") || op(after, "+-*/^%")) out.push_back(t);
  }
  return out;
}

}  // namespace sb::sheet
