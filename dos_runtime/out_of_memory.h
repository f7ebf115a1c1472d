#pragma once

namespace dos {

// When memory is refused to a program that cannot go on without it (an address-space
// limit, an overcommitted machine): one line on standard error, "Cannot go on: " and
// the system's text for ENOMEM, written without needing memory. The caller then ends
// with its own status for a failure.
void tell_out_of_memory();

} // namespace dos
