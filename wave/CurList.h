// Ordered lists of sample positions with an optional second value per position.
#pragma once

#include "wave/COMDef.h"

#include <cstdint>
#include <vector>

namespace vk27 {

class ICurList : public IUnknown {
public:
    virtual std::int32_t Count() = 0;    // 3
    virtual std::int32_t RowCount() = 0; // 4: 1 or 2
    /// 5: index from 1; row 2 of a one-row list reads row 1; 0 outside the list.
    virtual std::int32_t Get(std::int32_t index, std::int32_t row) = 0;
    /// 6: the largest index whose position is below the given one; 0 when the list is empty or
    /// its first position is not below.
    virtual std::int32_t Find(std::int32_t position) = 0;
};

class TCurList : public ICurList {
public:
    /// rowCount is clamped to 1..2.
    explicit TCurList(std::int32_t rowCount = 1);

    std::int32_t Count() override { return static_cast<std::int32_t>(Positions.size()); }
    std::int32_t RowCount() override { return Rows; }
    std::int32_t Get(std::int32_t index, std::int32_t row) override;
    std::int32_t Find(std::int32_t position) override;

    /// Inserts keeping positions ascending; an equal position goes after the existing ones.
    void Add(std::int32_t position, std::int32_t value = 0);
    /// Empties the list and gives back the memory of a list that had grown large.
    void Clear();

private:
    std::int32_t Rows;
    std::vector<std::int32_t> Positions;
    std::vector<std::int32_t> Values; // empty for a one-row list
};

} // namespace vk27
