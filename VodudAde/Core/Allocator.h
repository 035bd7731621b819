#pragma once
// Process-wide memory allocator settings for long page streams.

namespace VodudAde::Allocator {

// Streaming thousands of PDF pages allocates and frees the same large
// compression buffers for every page; with glibc's defaults each of those
// goes back to the system and is mapped again, which costs more than the
// drawing. Raising the thresholds keeps them in the process. Call once,
// early in main(); does nothing on other C libraries.
void tuneForPageStreams();

// Gives memory that finished work freed back to the system. With the
// thresholds above, what a long document's writers kept for their pages
// would otherwise stay resident, in their threads' own pools, while the
// step after them needs memory of its own.
void giveBack();

} // namespace VodudAde::Allocator
