#pragma once

namespace bench {

// The save benchmark's best rounds, for the load benchmark's closing table (0: not run).
struct SaveFigures {
    double doubleEntryMs = 0, doubleEntryRawMs = 0;
    double fourItemsMs = 0, fourItemsRawMs = 0;
};
const SaveFigures& savedFigures();

} // namespace bench
