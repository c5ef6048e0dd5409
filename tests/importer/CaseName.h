// Test names for tables of cases: the case's `name` with every other character made '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace importtest {

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    std::string name;
    for (char ch : std::string(param.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

}  // namespace importtest
