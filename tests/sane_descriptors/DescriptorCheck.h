// Checks a handle's option descriptors against the rules of the SANE standard and what scanimage,
// XSane and simple-scan rely on. Usable for anything that hands out descriptors: option objects, the
// Driver, or the exported entry points.
//
//   std::vector<std::string> problems = saneconformance::CheckOptions(
//       [&](int n) { return sane_vrex_get_option_descriptor(h, n); },
//       [&](int n, SANE_Action a, void* v, SANE_Int* i) { return sane_vrex_control_option(h, n, a, v, i); });
//   EXPECT_THAT(problems, ::testing::IsEmpty());
#pragma once

#include <sane/sane.h>

#include <functional>
#include <string>
#include <vector>

namespace saneconformance {

typedef std::function<const SANE_Option_Descriptor*(int)> DescriptorFn;
typedef std::function<SANE_Status(int, SANE_Action, void*, SANE_Int*)> ControlFn;

// The rules of one descriptor taken alone (names, types, sizes, constraints, capabilities); each
// problem is a line naming the option. `index` is the option's number (0 is the option count).
std::vector<std::string> CheckDescriptor(int index, const SANE_Option_Descriptor* d);

// Every option of a handle: option 0 is an active integer holding the number of options, each
// descriptor passes CheckDescriptor, names are unique, descriptor pointers stay the same between
// reloads, every active readable value is written within `size` bytes and satisfies its constraint,
// no descriptor beyond the count, and setting an option to its own value is accepted exactly, within `size`
// bytes, and keeps it. `control` may be empty: only the descriptors are checked then, with `count` as their
// number.
std::vector<std::string> CheckOptions(const DescriptorFn& descriptor, const ControlFn& control,
                                      int count = -1);

}  // namespace saneconformance
