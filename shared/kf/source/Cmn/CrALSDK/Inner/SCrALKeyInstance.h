#pragma once

namespace KestrinFramework {
namespace CrALSDK {
namespace Inner {

// The material of one key. The disabled layer never creates one, so no key material exists.
class SCrALKeyInstance {};

}  // namespace Inner
}  // namespace CrALSDK
}  // namespace KestrinFramework
