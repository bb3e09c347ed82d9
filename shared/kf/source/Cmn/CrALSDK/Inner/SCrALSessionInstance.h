#pragma once

namespace KestrinFramework {
namespace CrALSDK {
namespace Inner {

// The context of an open crypto session. The disabled layer never creates one; the type exists so
// that sessions and keys can hold and share it.
class SCrALSessionInstance {};

}  // namespace Inner
}  // namespace CrALSDK
}  // namespace KestrinFramework
