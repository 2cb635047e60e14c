#pragma once

namespace bench {

// Seconds of CPU time used by the calling thread. The machine's cores are shared with builds and
// other runs, so benchmarks compare CPU time rather than wall time.
double threadCpuSeconds();

} // namespace bench
