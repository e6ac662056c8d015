#pragma once

// Which packets of a change a sweep cuts the link after.
//
// A sweep looks at every `spread`-th packet of its change (every packet with
// a spread of 1), the first and the last two, and the ones it names (a
// step's boundary and its neighbours). Run whole (VELMORAX_WHOLE_SWEEPS=1, as
// the optimised build's phase of CI runs the sweeps), each row cuts after
// all of them. Under the sanitizers a cut costs seconds, and the packets
// between the named ones are a sample: the rows that differ only in the way
// the link is cut (0, 1, 2) share every other spread packet out, each
// cutting after every sixth, and all cut after the first, last and named
// ones. Between them they cut after every second packet the sweep looks at;
// the whole run covers the rest.

#include <QtGlobal>

#include <set>

namespace cutsweep {

inline bool whole()
{
    return qEnvironmentVariableIntValue("VELMORAX_WHOLE_SWEEPS") != 0;
}

// The packets, from 1 to `total`, that the row of the way `way` cuts after.
inline std::set<int> packets(int total, int way, int spread = 1, const std::set<int> &named = {})
{
    std::set<int> cuts;
    for (int k = 1; k <= total; ++k) {
        const bool edge = k == 1 || k >= total - 1 || named.count(k) > 0;
        const bool spreadOut = whole() ? k % spread == 0 : k % (6 * spread) == 2 * way * spread;
        if (edge || spreadOut)
            cuts.insert(k);
    }
    return cuts;
}

} // namespace cutsweep
