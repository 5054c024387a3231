// The two steps in which the POSIX single-instance code serves its socket (instance.cpp), apart
// so that the fuzz target can hand it a connection of its own: PollInstanceEndpoints accepts
// the peers that are waiting, adopts each one, then serves them all.
#pragma once

namespace platform::host {

// A connected peer of our own user, whose request is read and answered from now on (each one
// accepted comes through here); closed at once while too many are waiting.
void AdoptConnection(int fd);
// Reads what the waiting peers have sent, answers each whole request and closes the peers that
// are done, have said too much, or have waited too long.
void ServeConnections();

}  // namespace platform::host
