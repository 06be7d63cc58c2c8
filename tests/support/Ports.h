// Loopback ports for tests that need a server that is not there.
#pragma once

namespace fw::test {

// A loopback port on which nothing listens: bound, named and released, so a connect to it is
// refused. Aborts the test program when no port can be borrowed.
int ClosedPort();

}  // namespace fw::test
