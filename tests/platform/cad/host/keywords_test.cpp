/*
 * Checks how a typed word is resolved against a keyword list. The list text is parsed once into
 * local words and, after a lone "_", the globals that pair with them by position. Match tests the
 * typed word against one of the two sides and answers with the global of the pair it hit.
 * KeywordMatches holds the rule for a single word and is tried on its own. A list that cannot be
 * parsed gives an empty result, so the tests assert the list before they use it.
 */
#include "cad/host/keywords.h"

#include <gtest/gtest.h>

namespace sb::cad::host {
namespace {

TEST(KeywordList, MatchesLocalAndGlobalFormsAndAnswersTheGlobal) {
  // The main command's list shape: local keywords, then "_" and the globals.
  auto list = KeywordList::Parse(L"Export Export2 Selection+export Import Import2 Options _ "
                                 L"Export Export2 Selection+export Import Import2 Options");
  ASSERT_TRUE(list);
  struct Case {
    const wchar_t* typed;
    const wchar_t* expected;  // nullptr: no match
  } cases[] = {
      {L"export", L"Export"},       {L"EXPORT2", L"Export2"},   {L"eXpOrT2", L"Export2"},
      {L"_import2", L"Import2"},    {L"_IMPORT2", L"Import2"},  {L"E", L"Export"},
      {L"Imp", L"Import"},          {L"I", L"Import"},          {L"options", L"Options"},
      {L"selection+export", L"Selection+export"},               {L"Export4", nullptr},
      {L"x", nullptr},              {L"_", nullptr},            {L"", nullptr},
      {L"Exportx", nullptr},
  };
  // Where an abbreviation fits several words, the earliest in the list wins: "E" fits Export and
  // Export2 and answers Export.
  for (auto& c : cases) {
    auto m = list->Match(c.typed);
    if (c.expected) {
      ASSERT_TRUE(m) << "typed " << testing::PrintToString(std::wstring(c.typed));
      EXPECT_EQ(*m, c.expected);
    } else {
      EXPECT_FALSE(m) << "typed " << testing::PrintToString(std::wstring(c.typed));
    }
  }
}

TEST(KeywordList, LocalKeywordsAnswerTheGlobalAtTheSamePlace) {
  auto list = KeywordList::Parse(L"Sortie eNtree2 _ Export Import2");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Match(L"sortie"), L"Export");
  EXPECT_EQ(list->Match(L"N"), L"Import2");        // the spread capital alone
  EXPECT_EQ(list->Match(L"entree2"), L"Import2");
  EXPECT_FALSE(list->Match(L"en"));                 // spread capitals: only exactly them
  EXPECT_EQ(list->Match(L"_export"), L"Export");    // "_" reaches the globals
  EXPECT_FALSE(list->Match(L"_sortie"));            // ... and only them
  EXPECT_FALSE(list->Match(L"import2"));            // a global without "_" is not local
}

TEST(KeywordList, CapitalPrefixRules) {
  // The leading capitals are the shortest accepted form: "lt" covers L and T, "l" does not, and
  // longer input must go on spelling the word.
  EXPECT_TRUE(KeywordMatches(L"LType", L"lt"));
  EXPECT_TRUE(KeywordMatches(L"LType", L"LTY"));
  EXPECT_TRUE(KeywordMatches(L"LType", L"ltype"));
  EXPECT_FALSE(KeywordMatches(L"LType", L"l"));
  EXPECT_FALSE(KeywordMatches(L"LType", L"ltypes"));
  EXPECT_TRUE(KeywordMatches(L"eXit", L"x"));
  EXPECT_FALSE(KeywordMatches(L"eXit", L"ex"));
  EXPECT_TRUE(KeywordMatches(L"ALL", L"all"));
  EXPECT_FALSE(KeywordMatches(L"ALL", L"al"));      // all capitals: the whole word
  EXPECT_FALSE(KeywordMatches(L"none", L"n"));      // no capitals: the whole word
}

TEST(KeywordList, FullMatchWinsOverAnEarlierAbbreviation) {
  auto list = KeywordList::Parse(L"EXport EX");
  ASSERT_TRUE(list);
  // "ex" covers the capitals of EXport, which stands first, but it is the whole of EX, so stopping
  // at the first fit would give the wrong answer.
  EXPECT_EQ(list->Match(L"ex"), L"EX");
  EXPECT_EQ(list->Match(L"exp"), L"EXport");
}

TEST(KeywordList, RefusesMalformedLists) {
  EXPECT_FALSE(KeywordList::Parse(L"A B _ A"));      // globals do not pair up
  EXPECT_FALSE(KeywordList::Parse(L"A _ A _ A"));    // two "_"
  std::wstring many;
  // Distinct, well-formed words, so their number is the one thing left to refuse.
  for (int i = 0; i < 65; ++i) many += L"K" + std::to_wstring(i) + L" ";
  EXPECT_FALSE(KeywordList::Parse(many));
  auto plain = KeywordList::Parse(L"Yes No");
  ASSERT_TRUE(plain);
  // Without "_" the same words serve as locals and as globals.
  EXPECT_EQ(plain->globals(), plain->locals());
  EXPECT_EQ(plain->Hint(), L"[Yes/No]");
}

}  // namespace
}  // namespace sb::cad::host
