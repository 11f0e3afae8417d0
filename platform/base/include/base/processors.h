#pragma once
// How many processors this process may run on (its affinity, as `taskset`
// sets it, not the machine's count): what work split across threads is
// sized by. At least 1.

namespace sb {

unsigned UsableProcessors();

}  // namespace sb
