#pragma once

#include "TestBackend.h"

#include <gtest/gtest.h>

#include <tuple>

namespace testbackend {

// A window fixture whose constructor takes the backend first runs once per backend of the run:
// `class Search : public FixtureOnEachBackend<SearchFixture> {};` and INSTANTIATE_ON_EACH_BACKEND.
// The parameter interface comes first among the bases, so the parameter is there when the
// fixture's constructor reads it.
template <class Fixture>
class FixtureOnEachBackend : public testing::WithParamInterface<Backend>, public Fixture {
protected:
    FixtureOnEachBackend() : Fixture(GetParam()) {}
};

// The same over a table of cases (INSTANTIATE_CASES_ON_EACH_BACKEND): `param()` is the case.
template <class Fixture, class Case>
class FixtureCasesOnEachBackend : public testing::WithParamInterface<std::tuple<Backend, Case>>, public Fixture {
public:
    struct Name {
        std::string operator()(const testing::TestParamInfo<std::tuple<Backend, Case>>& info) const
        {
            return nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
        }
    };

protected:
    FixtureCasesOnEachBackend() : Fixture(std::get<0>(this->GetParam())) {}
    const Case& param() const { return std::get<1>(this->GetParam()); }
};

} // namespace testbackend
