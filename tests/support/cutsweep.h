#pragma once

// Which packets of a change a sweep cuts the link after.
//
// Run whole (VELMORAX_EVERY_PACKET=1, as the optimised build's phase of CI
// runs the sweeps), a row cuts after every packet of its change. Under the
// sanitizers a cut costs seconds, so a row cuts after a share of them: the
// packets whose number leaves the row's remainder `share` when divided by
// `shares`, the first and the last two, and the ones the sweep names (a
// step's boundary). The rows that differ only in how the link is cut take
// different remainders, so that between them they still cut after every
// packet of the change (or of the sample the sweep takes).

#include <QtGlobal>

#include <set>

namespace cutsweep {

inline bool everyPacket()
{
    return qEnvironmentVariableIntValue("VELMORAX_EVERY_PACKET") != 0;
}

// The packets, from 1 to `total`, that this row cuts after.
inline std::set<int> packets(int total, int share, int shares, const std::set<int> &named = {})
{
    std::set<int> cuts;
    for (int k = 1; k <= total; ++k) {
        const bool edge = k == 1 || k >= total - 1;
        if (everyPacket() || edge || named.count(k) > 0 || k % shares == share)
            cuts.insert(k);
    }
    return cuts;
}

} // namespace cutsweep
