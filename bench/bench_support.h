#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrin::bench {

// A fresh folder for generated figures and outputs, removed with everything in it.
class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    bool Ok() const { return !path_.empty(); }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct ChildMeasure {
    std::uint64_t peakGrowth = 0;  // resident set at its peak minus before the work; 0 when unknown
    std::uint64_t result = 0;      // what the work returned
};

// Runs work in a forked child, before this process has done it, so memory freed by an earlier run
// cannot hide the growth.
ChildMeasure MeasureInFreshProcess(const std::function<std::uint64_t()>& work);

}  // namespace kestrin::bench
