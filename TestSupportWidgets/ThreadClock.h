#pragma once
// The processor time the calling thread has used, for tests that bound how
// long the window's thread is held.
#include "TestSupport/WorkClock.h"

namespace TagsmithTest {

using ThreadClock = VodudAde::TestSupport::ThreadClock;

} // namespace TagsmithTest
