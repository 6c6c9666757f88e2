#pragma once
// The bodies of hostile answers, made on the fly (none is committed): deep
// nesting, repeated entries, a compressed stream that expands far beyond
// its size, and pictures that are cut, junk or enormous.
#include <cstddef>
#include <string>
#include <string_view>

namespace duster::test::hostile {

// `depth` lists nested in each other: "[[[...]]]".
std::string nested(size_t depth);

// `n` copies of `entry` joined by commas (the inside of a list).
std::string repeated(std::string_view entry, size_t n);

enum class Wrapper { gzip, zlib };
// The compressed stream (gzip, RFC 1952, or zlib, RFC 1950) of `head`, then
// `chunk` `times` over, then `tail`, made without compressing every copy:
// deflate's output after a full flush no longer depends on what came
// before, so one compressed copy of the chunk is written `times` over.
std::string compressed(Wrapper wrapper, std::string_view head, std::string_view chunk, size_t times,
                       std::string_view tail);

// A PNG of w x h grey pixels, all black, made row by row through
// compressed() (a 12000 x 12000 one is a few hundred kilobytes).
std::string blank_png(int w, int h);

}  // namespace duster::test::hostile
