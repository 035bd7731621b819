#pragma once

namespace VodudAde::Sandbox {

// Takes the network away from this process and every process it starts:
// from here on a socket of any family but a local one is refused
// (EACCES), whatever a library asks. The sockets it already holds are
// kept. False where the kernel has no system-call filters; the process is
// then unchanged.
bool denyNetwork();

} // namespace VodudAde::Sandbox
