#pragma once
// Tests that run once for every row of a table of cases, named and listed as GoogleTest's
// value-parameterized tests are (Prefix/Fixture.Test/CaseName). TEST_P instantiates
// GoogleTest's parameter machinery for each fixture and each case type, about half a CPU
// second of compile apiece; these register the rows with one small template instead.
#include <gtest/gtest.h>

#include <string>

namespace lumetra::test {

// Gives a fixture the case it runs, as WithParamInterface does.
template <class Case>
class WithCase {
 public:
  using CaseType = Case;
  static const Case& GetParam() { return *current; }

  // The case of the test being made: set just before, as the tests run one at a time.
  static inline const Case* current = nullptr;
};

// Registers one `Test` per case, each with its own copy of the case, which needs a `name`.
template <class Fixture, class Test, class Cases>
bool RegisterCases(const char* prefix, const char* fixture, const char* test, const Cases& cases,
                   const char* file, int line) {
  const std::string suite = std::string(prefix) + "/" + fixture;
  for (const typename Fixture::CaseType& c : cases) {
    ::testing::RegisterTest(suite.c_str(), (std::string(test) + "/" + std::string(c.name)).c_str(),
                            nullptr, ::testing::PrintToString(c).c_str(), file, line,
                            [row = c]() -> Fixture* {
                              Fixture::current = &row;
                              return new Test;
                            });
  }
  return true;
}

}  // namespace lumetra::test

// TEST_P and its INSTANTIATE_TEST_SUITE_P in one: `Test` of `Fixture` runs on every case.
#define CASE_TEST(Prefix, Fixture, Test, cases)                                                    \
  class Fixture##_##Test##_Test : public Fixture {                                                 \
   public:                                                                                         \
    void TestBody() override;                                                                      \
  };                                                                                               \
  [[maybe_unused]] const bool Fixture##_##Test##_registered =                                      \
      ::lumetra::test::RegisterCases<Fixture, Fixture##_##Test##_Test>(#Prefix, #Fixture, #Test,   \
                                                                       cases, __FILE__, __LINE__); \
  void Fixture##_##Test##_Test::TestBody()
