/*
 * Picks the work area that can hold the whole window with the smallest move from its saved place;
 * on a tie the earlier area wins.
 */
#include "ui/main/placement.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The point nearest to (x, y) at which the window lies wholly inside area.
POINTL Clamped(LONG x, LONG y, LONG cx, LONG cy, const RECTL& area) {
    // With an area from 0 to 1920 and cx 326, x 1800 becomes 1594. The inner max keeps the bounds
    // in order for std::clamp; an oversized window gets the area's lower left corner.
    return POINTL{std::clamp(x, area.xLeft, std::max(area.xLeft, area.xRight - cx)),
                  std::clamp(y, area.yBottom, std::max(area.yBottom, area.yTop - cy))};
}

}  // namespace

POINTL FitInWorkArea(LONG x, LONG y, LONG cx, LONG cy, const RECTL* pAreas, ULONG cAreas) {
    POINTL best{x, y};
    long long bestDistance = -1;
    for (ULONG i = 0; i < cAreas; ++i) {
        const RECTL& area = pAreas[i];
        if (area.xRight - area.xLeft < cx || area.yTop - area.yBottom < cy) continue;
        const POINTL fitted = Clamped(x, y, cx, cy, area);
        const long long dx = fitted.x - x;
        const long long dy = fitted.y - y;
        const long long distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = fitted;
            bestDistance = distance;
        }
    }
    if (bestDistance < 0 && cAreas > 0) best = Clamped(x, y, cx, cy, pAreas[0]);
    return best;
}
