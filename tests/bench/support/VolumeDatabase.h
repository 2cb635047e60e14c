#pragma once

#include <QString>

namespace bench {

// The volume database of 100,000 entries, built once per machine and reused by every process
// of a run (the first runs start a benchmark again; building it each time would swamp them).
inline constexpr int kVolumeEntries = 100000;
QString volumePath();
// Builds it under a temporary name and renames it when complete; nothing when it exists.
void buildVolumeOnce();

// The same for a volume database of any number of entries: one file per number, kept between
// runs (the largest take minutes to build).
QString volumePath(int entries);
void buildVolumeOnce(int entries);

} // namespace bench
