#pragma once
// A stamp of CPU data that a copy elsewhere (a GPU buffer) follows: the copy keeps the stamp it
// was made from and is made again when the data's stamp differs. Every stamp is a new number of
// one process-wide counter, so data made anew, even by another object at the same address, never
// carries the stamp of an older copy.

#include <atomic>
#include <cstdint>

namespace QuonMath {

class DataGeneration {
public:
    DataGeneration() : stamp(next()) {}

    // The data changed.
    void bump() { stamp = next(); }
    // Never 0, which a copy may keep for "nothing copied yet".
    uint64_t value() const { return stamp; }

private:
    static uint64_t next()
    {
        static std::atomic<uint64_t> counter{0};
        return ++counter;
    }

    uint64_t stamp;
};

} // namespace QuonMath
