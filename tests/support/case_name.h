#pragma once
/// Names each case of a parameterised suite after its `name` field, so a failing case reads as
/// what it tests: INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ValuesIn(CASES), CaseName());

#include <string>

struct CaseName {
    template <class Info>
    std::string operator()(const Info& testCase) const {
        return std::string(testCase.param.name);
    }
};
