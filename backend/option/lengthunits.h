// Whole millimetres and pxu (1/1200 inch), rounded the way the options and the Driver share.
#pragma once

namespace SANEBackendVREX {

// 210 -> 9921, 297 -> 14031, 1 -> 47, -1 -> -46; saturates at the int range.
int mm_to_pxu(int mm);
// 10200 -> 216, 14031 -> 297, 23 -> 0, 24 -> 1; saturates at the int range.
int pxu_to_mm(int pxu);

}  // namespace SANEBackendVREX
