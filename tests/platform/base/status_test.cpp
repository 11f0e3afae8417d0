#include "base/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace sb {
namespace {

TEST(Status, OkOrAReasonInWords) {
  EXPECT_TRUE(Status::Ok());
  EXPECT_TRUE(Status::Ok().message().empty());
  Status refused = Status::Error(L"the sheet name is too long");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.message(), L"the sheet name is too long");
  EXPECT_EQ(refused.error_number(), 0);
  Status system = Status::SystemError(L"cannot write plan.dxf", ENOSPC);
  EXPECT_FALSE(system);
  EXPECT_EQ(system.message(), L"cannot write plan.dxf: No space left on device");
  EXPECT_EQ(system.error_number(), ENOSPC);
}

TEST(Result, CarriesAValueOrTheReason) {
  Result<std::unique_ptr<int>> made(std::make_unique<int>(7));  // move-only values too
  ASSERT_TRUE(made);
  EXPECT_EQ(**made, 7);
  EXPECT_TRUE(made.status());
  EXPECT_TRUE(made.message().empty());

  Result<int> refused = Result<int>::Error(L"not a number");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.message(), L"not a number");
  EXPECT_EQ(refused.status().message(), L"not a number");
  Result<std::wstring> passed_on(Status::SystemError(L"cannot read", EACCES));
  EXPECT_EQ(passed_on.error().error_number(), EACCES);
}

TEST(Result, AnErrorOfItsOwnKeepsItsPayload) {
  struct ParseError {
    std::size_t line;
    std::string reason;
  };
  Result<int, ParseError> bad(ParseError{12, "expected a group code"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().line, 12u);
  EXPECT_EQ(bad.error().reason, "expected a group code");
  Result<int, ParseError> good(3);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 3);
}

}  // namespace
}  // namespace sb
