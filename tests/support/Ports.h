// Loopback ports for tests: one on which nothing listens, and whether something listens on one.
#pragma once

namespace fw::test {

// A loopback port on which nothing listens: bound, named and released, so a connect to it is
// refused. Aborts the test program when no port can be borrowed.
int ClosedPort();

// Whether something accepts connections on 127.0.0.1:port.
bool Listening(int port);

}  // namespace fw::test
