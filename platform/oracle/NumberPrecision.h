#pragma once

namespace oracle {

// Rounds to 15 significant digits, the precision the program's numbers keep. Every engine reads
// its numbers back through this, so that 0.1 + 0.2 reads as 0.3 on each of them.
double round15(double v);

} // namespace oracle
